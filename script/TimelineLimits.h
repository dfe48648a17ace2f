// How much work one timeline parse may do. A real show needs far less: at 20 ticks a second a
// seven-minute show has about 8,400 ticks, so even a block repeated on every tick fits. The limits
// only stop a mistyped `repeat` count from running the parse for minutes and filling memory.
#pragma once

namespace vt {

// Passes of `repeat` blocks read again, summed over the whole script.
constexpr int kMaxRepeatPasses = 100000;
// Bytes of script text read again by those passes, summed over the whole script.
constexpr long kMaxRepeatedBytes = 8L << 20;
// Timeline records (events) made by one parse.
constexpr int kMaxTimelineRecords = 100000;

}  // namespace vt
