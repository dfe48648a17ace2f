// The preview's clock and keys, driven through a host whose clock, window and sound output the
// test holds: the tick follows the music heard after a seek, a loop wrap, a reload and a stall
// of the sound output; a paused preview starts no music, whatever tick a key lands on, and
// the music starts on resume where that tick has it; Page Up while playing gets past the event
// the last press landed on.
#include "tools/play/Preview.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestMusic.h"
#include "audio/Music.h"
#include "audio/MusicSource.h"
#include "device/OffscreenPresenter.h"
#include "device/PngWriter.h"
#include "tests/tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace vt::test {
namespace {

constexpr uint32_t kFrameMs = 16;
constexpr int64_t kMusicFrames = 10 * 44100;

class TestWindow final : public Window {
 public:
  void Show() override {}
  bool WaitsForRetrace() const override { return false; }
  bool PollEvent(WindowEvent& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
  }
  void GetClientSize(uint32_t& width, uint32_t& height) override { width = 64, height = 48; }
  DisplayMode GetDesktopMode() override { return DisplayMode{64, 48, 60, Format::X8R8G8B8}; }
  void Present(const void*, int32_t, uint32_t, uint32_t, Format) override {}

  std::deque<WindowEvent> events;
};

// The sound card: it hears the attached music as the test's clock moves on, except in a stall
// (the time passes unheard). A hand-over costs `handOverMs` of the clock first, as the replay of
// a seek or a reload does before the music is cued.
class TestSound final : public AudioOutput {
 public:
  explicit TestSound(uint32_t& clock) : clock_(clock) {}
  bool Open() override { return true; }
  void Attach(MusicSource* source) override {
    if (source) clock_ += handOverMs;
    source_ = source;
    heard_ = 0;
  }
  int64_t FramesHeard() const override { return source_ ? heard_ : -1; }

  void Pass(uint32_t ms, bool stalled) {
    elapsed_ += ms;
    const int64_t frames = elapsed_ * 441 / 10 - counted_;
    counted_ += frames;
    if (!source_ || stalled) return;
    last.assign(size_t(2 * frames), 0);
    source_->Pull(last.data(), size_t(frames));
    heard_ += frames;
  }
  bool Playing() const { return source_ != nullptr; }

  uint32_t handOverMs = 0;
  std::vector<int16_t> last;  // the last stretch heard

 private:
  uint32_t& clock_;
  MusicSource* source_ = nullptr;
  int64_t heard_ = 0;
  int64_t elapsed_ = 0, counted_ = 0;
};

class TestHost final : public Host {
 public:
  DisplayOutcome OpenDisplay(const DisplaySettings&, DeviceChoice, GraphicsSetup&) override { return {}; }
  Window& GetWindow() override { return window; }
  AudioOutput& Sound() override { return sound; }
  uint32_t Milliseconds() override { return clock; }
  void RunFrames(std::function<FrameResult()>) override {}

  uint32_t clock = 1000;
  TestWindow window;
  TestSound sound{clock};
};

std::string Script(const std::string& music) {
  return "loadpic\tp\tp.png\r\nloadstream\tm.mp3\r\n" + music +
         "playscene\tnone\t0\t1\t0\r\nshowpic\tp\t0\t500\t0.5 0.5 1 1 1\r\nexit\t180\r\n";
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path.empty());
    previousDirectory_ = fs::current_path();
    fs::copy_file(CachedMp3(TimeCodedPcm(size_t(kMusicFrames))), scratch_.path / "m.mp3");
    fs::current_path(scratch_.path);
    std::vector<uint32_t> pixels(16 * 16, 0xFF3060A0u);
    ASSERT_TRUE(WriteArgbPng(pixels.data(), 16 * 4, 16, 16, false, "p.png"));
    std::string problem;
    std::unique_ptr<MusicSource> source = OpenStreamSource("m.mp3", problem);
    ASSERT_TRUE(source) << problem;
    music_.resize(size_t(2 * kMusicFrames));
    source->Pull(music_.data(), size_t(kMusicFrames));
    SetDefaultAudioOutput(&host_.sound);
  }
  void TearDown() override {
    preview_.reset();
    show_.reset();
    SetDefaultAudioOutput(nullptr);
    if (!previousDirectory_.empty()) fs::current_path(previousDirectory_);
  }

  void Open(const std::string& script, double from) {
    WriteFile("s.txt", script);
    show_ = std::make_unique<tool::PreviewShow>("s.txt");
    std::string error;
    ASSERT_TRUE(show_->OpenDevice(presenter_, DisplaySettings{true, 64, 48, 32}, DeviceKind::Software, error)) << error;
    preview_ = std::make_unique<tool::Preview>(host_, *show_, from);
    ASSERT_TRUE(preview_->Start());
  }
  // Time passes for a frame's length, then the preview takes its pass.
  void Frames(int count, bool stalled = false) {
    for (int i = 0; i < count; ++i) {
      host_.clock += kFrameMs;
      host_.sound.Pass(kFrameMs, stalled);
      preview_->Frame();
    }
  }
  void Press(Key key) {
    host_.window.events.push_back(WindowEvent{WindowEventType::KeyDown, key, false});
    preview_->Frame();
  }
  double Tick() { return preview_->State().tick; }

  // The tick of the end of the last stretch heard, for music whose frame 0 belongs to tick
  // `musicFrom`: found where it lies in the music, near where `Tick()` has it.
  double HeardTick(double musicFrom) {
    const std::vector<int16_t>& block = host_.sound.last;
    const int64_t frames = int64_t(block.size() / 2);
    const auto expected = int64_t((Tick() - musicFrom) * double(kFramesPerTick)) - frames;
    for (int64_t distance = 0; distance <= 2 * 44100; ++distance) {
      for (int64_t at : {expected - distance, expected + distance}) {
        if (at < 0 || at + frames > kMusicFrames) continue;
        if (std::equal(block.begin(), block.end(), music_.begin() + 2 * at))
          return musicFrom + double(at + frames) / double(kFramesPerTick);
      }
    }
    return -1e9;
  }

  TestHost host_;
  OffscreenPresenter presenter_{64, 48};
  std::unique_ptr<tool::PreviewShow> show_;
  std::unique_ptr<tool::Preview> preview_;
  std::vector<int16_t> music_;  // m.mp3 decoded

 private:
  ToolScratch scratch_;
  fs::path previousDirectory_;
};

