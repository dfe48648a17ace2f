// Music through the pulled output: lengths, exact start positions, switches and bad files; and
// through an output that tells what was heard, which the music follows back onto the clock.
#include "audio/Music.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "TestMusic.h"
#include "tools/generate/Mp3Encoder.h"

namespace vt {
namespace {

constexpr size_t kStreamFrames = 32 * 44100 + 777;  // 32 s and a part of a tick

// Everything the output gives from now on, pulled in uneven blocks until the music ends. Checks
// on the way that each block is filled to the end, with silence once the music is over.
std::vector<int16_t> PullToEnd(PulledAudioOutput& out) {
  std::vector<int16_t> music;
  for (size_t block = 1;; block = block * 7 % 6000 + 1) {
    std::vector<int16_t> buf(2 * block, 0x5555);
    const size_t got = out.Pull(buf.data(), block);
    music.insert(music.end(), buf.begin(), buf.begin() + 2 * got);
    for (size_t i = 2 * got; i < buf.size(); ++i) {
      if (buf[i] != 0) {
        ADD_FAILURE() << "not silent after the end";
        break;
      }
    }
    if (got < block) return music;
  }
}

std::vector<int16_t> PullFrames(PulledAudioOutput& out, size_t frames, size_t* music = nullptr) {
  std::vector<int16_t> buf(2 * frames, 0x5555);
  const size_t got = out.Pull(buf.data(), frames);
  if (music) *music = got;
  return buf;
}

// Relative error energy of `got` against the encoder's input from sample frame `from`; a shift
// of a single sample frame at these pitches gives well over 0.05.
double ErrorAgainst(const std::vector<int16_t>& pcm, size_t from, const std::vector<int16_t>& got) {
  double err = 0.0, energy = 0.0;
  for (size_t i = 0; i < got.size() && 2 * from + i < pcm.size(); ++i) {
    err += std::pow(double(got[i]) - pcm[2 * from + i], 2);
    energy += std::pow(double(pcm[2 * from + i]), 2);
  }
  return err / energy;
}

class MusicTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    pcm_ = new std::vector<int16_t>(test::TimeCodedPcm(kStreamFrames));
    stream_ = new std::string(test::CachedMp3(*pcm_));
    module_ = new std::string(test::ProcessFileName("tiny.mod"));
    test::WriteBytes(*module_, test::TinyModule());
  }
  static void TearDownTestSuite() {
    std::remove(module_->c_str());
    delete pcm_;
    delete decoded_;
    decoded_ = nullptr;
    delete stream_;
    delete module_;
  }

  // The whole stream decoded from its start, on first use: each test runs in a process of its
  // own, and most of them never read it.
  static const std::vector<int16_t>& Decoded() {
    if (!decoded_) {
      PulledAudioOutput out;
      Music music(&out);
      EXPECT_TRUE(music.LoadStream(stream_->c_str()) && music.Play(0));
      decoded_ = new std::vector<int16_t>(PullToEnd(out));
    }
    return *decoded_;
  }

  static std::string* stream_;            // the MP3 of pcm_
  static std::string* module_;            // the tiny module
  static std::vector<int16_t>* pcm_;      // what was encoded
  static std::vector<int16_t>* decoded_;  // see Decoded
  PulledAudioOutput out_;
};
std::vector<int16_t>* MusicTest::pcm_ = nullptr;
std::string* MusicTest::stream_ = nullptr;
std::string* MusicTest::module_ = nullptr;
std::vector<int16_t>* MusicTest::decoded_ = nullptr;

TEST_F(MusicTest, StreamDecodesToExactlyWhatWasEncoded) {
  ASSERT_EQ(Decoded().size(), 2 * kStreamFrames);
  const std::vector<int16_t> middle(Decoded().begin() + 2 * 4410, Decoded().end() - 2 * 4410);
  EXPECT_LT(ErrorAgainst(*pcm_, 4410, middle), 0.01);
  Music music(&out_);
  ASSERT_TRUE(music.LoadStream(stream_->c_str()));
  EXPECT_EQ(music.stream->LengthFrames(), int64_t(kStreamFrames));
  EXPECT_EQ(music.module, nullptr);
}

