// The device output: one warning and silence without a sound device; with one (SDL's disk
// driver stands in for it) the music decoded on SDL's audio thread starts, sample for sample,
// where the clock will be when it is heard: a buffer and the time since the hand-over ahead.
#include "host/sdl/SdlAudioOutput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestMusic.h"
#include "audio/Music.h"

namespace vt {
namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? old : "", old != nullptr});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};

class SdlAudioOutputTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    stream_ = new std::string(test::CachedMp3(test::TimeCodedPcm(31 * 44100)));
    module_ = new std::string(test::ProcessFileName("tiny.mod"));
    test::WriteBytes(*module_, test::TinyModule());
  }
  static void TearDownTestSuite() {
    std::remove(module_->c_str());
    delete stream_;
    delete module_;
  }
  static std::string* stream_;
  static std::string* module_;
};
std::string* SdlAudioOutputTest::stream_ = nullptr;
std::string* SdlAudioOutputTest::module_ = nullptr;

TEST_F(SdlAudioOutputTest, NoDeviceMeansSilenceAndOneWarning) {
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "dummy");
  SdlAudioOutput device;
  Music music(&device);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(music.LoadStream(stream_->c_str()));  // the file is still checked, and it is fine
  EXPECT_TRUE(music.Play(600));
  EXPECT_TRUE(music.LoadModule(module_->c_str()));
  EXPECT_TRUE(music.Play(0));
  EXPECT_FALSE(device.Open());
  EXPECT_FALSE(music.LoadStream("audio_sdl_missing.mp3"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_EQ(err.find("no sound device"), 0u) << err;
  EXPECT_NE(err.find("audio_sdl_missing.mp3"), std::string::npos) << err;
}

TEST_F(SdlAudioOutputTest, RealDriverOpensOrWarnsOnce) {
  // Whatever this machine has: either a device opens quietly, or one line says there is none
  // (the sound libraries' own complaints do not get through).
  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", nullptr);
  SdlAudioOutput device;
  testing::internal::CaptureStderr();
  const bool opened = device.Open();
  device.Open();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), opened ? 0 : 1) << err;
}

TEST_F(SdlAudioOutputTest, DeviceStartsTheStreamWhereTheClockWillBe) {
  const std::string raw = test::ProcessFileName("device.raw");
  std::vector<int16_t> reference;
  {
    PulledAudioOutput pulled;
    Music music(&pulled);
    ASSERT_TRUE(music.LoadStream(stream_->c_str()));
    ASSERT_TRUE(music.Play(600));
    reference.resize(2 * 4 * 44100);
    pulled.Pull(reference.data(), 4 * 44100);
  }

  ScopedEnv env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", raw.c_str());
  env.Set("SDL_DISKAUDIODELAY", "2");  // ms per buffer of 2,048 frames: some 20 times real time
  auto written = [&] {
    std::error_code ec;
    const auto n = std::filesystem::file_size(raw, ec);
    return ec ? size_t(0) : size_t(n);
  };
  constexpr size_t kWanted = 20 * 2048 * 4;  // bytes of music to see through the device
  constexpr size_t kBufferFrames = 2048;     // frames per buffer the device asks for
  size_t mostSkipped = 0;
  {
    SdlAudioOutput device;
    Music music(&device);
    testing::internal::CaptureStderr();
    const bool loaded = music.LoadStream(stream_->c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(device.Open()) << err;
    EXPECT_EQ(err, "");
    const size_t atPlay = written();
    const uint64_t playedAt = SDL_GetPerformanceCounter();
    ASSERT_TRUE(music.Play(600));
    for (int i = 0; i < 4000 && written() < atPlay + kWanted + 65536; ++i) SDL_Delay(5);
    ASSERT_GE(written(), atPlay + kWanted + 65536);
    // The first buffer with music was filled before now: it skipped at most this many frames.
    const uint64_t since = SDL_GetPerformanceCounter() - playedAt;
    mostSkipped = size_t(since * 44100 / SDL_GetPerformanceFrequency()) + kBufferFrames;
    // Switches while the audio thread runs: each one takes the music back before touching it.
    for (int i = 0; i < 3; ++i) {
      music.Free();
      ASSERT_TRUE(music.LoadModule(module_->c_str()));
      ASSERT_TRUE(music.Play(0));
      SDL_Delay(3);
      ASSERT_TRUE(music.LoadStream(stream_->c_str()));
      ASSERT_TRUE(music.Play(i));
      SDL_Delay(3);
    }
  }
  const std::vector<uint8_t> bytes = test::ReadBytes(raw);
  std::remove(raw.c_str());
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t count = bytes.size() / 2;
  // Silent buffers until the music was handed over, then the stream from frame 1,323,000 plus a
  // buffer (played before this one is heard) plus the frames of the wait for the first fill.
  size_t start = 0;
  while (start < count && samples[start] == 0) ++start;
  start -= start % (2 * kBufferFrames);
  ASSERT_GE(count, start + kWanted / 2);
  mostSkipped = std::min(mostSkipped, reference.size() / 2 - kWanted / 4);
  size_t skipped = kBufferFrames;
  while (skipped <= mostSkipped &&
         !std::equal(samples + start, samples + start + kWanted / 2, reference.begin() + 2 * ptrdiff_t(skipped)))
    ++skipped;
  EXPECT_LE(skipped, mostSkipped) << "the device's music is not the stream from 1,323,000 + 2,048 frames on";
}

}  // namespace
}  // namespace vt
