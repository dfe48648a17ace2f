#include "player/DemoPlayer.h"

namespace vt {

DemoPlayer::DemoPlayer() = default;
DemoPlayer::~DemoPlayer() = default;

}  // namespace vt
