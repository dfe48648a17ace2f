// A seek gives the frame and the music a straight play gives: a small show on the built-in
// show's data (crossfades, a key switch inside a crossfade, scene settings, a texture rotation,
// render-to-picture, a music switch) is played frame by frame at a fixed step of a third of a
// tick, the pixel hash and the music of the frame noted at a table of frames; then the same
// player seeks to each of their ticks, out of order, and must give the same pixels and samples.
// A rewind is the seek to the start: a second play after it gives the first one again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "device/OffscreenPresenter.h"
#include "host/GraphicsSetup.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"

namespace vt::test {
namespace {

constexpr const char* kShow =
    "loadscene\tblack\t\tdata\\black.lws\r\n"
    "loadscene\tcetiri\t\tdata\\cetiri.lws\r\n"
    "loadscene\tsvetlo\t\tdata\\svetlo.lws\r\n"
    "createpic\t\tbuffer\r\n"
    "loadstream\tdata\\music.mp3\r\n"
    "playmusic\t0\r\n"
    "playscene\tblack\t0\t0.1\t0\r\n"
    "renderinpic\tsvetlo\tbuffer\t0\t200\t10.5\t0\r\n"
    "addpic\t\tbuffer\t0\t200\t0.5 0.5 1.0 1.0 0.3\r\n"
    "rottexture\tcetiri\tvfg\t\t0\t150\t5.1\t5.0\t50.1\r\n"
    "crossfade\tcetiri\t20\t60\t0.1\t0\r\n"
    "switchkeys\tsvetlo\t40\r\n"
    "hidetranspinfog\tcetiri\t30\t0\r\n"
    "crossfade\tsvetlo\t80\t100\t10.5\t0\r\n"
    "flaresize\tsvetlo\t70\t2.0\r\n"
    "switchmusic\t90\tdata\\music.mp3\r\n"
    "fadeto\t0x000000\t110\t130\t1.0\r\n"
    "exit\t200\r\n";

constexpr int32_t kFps = 60;                       // the preview's grid: three frames a tick
constexpr size_t kSamplesPerFrame = 44100 / kFps;  // the music of one frame

struct ProcessEnded {
  int code;
};

uint32_t g_milliseconds = 0;
uint32_t FixedStepMilliseconds() { return g_milliseconds; }

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct Seen {
  uint64_t pixels = 0;
  std::vector<int16_t> music;
};

class SeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("data/music.mp3") || !std::filesystem::exists("data/svetlo.lws"))
      GTEST_SKIP() << "the show's data is missing: velturna-tool generate data";
    previousHandler_ = SetExitHandler([](int code) { throw ProcessEnded{code}; });
    SetDefaultAudioOutput(&audio_);
    presenter_.clientWidth = 160;
    presenter_.clientHeight = 120;
    presenter_.desktopMode = DisplayMode{160, 120, 60, Format::X8R8G8B8};
    DisplaySettings display{false, 160, 120, 32};
    ASSERT_EQ(graphics_.Create(presenter_, display), DeviceResult::Ok);
    player_ = std::make_unique<DemoPlayer>();
    player_->UseOutput(graphics_.OutputFor(160, 120));
    player_->UseMillisecondClock(FixedStepMilliseconds);
    player_->UseScript(kShow);
    ASSERT_TRUE(player_->StartUp(""));
  }
  void TearDown() override {
    player_.reset();
    graphics_.Release();
    SetDefaultAudioOutput(nullptr);
    if (previousHandler_) SetExitHandler(previousHandler_);
  }

  // Draws and presents tick `tick`, then takes the music that belongs to its frame.
  Seen Draw(double tick) {
    g_milliseconds = uint32_t(tick * 50);
    player_->Frame(tick);
    player_->Device()->Present();
    Seen seen{Fnv1a(presenter_.frame), std::vector<int16_t>(kSamplesPerFrame * 2)};
    audio_.Pull(seen.music.data(), kSamplesPerFrame);
    return seen;
  }

  OffscreenPresenter presenter_;
  GraphicsSetup graphics_;
  PulledAudioOutput audio_;
  std::unique_ptr<DemoPlayer> player_;
  ExitHandler previousHandler_ = nullptr;
};

TEST_F(SeekTest, SeekingGivesTheFrameAndTheMusicOfAStraightPlay) {
  // Frames (three a tick): before anything one-shot, inside the first crossfade before and
  // after its key switch, after the scene setting, between the crossfades, after the flare
  // size, inside the second crossfade, at and after the music switch, inside the fade to black.
  const int64_t frames[] = {15, 75, 121, 136, 150, 195, 225, 255, 270, 286, 340};
  auto tickOf = [](int64_t frame) { return double(frame) * 20.0 / kFps; };
  std::map<int64_t, Seen> played;
  for (int64_t k = 0; k <= 340; ++k) {
    Seen seen = Draw(tickOf(k));
    for (int64_t f : frames)
      if (f == k) played[f] = seen;
  }
  // Later ticks first, so every seek has to undo what a later point left behind.
  const int64_t order[] = {340, 136, 286, 15, 255, 75, 121, 195, 270, 150, 225};
  for (int64_t f : order) {
    double t = tickOf(f);
    ASSERT_TRUE(player_->SeekTo(t, kFps));
    Seen seen = Draw(t);
    EXPECT_EQ(seen.pixels, played[f].pixels) << "tick " << t;
    EXPECT_EQ(seen.music, played[f].music) << "tick " << t;
  }
  // A straight play on from a seek stays with the straight play.
  ASSERT_TRUE(player_->SeekTo(tickOf(134), kFps));
  Draw(tickOf(134));
  Draw(tickOf(135));
  Seen next = Draw(tickOf(136));
  EXPECT_EQ(next.pixels, played[136].pixels);
  EXPECT_EQ(next.music, played[136].music);
}

// A second pass after a rewind sees and hears what the first did: the rewind puts back what the
// first pass changed (the projections the texture rotation turned, the crossfade offset the key
// switch moved, the scene settings, the music switch) and arms every one-shot event again.
TEST_F(SeekTest, RewindThenReplayGivesTheFirstPassAgain) {
  constexpr int64_t kLastFrame = 597;  // the exit is at frame 600
  auto tickOf = [](int64_t frame) { return double(frame) * 20.0 / kFps; };
  std::vector<Seen> first;
  for (int64_t k = 0; k <= kLastFrame; ++k) first.push_back(Draw(tickOf(k)));
  ASSERT_TRUE(player_->Rewind());
  std::vector<int64_t> otherPixels, otherMusic;
  for (int64_t k = 0; k <= kLastFrame; ++k) {
    Seen seen = Draw(tickOf(k));
    if (seen.pixels != first[size_t(k)].pixels) otherPixels.push_back(k);
    if (seen.music != first[size_t(k)].music) otherMusic.push_back(k);
  }
  EXPECT_EQ(otherPixels, std::vector<int64_t>{}) << "frames drawn otherwise";
  EXPECT_EQ(otherMusic, std::vector<int64_t>{}) << "frames heard otherwise";
}

}  // namespace
}  // namespace vt::test