TEST_F(MusicTest, StreamStartsAtPositionTimes2205Frames) {
  Music music(&out_);
  ASSERT_TRUE(music.LoadStream(stream_->c_str()));
  EXPECT_FALSE(out_.Playing());  // loading does not start it

  // Play(600): 30 s in, sample frame 1,323,000, where the 1,500 Hz second begins.
  ASSERT_TRUE(music.Play(600));
  const std::vector<int16_t> at30 = PullToEnd(out_);
  ASSERT_EQ(at30.size(), 2 * (kStreamFrames - 1323000));
  EXPECT_TRUE(std::equal(at30.begin(), at30.end(), Decoded().begin() + 2 * 1323000));
  const std::vector<int16_t> firstSecond(at30.begin() + 2 * 1000, at30.begin() + 2 * 43000);
  EXPECT_LT(ErrorAgainst(*pcm_, 1323000 + 1000, firstSecond), 0.01);

  // Forwards, backwards and onto the last whole tick, in any order.
  for (int32_t position : {1, 0, 640, 333, 7}) {
    SCOPED_TRACE(position);
    ASSERT_TRUE(music.Play(position));
    size_t got = 0;
    const std::vector<int16_t> block = PullFrames(out_, 1000, &got);
    const size_t start = size_t(position) * 2205;
    ASSERT_EQ(got, std::min<size_t>(1000, kStreamFrames - start));
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 2 * got, Decoded().begin() + 2 * start));
  }
}

TEST_F(MusicTest, TagsAroundTheStreamChangeNothing) {
  // An ID3v2 tag in front (header and padding) and an ID3v1 tag behind, as taggers write them.
  const uint8_t header[10] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x07, 0x76};  // 1,014 bytes follow
  std::vector<uint8_t> bytes(10 + 1014, 0);
  std::copy(std::begin(header), std::end(header), bytes.begin());
  const std::vector<uint8_t> mp3 = test::ReadBytes(*stream_);
  bytes.insert(bytes.end(), mp3.begin(), mp3.end());
  std::vector<uint8_t> id3v1(128, ' ');
  id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
  bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
  const std::string name = test::ProcessFileName("tagged.mp3");
  test::WriteBytes(name, bytes);
  Music music(&out_);
  const bool loaded = music.LoadStream(name.c_str());
  std::remove(name.c_str());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(music.stream->LengthFrames(), int64_t(kStreamFrames));
  ASSERT_TRUE(music.Play(600));
  const std::vector<int16_t> got = PullToEnd(out_);
  ASSERT_EQ(got.size(), 2 * (kStreamFrames - 1323000));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), Decoded().begin() + 2 * 1323000));
}

TEST_F(MusicTest, StreamPositionOutsideTheMusic) {
  Music music(&out_);
  ASSERT_TRUE(music.LoadStream(stream_->c_str()));
  for (int32_t position : {641, 700, INT_MAX}) {  // 641 ticks = 1,413,405 frames: past the end
    SCOPED_TRACE(position);
    ASSERT_TRUE(music.Play(position));
    size_t got = 1;
    const std::vector<int16_t> block = PullFrames(out_, 5000, &got);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }));
  }
  // Before the beginning is the beginning.
  ASSERT_TRUE(music.Play(-20));
  const std::vector<int16_t> block = PullFrames(out_, 500);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), Decoded().begin()));
}

TEST_F(MusicTest, ModuleStartsFromItsBeginningWhateverThePosition) {
  Music reference(&out_);
  ASSERT_TRUE(reference.LoadModule(module_->c_str()));
  ASSERT_TRUE(reference.Play(0));
  const std::vector<int16_t> whole = PullToEnd(out_);
  reference.Free();
  EXPECT_EQ(whole.size(), 2 * test::kTinyModuleFrames);  // stops at the end of its 8 rows
  EXPECT_NE(whole[0] | whole[1], 0) << "the first note sounds at once";

  Music music(&out_);
  ASSERT_TRUE(music.LoadModule(module_->c_str()));
  EXPECT_EQ(music.stream, nullptr);
  for (int32_t position : {600, 5, 100000}) {
    SCOPED_TRACE(position);
    ASSERT_TRUE(music.Play(position));
    const std::vector<int16_t> got = PullToEnd(out_);
    EXPECT_EQ(got, whole);
  }
}

