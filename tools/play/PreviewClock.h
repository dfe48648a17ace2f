// The preview's clock. One rule: the tick is where it was last put (the start, a seek, a loop
// wrap, a reload, a resume) plus the time since. While music is heard the time since is the
// music's, so the picture follows the sound (a stall of the sound output holds the picture
// too); otherwise it is the millisecond clock's. Every reading becomes the new base, so passing
// from one time to the other never jumps, and time spent seeking or reloading is never counted.
#pragma once

#include <cstdint>

namespace vt::tool {

class PreviewClock {
 public:
  // The tick is `tick` at millisecond `now`.
  void Set(double tick, uint32_t now);
  // The tick at millisecond `now`, moved on from the last one; `heardTick`, when not null, is
  // the tick of the music heard now. Never earlier than the last reading.
  double Read(uint32_t now, const double* heardTick);
  double Tick() const { return tick_; }

 private:
  double tick_ = 0.0;
  uint32_t at_ = 0;
};

}  // namespace vt::tool
