// The timeline parse keeps to its budget: a huge `repeat` count or a block that makes too many
// records ends early with one warning instead of running for minutes and filling memory.
#include <gtest/gtest.h>

#include <string>

#include "script/Timeline.h"
#include "script/TimelineEvents.h"
#include "script/TimelineLimits.h"

namespace vt {
namespace {

struct Parsed {
  explicit Parsed(std::string scriptText) : text(std::move(scriptText)) {
    testing::internal::CaptureStderr();
    ParseTimeline(text.c_str(), timeline);
    errors = testing::internal::GetCapturedStderr();
  }
  std::string text;
  std::string errors;
  Timeline timeline;
};

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(TimelineLimits, HugeRepeatCountStopsAtThePassBudgetAndRestoresTheOffset) {
  Parsed run(
      "timeadd 3\r\nrepeat 2000000000 1\r\nplaymusic 0\r\nendrepeat\r\n"
      "repeat 2000000000 7\r\nendrepeat\r\n"
      "addpic after 10 20 0 0 1 1 1\r\nexit 300\r\n");
  // The last pass of the first block ran at offset 3 + the pass budget; the second block gets
  // no passes; the lines after both are read as usual, at the offset from before the blocks.
  EXPECT_EQ(run.timeline.musicStart, 3 + kMaxRepeatPasses);
  ASSERT_EQ(run.timeline.pictureLayerEvents.count, 1);
  EXPECT_EQ(run.timeline.pictureLayerEvents.At<PictureLayerEvent>(0)->start, 13);
  EXPECT_EQ(run.timeline.exitTime, 303);
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find("repeat"), std::string::npos);
}

TEST(TimelineLimits, ALongBlockStopsAtTheRereadBudget) {
  const std::string comment = "//" + std::string(4000, 'x') + "\r\n";
  Parsed run("repeat 2000000000 1\r\nplaymusic 0\r\n" + comment + "endrepeat\r\n");
  const int passes = run.timeline.musicStart;
  EXPECT_GT(passes, int(kMaxRepeatedBytes / 4100) - 2);
  EXPECT_LT(passes, int(kMaxRepeatedBytes / 4000) + 2);
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
}

TEST(TimelineLimits, TooManyRecordsEndTheParseWithOneWarning) {
  // Three records per pass: the record budget runs out before the pass budget.
  Parsed run(
      "repeat 2000000000 1\r\n"
      "addpic a 0 5 0 0 1 1 1\r\naddpic b 0 5 0 0 1 1 1\r\nfadeto 0x0 0 5\r\n"
      "endrepeat\r\nexit 300\r\n");
  EXPECT_EQ(run.timeline.pictureLayerEvents.count + run.timeline.fadeEvents.count, kMaxTimelineRecords);
  EXPECT_EQ(int(run.timeline.ownedEvents.size()), kMaxTimelineRecords);
  EXPECT_EQ(run.timeline.exitTime, -1);  // never reached
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
}

TEST(TimelineLimits, AnOrdinaryRepeatIsUntouchedAndSilent) {
  Parsed run("repeat 8400 1\r\naddpic p 0 1 0 0 1 1 1\r\nendrepeat\r\n");
  EXPECT_EQ(run.timeline.pictureLayerEvents.count, 8401);
  EXPECT_TRUE(run.errors.empty()) << run.errors;
}

}  // namespace
}  // namespace vt