// Logs what the music hands to the output, and passes it on to be pulled.
class RecordingOutput final : public AudioOutput {
 public:
  bool Open() override {
    ++opens;
    return true;
  }
  void Attach(MusicSource* source) override {
    attached.push_back(source);
    pulled.Attach(source);
  }
  int opens = 0;
  std::vector<MusicSource*> attached;
  PulledAudioOutput pulled;
};

TEST_F(MusicTest, SwitchingFreesTheOldMusicBeforeTheNewPlays) {
  RecordingOutput out;
  Music music(&out);
  ASSERT_TRUE(music.LoadModule(module_->c_str()));
  ASSERT_TRUE(music.Play(0));
  MusicSource* module = music.module.get();
  ASSERT_EQ(out.attached, (std::vector<MusicSource*>{module}));

  // The switch: taken from the output before it is freed; the stream, not the module, plays.
  music.Free();
  ASSERT_TRUE(music.LoadStream(stream_->c_str()));
  EXPECT_EQ(music.module, nullptr);
  ASSERT_NE(music.stream, nullptr);
  EXPECT_EQ(out.attached, (std::vector<MusicSource*>{module, nullptr}));
  EXPECT_FALSE(out.pulled.Playing());
  ASSERT_TRUE(music.Play(0));
  const std::vector<int16_t> block = PullFrames(out.pulled, 3000);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), Decoded().begin()));

  // A second load without Free frees the playing stream all the same.
  MusicSource* first = music.stream.get();
  ASSERT_TRUE(music.LoadStream(stream_->c_str()));
  EXPECT_EQ(out.attached, (std::vector<MusicSource*>{module, nullptr, first, nullptr}));
  EXPECT_EQ(out.opens, 3);

  music.Free();
  EXPECT_EQ(music.stream, nullptr);
  EXPECT_FALSE(music.Play(0));
  size_t got = 1;
  PullFrames(out.pulled, 100, &got);
  EXPECT_EQ(got, 0u);
}

TEST_F(MusicTest, BadFilesFailWithOneLineNamingTheFile) {
  const std::vector<uint8_t> mp3 = test::ReadBytes(stream_->c_str());
  const std::vector<uint8_t> mod = test::TinyModule();
  std::vector<uint8_t> noise(100000);
  uint32_t x = 12345;
  for (uint8_t& b : noise) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  auto cut = [](const std::vector<uint8_t>& v, size_t n) { return std::vector<uint8_t>(v.begin(), v.begin() + n); };

  struct Case {
    const char* name;
    bool stream;
    std::vector<uint8_t> bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"bad_empty.mp3", true, {}, "empty"},
      {"bad_empty.mod", false, {}, "empty"},
      {"bad_text.mp3", true, std::vector<uint8_t>(3000, 'a'), "not an MPEG audio stream"},
      {"bad_noise.mp3", true, noise, "not an MPEG audio stream"},
      {"bad_noise.mod", false, noise, "not a tracker module"},
      {"bad_module.mp3", true, mod, "not an MPEG audio stream"},
      {"bad_stream.mod", false, mp3, "not a tracker module"},
      {"bad_last_byte.mp3", true, cut(mp3, mp3.size() - 1), "truncated"},
      {"bad_half.mp3", true, cut(mp3, mp3.size() / 2), "truncated"},
      {"bad_tag_only.mp3", true, cut(mp3, 100), "truncated"},
      {"bad_four.mp3", true, cut(mp3, 4), "not an MPEG audio stream"},
      {"bad_last_byte.mod", false, cut(mod, mod.size() - 1), "truncated"},
      {"bad_no_patterns.mod", false, cut(mod, 1084), "truncated"},
      {"bad_header.mod", false, cut(mod, 1000), "not a tracker module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = test::ProcessFileName(c.name);
    test::WriteBytes(name, c.bytes);
    Music music(&out_);
    testing::internal::CaptureStderr();
    const bool loaded = c.stream ? music.LoadStream(name.c_str()) : music.LoadModule(name.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    std::remove(name.c_str());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("velturna: " + name + ": cannot load music ", 0), 0u) << err;
    EXPECT_NE(err.find(c.problem), std::string::npos) << err;
    EXPECT_FALSE(music.Play(0));
    EXPECT_FALSE(out_.Playing());
  }
  for (const char* missing : {"audio_no_such_file.mp3", ".", ""}) {
    SCOPED_TRACE(missing);
    Music music(&out_);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(music.LoadStream(missing));
    EXPECT_FALSE(music.LoadModule(missing));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    const std::string shown = *missing ? missing : "''";
    EXPECT_EQ(err.rfind("velturna: " + shown + ": cannot load music ", 0), 0u) << err;
  }
}

