/*
 * Works out the tick from the last base point and makes each reading the next base, so no stretch
 * of time is counted twice.
 */
#include "tools/play/PreviewClock.h"

#include <algorithm>

#include "platform/DemoTicks.h"
#include "platform/MillisecondClock.h"

namespace vt::tool {

void PreviewClock::Set(double tick, uint32_t now) {
  tick_ = tick;
  at_ = now;
}

double PreviewClock::Read(uint32_t now, const double* heardTick) {
  const double next = heardTick ? *heardTick : tick_ + TicksOfMilliseconds(std::max(0, MillisecondsBetween(at_, now)));
  // Music heard behind the last reading holds the tick still until it catches up.
  Set(std::max(tick_, next), now);
  return tick_;
}

}  // namespace vt::tool
