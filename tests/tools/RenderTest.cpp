// velturna-tool render: a small fixture script rendered to PNG frames and to videos, checked
// for frame count, size, where the picture changes, determinism, the music in lockstep, clean
// failure and Ctrl-C; the progress line as a log file gets it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/PngWriter.h"
#include "tests/tools/ToolRunner.h"
#include "tools/generate/Mp3Encoder.h"
#include "tools/render/ProgressBar.h"

namespace fs = std::filesystem;

namespace vt::test {
namespace {

// A full-screen grey backdrop from tick 0 to 100 and a small gradient picture over it that
// moves across the screen from tick 10 to 20; the show ends at tick 30.
constexpr const char* kLayerScript =
    "loadpic\tback\tback.png\r\n"
    "loadpic\tpic\tpic.png\r\n"
    "playscene\tnothing\t0\t1\t0\r\n"
    "showpic\tback\t0\t100\t0.5 0.5 1 1 1\r\n"
    "showpic\tpic\t10\t20\t0.3 0.5 0.4 0.4 1\t0.7 0.5 0.4 0.4 1\r\n"
    "exit\t30\r\n";

// The gradient picture over the whole screen and the grey one moving over it, so that most of the
// frame has colour and little is flat.
constexpr const char* kColourScript =
    "loadpic\tback\tback.png\r\n"
    "loadpic\tpic\tpic.png\r\n"
    "playscene\tnothing\t0\t1\t0\r\n"
    "showpic\tpic\t0\t100\t0.5 0.5 1 1 1\r\n"
    "showpic\tback\t10\t20\t0.3 0.5 0.4 0.4 1\t0.7 0.5 0.4 0.4 1\r\n"
    "exit\t30\r\n";

// The same layers with music from tick 0.
constexpr const char* kMusicScript =
    "loadpic\tback\tback.png\r\n"
    "loadpic\tpic\tpic.png\r\n"
    "loadstream\ttone.mp3\r\n"
    "playmusic\t0\r\n"
    "playscene\tnothing\t0\t1\t0\r\n"
    "showpic\tback\t0\t100\t0.5 0.5 1 1 1\r\n"
    "showpic\tpic\t10\t20\t0.3 0.5 0.4 0.4 1\t0.7 0.5 0.4 0.4 1\r\n"
    "exit\t60\r\n";

void WritePictures(const fs::path& dir) {
  std::vector<uint32_t> back(32 * 32, 0xFF808080u);
  ASSERT_TRUE(WriteArgbPng(back.data(), 32 * 4, 32, 32, false, (dir / "back.png").string()));
  std::vector<uint32_t> pic(32 * 32);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) pic[y * 32 + x] = 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | 0x40;
  ASSERT_TRUE(WriteArgbPng(pic.data(), 32 * 4, 32, 32, false, (dir / "pic.png").string()));
}

// Three seconds of a rising tone, so every sample position sounds different.
void WriteMusic(const fs::path& dir) {
  std::vector<int16_t> pcm(3 * 44100 * 2);
  for (size_t i = 0; i < pcm.size() / 2; ++i) {
    double t = double(i) / 44100;
    auto v = int16_t(std::lround(8000 * std::sin(2 * M_PI * (300 + 100 * t) * t)));
    pcm[2 * i] = v;
    pcm[2 * i + 1] = int16_t(-v / 2);
  }
  std::string error;
  ASSERT_TRUE(WriteMp3File((dir / "tone.mp3").string(), pcm.data(), pcm.size() / 2, &error)) << error;
}

std::string Frame(const fs::path& dir, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%06d.png", index);
  return ReadFile(dir / name);
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

int CountFiles(const fs::path& dir, const std::string& suffix) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    n += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  return n;
}

// The samples of a WAV file this tool wrote (44-byte header).
std::vector<int16_t> WavSamples(const fs::path& file) {
  std::string bytes = ReadFile(file);
  std::vector<int16_t> samples;
  if (bytes.size() < 44) return samples;
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tool.path.empty());
    WritePictures(tool.path);
    WriteFile(tool.path / "layers.txt", kLayerScript);
  }
  ToolScratch tool;
};