TEST_F(MusicTest, DamageInsideTheFileFailsCleanlyOrPlaysThrough) {
  const std::vector<uint8_t> mp3 = test::ReadBytes(*stream_);
  const std::vector<uint8_t> mod = test::TinyModule();
  uint32_t x = 99;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const bool stream = round % 2 == 0;
    std::vector<uint8_t> bytes = stream ? mp3 : mod;
    // Overwrite a stretch somewhere past the headers with noise.
    const size_t skip = stream ? 2000 : 1084;
    const size_t at = skip + (x = x * 1664525u + 1013904223u) % (bytes.size() - skip - 600);
    for (size_t i = at; i < at + 500; ++i) bytes[i] = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    const std::string name = test::ProcessFileName(stream ? "damaged.mp3" : "damaged.mod");
    test::WriteBytes(name, bytes);
    Music music(&out_);
    testing::internal::CaptureStderr();
    const bool loaded = stream ? music.LoadStream(name.c_str()) : music.LoadModule(name.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    std::remove(name.c_str());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), loaded ? 0 : 1) << err;
    if (!loaded) continue;
    ASSERT_TRUE(music.Play(0));
    size_t total = 0, got = 0;
    std::vector<int16_t> buf(2 * 65536);
    do {
      got = out_.Pull(buf.data(), 65536);
      total += got;
    } while (got == 65536 && total < 4 * kStreamFrames);
    // Damage may cost the gapless trim at the ends, never more than a frame or two.
    EXPECT_LE(total, stream ? kStreamFrames + 2 * 1152 : 4 * test::kTinyModuleFrames);
  }
}

TEST_F(MusicTest, OtherRatesAndMonoComeOutAt44100Stereo) {
  struct Case {
    int rate, channels;
    double seconds;
  };
  for (const Case c : {Case{22050, 1, 2.0}, Case{48000, 2, 1.5}, Case{32000, 2, 1.0}}) {
    SCOPED_TRACE(c.rate);
    const size_t frames = size_t(c.rate * c.seconds);
    std::vector<int16_t> pcm(frames * size_t(c.channels));
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = int16_t(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i / c.channels) / c.rate));
    const std::string name = test::ProcessFileName("other_rate.mp3");
    test::WriteBytes(name, test::EncodeOtherFormat(pcm, c.rate, c.channels));
    Music music(&out_);
    const bool loaded = music.LoadStream(name.c_str());
    std::remove(name.c_str());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(music.Play(0));
    const std::vector<int16_t> got = PullToEnd(out_);
    const double expected = 44100.0 * c.seconds;
    EXPECT_NEAR(double(got.size() / 2), expected, 64.0);
    if (c.channels == 1) {
      for (size_t i = 0; i < got.size(); i += 2) ASSERT_EQ(got[i], got[i + 1]) << i;
    }
    // 440 Hz still: about 880 sign changes a second on the left.
    int crossings = 0;
    for (size_t i = 2 * 4410 + 2; i < got.size() - 2 * 4410; i += 2) crossings += (got[i - 2] < 0) != (got[i] < 0);
    EXPECT_NEAR(crossings / (c.seconds - 0.2), 880.0, 10.0);
  }
}

TEST_F(MusicTest, FileNamesAreFoundAsTheShowWritesThem) {
  // Backslashes and another letter case, as in the show's script.
  std::string upper = ".\\" + *module_;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  Music music(&out_);
  EXPECT_TRUE(music.LoadModule(upper.c_str())) << upper;
}

