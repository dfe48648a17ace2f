#include "player/DemoPlayer.h"

#include "audio/Music.h"
#include "player/StartState.h"
#include "text/AtlasFont.h"

namespace vt {

DemoPlayer::DemoPlayer() = default;

void DemoPlayer::UseOutput(const PlayerOutput& output) {
  device = output.device;
  width = output.width;
  height = output.height;
  batchA = output.batchA;
  batchB = output.batchB;
  depthFormat = output.depthFormat;
}

// The player program, the tools and the tests all end here, while the device is still there, so
// the player goes with everything it made. Registry entries (pictures and the object textures
// the scene readers append) are all the player's; their textures are released with them.
DemoPlayer::~DemoPlayer() {
  ownedMusic.clear();
  pictures.ReleaseAll();
  crossfadeTarget.Release();
  if (flareSurface) flareSurface->Release();
  if (pictureDepth) pictureDepth->Release();
}

}  // namespace vt