constexpr double kOneFrame = double(kTicksPerSecond) / 60;  // a frame's ticks at 60 fps

TEST_F(PreviewTest, TheTickIsTheMusicHeard) {
  struct Case {
    const char* name;
    uint32_t handOverMs;  // what each cue of the music costs first
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a seek", 300, [this] { Press(Key::Right); }},
      {"a loop wrap", 300,
       [this] {
         preview_->State().loopStart = 30;
         preview_->State().loopEnd = Tick() + 0.5;
         Press(Key::L);
         Frames(5);
       }},
      {"a reload", 300, [this] { Press(Key::R); }},
      {"a resume", 300,
       [this] {
         Press(Key::Space);
         Frames(20);
         Press(Key::Space);
       }},
      {"a stall of the sound", 0, [this] { Frames(19, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Script("playmusic\t0\r\n"), 40);
    Frames(30);
    host_.sound.handOverMs = c.handOverMs;
    c.act();
    for (int i = 0; i < 30; ++i) {
      Frames(1);
      const double heard = HeardTick(0);
      if (std::abs(Tick() - heard) > kOneFrame) {
        ADD_FAILURE() << "frame " << i << ": tick " << Tick() << ", music heard at " << heard;
        break;
      }
    }
    host_.sound.handOverMs = 0;
  }
}

TEST_F(PreviewTest, APausedPreviewStartsNoMusicAndResumesWhereTheTickHasIt) {
  struct Case {
    const char* name;
    std::string music;  // the script's music commands
    double from;
    Key key;
    double landing;  // the tick the key lands on, where what is heard next starts
  };
  const std::string startAndSwitch = "playmusic\t20\r\nswitchmusic\t40\tm.mp3\r\n";
  const Case cases[] = {
      {"Home onto the music's start", "playmusic\t0\r\n", 10, Key::Home, 0},
      {"Page Down onto the music's start", startAndSwitch, 10, Key::PageDown, 20},
      {"Page Down onto a switch", startAndSwitch, 30, Key::PageDown, 40},
      {"Page Up onto a switch", startAndSwitch, 50, Key::PageUp, 40},
      {"a step onto the music's start", startAndSwitch, 19, Key::Period, 20},
      {"a step onto a switch", startAndSwitch, 39, Key::Period, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Script(c.music), c.from);
    Press(Key::Space);
    Press(c.key);
    Frames(10);
    EXPECT_EQ(Tick(), c.landing);
    EXPECT_FALSE(host_.sound.Playing());

    Press(Key::Space);
    EXPECT_TRUE(host_.sound.Playing());
    for (int i = 0; i < 10; ++i) {
      Frames(1);
      const double heard = HeardTick(c.landing);
      if (std::abs(Tick() - heard) > kOneFrame) {
        ADD_FAILURE() << "frame " << i << ": tick " << Tick() << ", music heard at " << heard;
        break;
      }
    }
  }
}

TEST_F(PreviewTest, AMissingMusicFileMetWhilePausedIsToldOnceAndDrawnOnce) {
  Open(Script("playmusic\t0\r\nswitchmusic\t20\tgone.mp3\r\n"), 10);
  Press(Key::Space);
  testing::internal::CaptureStderr();
  host_.window.events.push_back(WindowEvent{WindowEventType::KeyDown, Key::Right, false});
  std::vector<FrameResult> results;
  for (int i = 0; i < 5; ++i) {
    host_.clock += kFrameMs;
    results.push_back(preview_->Frame());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(preview_->State().error.find("gone.mp3"), std::string::npos) << preview_->State().error;
  EXPECT_EQ(results, (std::vector<FrameResult>{FrameResult::Drawn, FrameResult::Idle, FrameResult::Idle,
                                               FrameResult::Idle, FrameResult::Idle}));
}

TEST_F(PreviewTest, PageUpWhilePlayingGetsPastTheEventItLandedOn) {
  Open(Script("playmusic\t20\r\nswitchmusic\t40\tm.mp3\r\n"), 55);
  Press(Key::PageUp);
  EXPECT_EQ(Tick(), 40);
  Frames(18);  // 0.3 s later, the next press
  Press(Key::PageUp);
  EXPECT_EQ(Tick(), 20);
  Frames(6);
  Press(Key::Space);
  Press(Key::PageUp);  // paused a little after it: the start of the event it is in
  EXPECT_EQ(Tick(), 20);
}

}  // namespace
}  // namespace vt::test