TEST_F(MusicTest, SilentOutputPlaysQuietly) {
  SilentAudioOutput silent;
  Music music(&silent);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(music.LoadStream(stream_->c_str()));
  EXPECT_TRUE(music.Play(600));
  EXPECT_TRUE(music.LoadModule(module_->c_str()));
  EXPECT_TRUE(music.Play(0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MusicTest, DefaultOutputCanBeChosenByTheProgram) {
  SetDefaultAudioOutput(&out_);
  {
    Music music;
    EXPECT_EQ(music.output, &out_);
    ASSERT_TRUE(music.LoadStream(stream_->c_str()));
    ASSERT_TRUE(music.Play(600));
    const std::vector<int16_t> block = PullFrames(out_, 100);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), Decoded().begin() + 2 * 1323000));
  }
  EXPECT_FALSE(out_.Playing()) << "a destroyed Music takes its music back";
  SetDefaultAudioOutput(nullptr);
  EXPECT_NE(&DefaultAudioOutput(), &out_);
}

// An output that hears what the test says each frame: a frame's worth of music normally, more
// or less with jitter, none in a dropout (the time passes unheard, so the music falls behind).
// It keeps the last stretch heard, to find where in the music it lies.
class ListeningOutput final : public AudioOutput {
 public:
  bool Open() override { return true; }
  void Attach(MusicSource* source) override {
    source_ = source;
    heard_ = 0;
    if (source) ++starts;
  }
  int64_t FramesHeard() const override { return source_ ? heard_ : -1; }
  void Hear(size_t frames) {
    last.assign(2 * frames, 0);
    if (source_ && frames > 0) source_->Pull(last.data(), frames);
    heard_ += int64_t(frames);
  }

  std::vector<int16_t> last;
  int starts = 0;  // attaches of a source: the start and each re-seek

 private:
  MusicSource* source_ = nullptr;
  int64_t heard_ = 0;
};

// Where `block` lies in `music` relative to sample frame `expected`: the lag of the exact match
// nearest to it, within a second either way; INT_MAX when there is none.
int64_t LagOf(const std::vector<int16_t>& block, const std::vector<int16_t>& music, int64_t expected) {
  const int64_t frames = int64_t(block.size() / 2);
  for (int64_t distance = 0; distance <= 44100; ++distance) {
    for (int64_t lag : {-distance, distance}) {
      const int64_t at = expected + lag;
      if (at < 0 || 2 * (at + frames) > int64_t(music.size())) continue;
      if (std::equal(block.begin(), block.end(), music.begin() + 2 * at)) return lag;
    }
  }
  return INT_MAX;
}

TEST_F(MusicTest, FollowsTheClockBackAfterADropoutAndOnlyThen) {
  constexpr int64_t kFrame = 735;  // sample frames per picture frame at 60 fps
  struct Case {
    const char* name;
    std::function<int64_t(int k)> heard;  // frames heard during picture frame k
    int starts;                           // the start, and one more per re-seek
  };
  const Case cases[] = {
      {"steady", [](int) { return kFrame; }, 1},
      // Buffers come early and late: up to 36 ms ahead, never for long.
      {"jitter", [](int k) { return kFrame + (k % 8 < 4 ? 400 : -400); }, 1},
      // A 33 ms dropout is below the gap the music is moved for.
      {"short dropout", [](int k) { return k == 60 || k == 61 ? 0 : kFrame; }, 1},
      // 300 ms unheard: behind by as much until, a second later, the music is moved.
      {"dropout", [](int k) { return k >= 60 && k < 78 ? 0 : kFrame; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListeningOutput out;
    Music music(&out);
    ASSERT_TRUE(music.LoadStream(stream_->c_str()));
    ASSERT_TRUE(music.Play(0));
    for (int k = 0; k <= 180; ++k) {
      const double tick = k / 3.0;
      music.FollowClock(tick);
      out.Hear(size_t(c.heard(k)));
      if (out.last.empty()) continue;
      const int64_t lag = LagOf(out.last, Decoded(), k * kFrame);
      if (k == 100 && c.starts == 2) {
        EXPECT_LT(lag, -12000) << "before the music is moved";
      }
      // Within 50 ms of the clock a little over a second after the dropout began.
      if (k >= 60 + 60 + 10) {
        ASSERT_LE(std::abs(lag), Music::kResyncGapFrames) << "frame " << k;
      }
    }
    EXPECT_EQ(out.starts, c.starts);
  }
}

}  // namespace
}  // namespace vt
