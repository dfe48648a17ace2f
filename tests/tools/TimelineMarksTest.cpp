// What the preview reads from a timeline: the event starts Page Up / Page Down jump between,
// and the scene(s) the overlay names.
#include <gtest/gtest.h>

#include "script/Timeline.h"
#include "tools/play/TimelineMarks.h"

namespace vt::test {
namespace {

constexpr const char* kScript =
    "playmusic\t5\r\n"
    "playscene\ta\t0\t1\t0\r\n"
    "crossfade\tb\t100\t200\t1\t0\r\n"
    "switchkeys\tk\t150\r\n"
    "showpic\tp\t40\t60\t0.5 0.5 1 1 1\r\n"
    "flaresize\tb\t40\t2\r\n"
    "exit\t300\r\n";

TEST(TimelineMarksTest, StartsAndScenes) {
  Timeline timeline;
  ParseTimeline(kScript, timeline);
  std::vector<double> starts = tool::EventStarts(timeline);
  EXPECT_EQ(starts, (std::vector<double>{0, 5, 40, 100, 150, 300}));

  struct Jump {
    double now, previous, next;
  };
  for (const Jump& j : {Jump{0, 0, 5}, Jump{5, 0, 40}, Jump{70, 40, 100}, Jump{300, 150, 300}, Jump{299.5, 150, 300}}) {
    EXPECT_EQ(tool::PreviousStart(starts, j.now), j.previous) << j.now;
    EXPECT_EQ(tool::NextStart(starts, j.now), j.next) << j.now;
  }

  // Page Up while playing looks half a second further back, past the event a press has just
  // landed on; paused, it goes to the start of the event it is in.
  struct Back {
    double now, margin, previous;
  };
  for (const Back& b : {Back{40.3, 0, 40}, Back{40.3, 10, 5}, Back{40, 10, 5}, Back{50.5, 10, 40}, Back{3, 10, 0}})
    EXPECT_EQ(tool::PreviousStart(starts, b.now, b.margin), b.previous) << b.now << " " << b.margin;

  EXPECT_EQ(tool::ScenesPlaying(timeline, -1), "");
  EXPECT_EQ(tool::ScenesPlaying(timeline, 50), "a");
  EXPECT_EQ(tool::ScenesPlaying(timeline, 150), "a > b");
  EXPECT_EQ(tool::ScenesPlaying(timeline, 250), "b");
}

}  // namespace
}  // namespace vt::test