TEST_F(RenderTest, PngFramesFollowTheFixedClock) {
  // 20 frames per second: one tick per frame, ticks 5 to 24.
  ASSERT_EQ(tool.Run({"render", "--script", "layers.txt", "--size", "160x120", "--fps", "20", "--from", "5", "--to",
                      "25", "--out", "frames/"}),
            0)
      << tool.err;
  fs::path frames = tool.path / "frames";
  EXPECT_EQ(CountFiles(frames, ".png"), 20);
  EXPECT_EQ(CountFiles(frames, ".part"), 0);
  EXPECT_TRUE(fs::exists(frames / "audio.wav"));
  std::string first = Frame(frames, 0);
  ASSERT_GT(first.size(), 24u);
  EXPECT_EQ(BigEndian32(first, 16), 160u);
  EXPECT_EQ(BigEndian32(first, 20), 120u);

  // Before tick 10 only the backdrop shows; ticks 10 to 20 (both ends) the moving picture;
  // after it the backdrop alone again.
  EXPECT_EQ(Frame(frames, 4), first);              // tick 9
  EXPECT_NE(Frame(frames, 5), first);              // tick 10
  EXPECT_NE(Frame(frames, 10), Frame(frames, 5));  // tick 15: the picture has moved
  EXPECT_NE(Frame(frames, 15), first);             // tick 20
  EXPECT_EQ(Frame(frames, 16), first);             // tick 21
  EXPECT_EQ(Frame(frames, 19), first);             // tick 24

  // No music: one second of silence, sample-exact.
  std::vector<int16_t> silence = WavSamples(frames / "audio.wav");
  EXPECT_EQ(silence.size(), 44100u * 2);

  // The same range again gives the same frames, byte for byte.
  ASSERT_EQ(tool.Run({"render", "--script", "layers.txt", "--size", "160x120", "--fps", "20", "--from", "5", "--to",
                      "25", "--out", "again/"}),
            0);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(Frame(tool.path / "again", k), Frame(frames, k)) << "frame " << k;
}

TEST_F(RenderTest, DefaultRangeEndsAtTheExitTimeAndSixteenBitsWork) {
  ASSERT_EQ(tool.Run({"render", "--script", "layers.txt", "--size", "64x48", "--bpp", "16", "--fps", "10", "--out",
                      "frames/"}),
            0)
      << tool.err;
  // Ticks 0, 2, ..., 28: the exit at tick 30 is never drawn.
  EXPECT_EQ(CountFiles(tool.path / "frames", ".png"), 15);
  // A range past the exit time stops where the show ends.
  ASSERT_EQ(tool.Run({"render", "--script", "layers.txt", "--size", "64x48", "--fps", "10", "--from", "20", "--to",
                      "100", "--out", "late/"}),
            0)
      << tool.err;
  EXPECT_EQ(CountFiles(tool.path / "late", ".png"), 5);
  EXPECT_NE(tool.err.find("ended at tick 30"), std::string::npos) << tool.err;
}

TEST_F(RenderTest, MusicIsPulledInLockstepWithTheFrames) {
  WriteMusic(tool.path);
  WriteFile(tool.path / "music.txt", kMusicScript);
  // 48 frames per second: 918.75 sample frames per picture frame, so the counts alternate.
  ASSERT_EQ(
      tool.Run({"render", "--script", "music.txt", "--size", "32x32", "--fps", "48", "--to", "40", "--out", "whole/"}),
      0)
      << tool.err;
  ASSERT_EQ(tool.Run({"render", "--script", "music.txt", "--size", "32x32", "--fps", "48", "--from", "20", "--to", "40",
                      "--out", "half/"}),
            0)
      << tool.err;
  std::vector<int16_t> whole = WavSamples(tool.path / "whole" / "audio.wav");
  std::vector<int16_t> half = WavSamples(tool.path / "half" / "audio.wav");
  ASSERT_EQ(whole.size(), 2u * 88200);
  ASSERT_EQ(half.size(), 2u * 44100);
  // Starting a second in gives the second half of the whole render, to the sample.
  EXPECT_TRUE(std::equal(half.begin(), half.end(), whole.begin() + 88200));
  int loud = 0;
  for (int16_t s : half) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, 10000);
}

// ffprobe's value of `entry` for the stream of `type` in a video, counting frames.
std::string Probe(const fs::path& video, const std::string& type, const std::string& entry) {
  std::string command = "ffprobe -v error -count_frames -select_streams " + type + " -show_entries stream=" + entry +
                        " -of default=noprint_wrappers=1:nokey=1 " + Quote(video.string());
  std::string result;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) result += buffer;
    pclose(pipe);
  }
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

