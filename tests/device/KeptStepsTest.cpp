// The picture loops' record of the steps along a row found so far: asked for ranges in any order
// (a band's rows reach further left or right, or leave a gap), every step from the lowest asked
// for to the highest is found exactly once, one step at a time or a run of steps in one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "device/raster/KeptTexelRows.h"

namespace vt {
namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

const Ranges kCases[] = {
    {{3, 5}},
    {{3, 5}, {3, 5}},
    {{3, 5}, {4, 4}},
    {{3, 5}, {1, 7}},  // further on both sides
    {{3, 5}, {6, 9}},  // right next to it
    {{3, 5}, {0, 1}},  // a gap on the left
    {{3, 5}, {8, 9}},  // a gap on the right
    {{2, 2}, {5, 5}, {0, 7}, {0, 9}},
    {{10, 12}, {4, 11}, {11, 20}, {0, 0}},
};

TEST(KeptSteps, EveryStepFromTheLowestToTheHighestIsFoundOnce) {
  for (bool runs : {false, true})
    for (const Ranges& ranges : kCases) {
      raster::KeptSteps steps;
      std::vector<int> found(32, 0);
      int32_t low = ranges[0].first, high = ranges[0].second;
      for (auto [a, b] : ranges) {
        if (runs) {
          steps.CoverRuns(a, b, [&](int32_t from, int32_t to) {
            EXPECT_LE(from, to);
            for (int32_t g = from; g <= to; ++g) ++found[size_t(g)];
          });
        } else {
          steps.Cover(a, b, [&](int32_t g) { ++found[size_t(g)]; });
        }
        low = std::min(low, a), high = std::max(high, b);
        for (int32_t g = 0; g < int32_t(found.size()); ++g)
          EXPECT_EQ(found[size_t(g)], g >= low && g <= high ? 1 : 0)
              << "step " << g << " after " << a << ".." << b << (runs ? " (runs)" : "");
      }
    }
}

}  // namespace
}  // namespace vt
