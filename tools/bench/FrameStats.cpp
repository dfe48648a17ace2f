/*
 * Sorts a set of frame times in place and reads percentiles and a mean frame rate from it.
 */
#include "tools/bench/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace vt::tool {
namespace {

double NearestRank(const std::vector<double>& sorted, double percent) {
  // For 4 times, 50 percent gives rank 2 and 90 percent gives 3.6, rounded up to 4.
  size_t rank = size_t(std::ceil(percent / 100.0 * double(sorted.size())));
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

}  // namespace

FrameStats SummariseFrames(std::vector<double>& milliseconds) {
  FrameStats s;
  s.frames = int64_t(milliseconds.size());
  if (milliseconds.empty()) return s;
  std::sort(milliseconds.begin(), milliseconds.end());
  s.medianMs = NearestRank(milliseconds, 50);
  s.p90Ms = NearestRank(milliseconds, 90);
  s.p99Ms = NearestRank(milliseconds, 99);
  double total = 0;
  for (double m : milliseconds) total += m;
  // Frames of 10, 20 and 30 ms give 3000 / 60 = 50.
  s.fps = total > 0 ? double(s.frames) * 1000.0 / total : 0.0;
  return s;
}

}  // namespace vt::tool
