// Frame-time figures of a set of frames: median, 90th and 99th percentile and frames per second.
#pragma once

#include <cstdint>
#include <vector>

namespace vt::tool {

struct FrameStats {
  int64_t frames = 0;
  double medianMs = 0, p90Ms = 0, p99Ms = 0;
  double fps = 0;  // frames / total drawing time
};

// Percentiles by the nearest-rank rule; `milliseconds` is reordered.
FrameStats SummariseFrames(std::vector<double>& milliseconds);

}  // namespace vt::tool
