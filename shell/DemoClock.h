// The demo clock: ticks of 1/20 s, advanced after each frame by the measured milliseconds.
#pragma once

#include <cstdint>

#include "platform/DemoTicks.h"
#include "platform/MillisecondClock.h"

namespace vt {

struct DemoClock {
  double ticks = 0.0;
  uint32_t previousReading = 0;

  void Start(uint32_t reading) { previousReading = reading; }
  // Adds the time since the previous reading; the difference is a signed 32-bit value.
  void Advance(uint32_t reading) {
    ticks = ticks + TicksOfMilliseconds(MillisecondsBetween(previousReading, reading));
    previousReading = reading;
  }
};

}  // namespace vt
