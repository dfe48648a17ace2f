// The demo clock's unit, the tick of 1/20 s, and every conversion between ticks and other time.
#pragma once

#include <cstdint>

namespace vt {

constexpr int32_t kTicksPerSecond = 20;
constexpr int32_t kTicksPerMinute = 60 * kTicksPerSecond;

// Ticks in a span of milliseconds. Written as the player's clock has always advanced (× 0.02,
// not ÷ 50), so the ticks it reaches stay the same to the bit.
constexpr double TicksOfMilliseconds(double milliseconds) { return milliseconds * 0.02; }
constexpr double MillisecondsOfTicks(double ticks) { return ticks * (1000.0 / kTicksPerSecond); }

// The tick of frame `frame` of a fixed-step clock of `fps` frames a second that starts at tick 0.
constexpr double TickOfFrame(int64_t frame, int32_t fps) { return double(frame) * kTicksPerSecond / fps; }

}  // namespace vt