TEST_F(RenderTest, VideoHasEveryFrameAndTheMusic) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is missing";
  WriteMusic(tool.path);
  WriteFile(tool.path / "music.txt", kMusicScript);
  for (const char* name : {"show.mp4", "show.mkv"}) {
    ASSERT_EQ(
        tool.Run({"render", "--script", "music.txt", "--size", "160x120", "--fps", "30", "--to", "40", "--out", name}),
        0)
        << tool.err;
    fs::path video = tool.path / name;
    ASSERT_TRUE(fs::exists(video));
    EXPECT_EQ(Probe(video, "v", "nb_read_frames"), "60") << name;
    EXPECT_EQ(Probe(video, "v", "width,height"), "160\n120") << name;
    EXPECT_EQ(Probe(video, "a", "sample_rate"), "44100") << name;
    EXPECT_EQ(Probe(video, "a", "channels"), "2") << name;
    std::string duration = Probe(video, "a", "duration");
    if (duration != "N/A") {
      EXPECT_NEAR(std::stod(duration), 2.0, 0.03) << name;
    }
    std::string format = "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 ";
    FILE* pipe = popen((format + Quote(video.string())).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double seconds = 0;
    ASSERT_EQ(std::fscanf(pipe, "%lf", &seconds), 1);
    pclose(pipe);
    EXPECT_NEAR(seconds, 2.0, 0.05) << name;
  }
  EXPECT_EQ(CountFiles(tool.path, ".part"), 0);
}

// What a program writes to its standard output, as bytes.
std::string Output(const std::string& command) {
  std::string bytes;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
    pclose(pipe);
  }
  return bytes;
}

// The video decoded back to RGB as the file tells (its range and matrix; rounded to nearest, as
// ffmpeg's default fast conversion truncates), against the PNG frames of the same ticks: close on
// average and no colour shifted (a channel swapped, the wrong range or matrix), in 32 and 16 bits.
TEST_F(RenderTest, VideoFramesLookLikeThePngFrames) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing";
  WriteFile(tool.path / "colour.txt", kColourScript);
  for (const char* bpp : {"32", "16"}) {
    // Ticks 10 to 19, the grey picture moving over the gradient.
    const std::vector<std::string> range = {"--script", "colour.txt", "--size", "160x120", "--bpp", bpp,
                                            "--fps",    "20",         "--from", "10",      "--to",  "20"};
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), range.begin(), range.end());
    args.insert(args.end(), {"--out", "frames/"});
    ASSERT_EQ(tool.Run(args), 0) << tool.err;
    args.back() = "show.mp4";
    ASSERT_EQ(tool.Run(args), 0) << tool.err;
    const std::string rgb = " -sws_flags accurate_rnd+full_chroma_int -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    const std::string png =
        Output("ffmpeg -v error -i " + Quote((tool.path / "frames" / "frame%06d.png").string()) + rgb);
    const std::string video = Output("ffmpeg -v error -i " + Quote((tool.path / "show.mp4").string()) + rgb);
    ASSERT_EQ(png.size(), size_t(160 * 120 * 3 * 10)) << bpp;
    ASSERT_EQ(video.size(), png.size()) << bpp;
    double sum[3] = {0, 0, 0}, absolute = 0;
    for (size_t i = 0; i < png.size(); ++i) {
      const int d = int(uint8_t(video[i])) - int(uint8_t(png[i]));
      sum[i % 3] += d;
      absolute += std::abs(d);
    }
    const double pixels = double(png.size() / 3);
    EXPECT_LT(absolute / double(png.size()), 1.5) << bpp << "-bit";
    for (int c = 0; c < 3; ++c) EXPECT_LT(std::abs(sum[c] / pixels), 0.4) << bpp << "-bit, channel " << c;
  }
}

TEST_F(RenderTest, AFailingFfmpegLeavesNothingBehind) {
  const std::string real = HaveProgram("ffmpeg") ? Output("command -v ffmpeg") : "";
  // An ffmpeg found first on PATH that refuses everything, or only the sound (and hands the
  // video to the real one).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"everything", "#!/bin/sh\necho 'ffmpeg: refused' >&2\nexit 3\n"},
      {"the sound", "#!/bin/sh\ncase \"$*\" in *s16le*) echo 'ffmpeg: refused' >&2; exit 3;; esac\nexec " +
                        real.substr(0, real.find('\n')) + " \"$@\"\n"},
  };
  fs::create_directory(tool.path / "bin");
  for (const auto& [refused, script] : cases) {
    if (refused == "the sound" && real.empty()) continue;
    WriteFile(tool.path / "bin" / "ffmpeg", script);
    fs::permissions(tool.path / "bin" / "ffmpeg", fs::perms::owner_all);
    for (const char* name : {"show.mp4", "show.mkv"}) {
      int code = tool.Run({"render", "--script", "layers.txt", "--size", "64x48", "--fps", "10", "--out", name},
                          "PATH=" + Quote((tool.path / "bin").string()) + ":\"$PATH\"");
      EXPECT_NE(code, 0) << refused << " " << name;
      EXPECT_NE(tool.err.find("ffmpeg"), std::string::npos) << tool.err;
      EXPECT_FALSE(fs::exists(tool.path / name)) << refused;
      EXPECT_EQ(CountFiles(tool.path, ".part"), 0) << refused << " " << name;
    }
  }
}

