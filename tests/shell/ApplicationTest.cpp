#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/MusicSource.h"
#include "host/Host.h"
#include "shell/Application.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class CountingWindow final : public Window {
 public:
  void Show() override {}
  bool WaitsForRetrace() const override { return true; }
  bool PollEvent(WindowEvent& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.erase(events.begin());
    return true;
  }
  void GetClientSize(uint32_t& width, uint32_t& height) override {
    width = 64;
    height = 48;
  }
  DisplayMode GetDesktopMode() override { return DisplayMode{64, 48, 60, Format::X8R8G8B8}; }
  void Present(const void*, int32_t, uint32_t, uint32_t, Format) override { ++presents; }

  std::vector<WindowEvent> events;
  int presents = 0;
};

// A host as a page is one: RunFrames keeps the frame function and returns at once, and the
// test calls it afterwards, as the browser's animation frames do.
class ReturningHost final : public Host {
 public:
  DisplayOutcome OpenDisplay(const DisplaySettings& display, DeviceChoice, GraphicsSetup& graphics) override {
    DisplayOutcome outcome;
    outcome.opened = Succeeded(graphics.Create(window, display));
    return outcome;
  }
  Window& GetWindow() override { return window; }
  AudioOutput& Sound() override { return *output; }
  uint32_t Milliseconds() override { return clock; }
  void RunFrames(std::function<FrameResult()> function) override { frame = std::move(function); }
  void ShowEnded(int code) override { endings.push_back(code); }
  void MusicLag(bool known, double ticks) override { lag = known ? std::optional<double>(ticks) : std::nullopt; }

  CountingWindow window;
  SilentAudioOutput sound;
  AudioOutput* output = &sound;
  std::optional<double> lag;  // the last frame's
  uint32_t clock = 5000;
  std::function<FrameResult()> frame;
  std::vector<int> endings;
};

// A sound output that says what was heard by the host's clock: everything since the music was
// handed over, less the frames a dropout lost.
class ClockedSound final : public AudioOutput {
 public:
  explicit ClockedSound(const uint32_t& clock) : clock_(clock) {}
  bool Open() override { return true; }
  void Attach(MusicSource* source) override {
    attached_ = source != nullptr;
    attachedAt_ = clock_;
    dropped = 0;
  }
  int64_t FramesHeard() const override {
    return attached_ ? int64_t(clock_ - attachedAt_) * kMusicRate / 1000 - dropped : -1;
  }

  int64_t dropped = 0;

 private:
  const uint32_t& clock_;
  bool attached_ = false;
  uint32_t attachedAt_ = 0;
};

int StartPlayer(ReturningHost& host) {
  const char* argv[] = {"velturna", "show", "64", "48", "32", "window", "600"};
  return RunApplication(7, const_cast<char**>(argv), host);
}

// The show outlives the call that started it: start-up shows its progress a load command per
// frame call, the show plays, Escape ends it and the host hears how.
TEST(Application, PlaysOnAfterRunFramesReturns) {
  ReturningHost host;
  EXPECT_EQ(StartPlayer(host), 0);
  ASSERT_TRUE(host.frame);
  EXPECT_EQ(host.frame(), FrameResult::Drawn);
  EXPECT_EQ(host.window.presents, 1);  // the first load command's progress, before the rest
  for (int call = 0; call < 200; ++call) {
    host.clock += 50;
    ASSERT_EQ(host.frame(), FrameResult::Drawn) << "call " << call;
  }
  EXPECT_GT(host.window.presents, 150);
  EXPECT_TRUE(host.endings.empty());
  host.window.events.push_back(WindowEvent{WindowEventType::Quit, Key::Escape, false});
  EXPECT_EQ(host.frame(), FrameResult::Done);
  EXPECT_EQ(host.endings, std::vector<int>{0});
  host.frame = nullptr;
}

// The host hears after each frame how far the music heard is behind the clock: steady while the
// sound keeps up, a dropout's length more after one, and back where it was once the music has
// been moved to the clock's position.
TEST(Application, TellsTheHostHowFarTheMusicHeardIsBehind) {
  ReturningHost host;
  ClockedSound sound(host.clock);
  host.output = &sound;
  EXPECT_EQ(StartPlayer(host), 0);
  ASSERT_TRUE(host.frame);
  auto frames = [&](int count) {
    for (int call = 0; call < count; ++call) {
      host.clock += 50;
      ASSERT_EQ(host.frame(), FrameResult::Drawn);
    }
  };
  for (int call = 0; call < 400 && !host.lag; ++call) frames(1);
  ASSERT_TRUE(host.lag) << "the music was never heard";
  frames(20);
  ASSERT_TRUE(host.lag);
  const double steady = *host.lag;
  // Handed over in the frame that started it, whose tick the music's first sample belongs to.
  EXPECT_NEAR(steady, 0.0, 0.01);

  sound.dropped = 400 * kMusicRate / 1000;
  frames(10);  // a gap shorter than a second is left alone: jitter is not chased
  ASSERT_TRUE(host.lag);
  EXPECT_NEAR(*host.lag, steady + 8.0, 0.01);
  frames(20);
  ASSERT_TRUE(host.lag);
  EXPECT_NEAR(*host.lag, steady, 0.01);

  host.window.events.push_back(WindowEvent{WindowEventType::Quit, Key::Escape, false});
  EXPECT_EQ(host.frame(), FrameResult::Done);
  host.frame = nullptr;
}

TEST(Application, AFailedStartUpEndsWithItsCode) {
  fs::path empty = fs::temp_directory_path() / ("velturna-app-" + std::to_string(::getpid()));
  fs::create_directories(empty);
  fs::path previous = fs::current_path();
  fs::current_path(empty);
  ReturningHost host;
  EXPECT_EQ(StartPlayer(host), 0);
  FrameResult result = FrameResult::Drawn;
  for (int call = 0; call < 10 && result != FrameResult::Done; ++call) result = host.frame();
  fs::current_path(previous);
  fs::remove_all(empty);
  EXPECT_EQ(result, FrameResult::Done);
  EXPECT_EQ(host.endings, std::vector<int>{1});
}

}  // namespace
}  // namespace vt
