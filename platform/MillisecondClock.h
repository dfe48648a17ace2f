// A 32-bit wrapping millisecond counter, the time base of the demo clock, the music-switch
// correction and the lens-flare fades. Differences are taken as signed 32-bit values so the
// wrap never disturbs them.
#pragma once

#include <cstdint>

namespace vt {

uint32_t MillisecondsNow();

inline int32_t MillisecondsBetween(uint32_t earlier, uint32_t later) { return static_cast<int32_t>(later - earlier); }

}  // namespace vt