// Ctrl-C in the middle of a video: a non-zero exit, the reason said, nothing under the final name
// and no temporary file left. The ffmpeg found first swallows the frames, so the render runs
// until it is interrupted.
TEST_F(RenderTest, CtrlCStopsWithNothingUnderTheFinalName) {
  fs::create_directory(tool.path / "bin");
  WriteFile(tool.path / "bin" / "ffmpeg", "#!/bin/sh\ncat >/dev/null\n");
  fs::permissions(tool.path / "bin" / "ffmpeg", fs::perms::owner_all);
  WriteFile(tool.path / "long.txt", "playscene\tnothing\t0\t1\t0\r\nexit\t10000000\r\n");
  // The interrupt goes once the render has said how many frames it will draw (its handler is in
  // place by then); a render that never says so is ended after a minute.
  const std::string script =
      "cd " + Quote(tool.path.string()) + " || exit 1; PATH=" + Quote((tool.path / "bin").string()) + ":\"$PATH\" " +
      Quote(kToolPath) +
      " render --script long.txt --size 32x32 --fps 60 --to 10000000 --out show.mp4 2>stderr.log & pid=$!; "
      "for i in $(seq 1200); do grep -q ' frames, ticks ' stderr.log && break; sleep 0.05; done; "
      "kill -INT $pid; wait $pid; echo $? >code";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  const std::string err = ReadFile(tool.path / "stderr.log");
  EXPECT_NE(std::stoi(ReadFile(tool.path / "code")), 0) << err;
  EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(tool.path / "show.mp4"));
  EXPECT_EQ(CountFiles(tool.path, ".part"), 0);
}

std::chrono::steady_clock::time_point g_now;
std::chrono::steady_clock::time_point FakeNow() { return g_now; }

// Into a file (not a terminal) the progress line is a new line now and then: the first at once,
// then one each ten seconds, and the last at the end; never a carriage return.
TEST(ProgressLine, InALogFileANewLineEveryTenSeconds) {
  using std::chrono::seconds;
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  g_now = std::chrono::steady_clock::time_point{} + seconds(1000);
  {
    tool::ProgressBar bar(100, log, FakeNow);
    g_now += seconds(1);
    bar.Update(10, 9.0);
    for (int i = 0; i < 49; ++i) {
      g_now += std::chrono::milliseconds(200);  // 9.8 s of frames: no line
      bar.Update(20, 19.0);
    }
    g_now += std::chrono::milliseconds(200);  // ten seconds after the first line
    bar.Update(50, 49.0);
    g_now += seconds(2);
    bar.Finish(100, 99.0);
  }
  std::rewind(log);
  std::string text;
  for (int c; (c = std::fgetc(log)) != EOF;) text += char(c);
  std::fclose(log);
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(lines[0].find("frame 10/100  tick 9.00  10.0 fps  0:00:09 left"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("frame 50/100  tick 49.00  4.5 fps  0:00:11 left"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("[##############################] frame 100/100  tick 99.00  7.7 fps  0:00:00 left"),
            std::string::npos)
      << lines[2];
}

TEST_F(RenderTest, BadRequestsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"render", "--script", "layers.txt", "--out", "x.avi"}, "--out wants"},
      {{"render", "--script", "layers.txt", "--size", "12", "--out", "f/"}, "--size"},
      {{"render", "--script", "layers.txt", "--bpp", "24", "--out", "f/"}, "--bpp"},
      {{"render", "--script", "layers.txt", "--from", "10", "--to", "5", "--out", "f/"}, "--to must"},
      {{"render", "--script", "missing.txt", "--out", "f/"}, "missing.txt"},
      {{"render", "--script", "layers.txt"}, "--out"},
      {{"render", "--script", "layers.txt", "--size", "65x48", "--out", "odd.mp4"}, "even"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(tool.Run(c.args), 0);
    EXPECT_NE(tool.err.find(c.message), std::string::npos) << tool.err;
  }
  EXPECT_FALSE(fs::exists(tool.path / "odd.mp4"));
}

}  // namespace
}  // namespace vt::test
