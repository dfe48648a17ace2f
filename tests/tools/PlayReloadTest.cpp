// The preview's reload: a changed script takes effect, a broken file keeps the last show and
// says which file and why (a reload whose seek fails too), a file deleted and written back is
// picked up, and one saved while the reload ran is loaded again. A music switch whose file is
// missing says so once and the show plays on. The preview
// draws into an offscreen presenter here, with each device (the GL one on a context without a
// display); keys and the window are tried under Xvfb (tests/xvfb/play_keys.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TestMusic.h"
#include "device/OffscreenPresenter.h"
#include "device/PngWriter.h"
#include "platform/FileOpen.h"
#include "tests/device/DeviceFixture.h"
#include "tests/tools/ToolRunner.h"
#include "tools/play/PreviewShow.h"

namespace fs = std::filesystem;

namespace vt::test {
namespace {

std::string Script(const char* pose, const std::string& more = "") {
  return std::string("loadpic\tp\tp.png\r\nplayscene\tnone\t0\t1\t0\r\nshowpic\tp\t0\t500\t") + pose + "\r\n" + more +
         "exit\t600\r\n";
}

// Music from tick 0 that switches at tick 20 to a file that is not there.
const std::string kMissingSwitch = "loadstream\tm.mp3\r\nplaymusic\t0\r\nswitchmusic\t20\tgone.mp3\r\n";

void WritePicture(const fs::path& file, uint32_t colour) {
  std::vector<uint32_t> pixels(16 * 16, colour);
  ASSERT_TRUE(WriteArgbPng(pixels.data(), 16 * 4, 16, 16, false, file.string()));
}

// Moves a file's modification time on, so the change is seen whatever the clock's grain.
void Touch(const fs::path& file, int seconds) {
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

class PlayReloadTest : public ::testing::TestWithParam<DeviceKind> {
 protected:
  void SetUp() override {
    std::string reason;
    if (GetParam() == DeviceKind::Gl && !GlDeviceAvailable(reason))
      GTEST_SKIP() << "no OpenGL context can be made here (" << reason << ")";
    ASSERT_FALSE(scratch.path.empty());
    previousDirectory = fs::current_path();
    // A few seconds of music, made once for every test process that asks.
    fs::copy_file(CachedMp3(TimeCodedPcm(3 * 44100)), scratch.path / "m.mp3");
    fs::current_path(scratch.path);
    WritePicture("p.png", 0xFF3060A0u);
    WriteFile("s.txt", Script("0.5 0.5 1 1 1"));
    presenter.clientWidth = 64;
    presenter.clientHeight = 48;
    presenter.desktopMode = DisplayMode{64, 48, 60, Format::X8R8G8B8};
  }
  void TearDown() override {
    if (!previousDirectory.empty()) fs::current_path(previousDirectory);
  }

  std::vector<uint8_t> Frame(tool::PreviewShow& show) {
    show.Draw(10, {});
    return presenter.frame;
  }

  ToolScratch scratch;
  fs::path previousDirectory;
  OffscreenPresenter presenter;
};

TEST_P(PlayReloadTest, ChangesTakeEffectAndBrokenFilesKeepTheLastShow) {
  tool::PreviewShow show("s.txt");
  std::string error, which;
  ASSERT_TRUE(show.OpenDevice(presenter, DisplaySettings{true, 64, 48, 32}, GetParam(), error)) << error;
  ASSERT_TRUE(show.Load(10, false, error)) << error;
  std::vector<uint8_t> whole = Frame(show);
  EXPECT_FALSE(show.FilesChanged(which));

  // A changed script: the picture now covers the left half only.
  WriteFile("s.txt", Script("0.25 0.5 0.5 1 1"));
  Touch("s.txt", 1);
  ASSERT_TRUE(show.FilesChanged(which));
  EXPECT_NE(which.find("s.txt"), std::string::npos) << which;
  ASSERT_TRUE(show.Load(10, false, error)) << error;
  std::vector<uint8_t> half = Frame(show);
  EXPECT_NE(half, whole);

  // A broken picture: the reload fails naming the file, the last show keeps playing.
  WriteFile("p.png", "not a picture");
  Touch("p.png", 2);
  ASSERT_TRUE(show.FilesChanged(which));
  EXPECT_NE(which.find("p.png"), std::string::npos) << which;
  EXPECT_FALSE(show.Load(10, false, error));
  EXPECT_NE(error.find("p.png"), std::string::npos) << error;
  EXPECT_EQ(Frame(show), half);

  // Deleted: seen as a change, and the reload fails; written back (another colour): picked up.
  fs::remove("p.png");
  ASSERT_TRUE(show.FilesChanged(which));
  EXPECT_FALSE(show.Load(10, false, error));
  EXPECT_NE(error.find("p.png"), std::string::npos) << error;
  EXPECT_FALSE(show.FilesChanged(which));
  WritePicture("p.png", 0xFFA06030u);
  ASSERT_TRUE(show.FilesChanged(which));
  ASSERT_TRUE(show.Load(10, false, error)) << error;
  std::vector<uint8_t> recoloured = Frame(show);
  EXPECT_NE(recoloured, half);
  EXPECT_NE(recoloured, whole);
}

TEST_P(PlayReloadTest, AReloadWhoseSeekFailsKeepsTheLastShow) {
  tool::PreviewShow show("s.txt");
  std::string error, which;
  ASSERT_TRUE(show.OpenDevice(presenter, DisplaySettings{true, 64, 48, 32}, GetParam(), error)) << error;
  ASSERT_TRUE(show.Load(10, false, error)) << error;
  std::vector<uint8_t> whole = Frame(show);

  // The new script loads, but at tick 30 its music has switched to a file that is not there.
  WriteFile("s.txt", Script("0.25 0.5 0.5 1 1", kMissingSwitch));
  Touch("s.txt", 1);
  EXPECT_FALSE(show.Load(30, false, error));
  EXPECT_NE(error.find("gone.mp3"), std::string::npos) << error;
  EXPECT_EQ(show.Player().Events().switchMusicEvents.count, 0);
  EXPECT_EQ(Frame(show), whole);
}

// What the test does while the preview loads: saves the script again when the load reads the
// picture, after it has read the script.
void SaveScriptWhenThePictureIsRead(const std::string& path) {
  if (path.ends_with("p.png")) {
    WriteFile("s.txt", Script("0.25 0.5 0.5 1 1"));
    Touch("s.txt", 5);
  }
}

TEST_P(PlayReloadTest, AFileSavedDuringTheLoadIsLoadedAgain) {
  tool::PreviewShow show("s.txt");
  std::string error, which;
  ASSERT_TRUE(show.OpenDevice(presenter, DisplaySettings{true, 64, 48, 32}, GetParam(), error)) << error;
  FileReadListener previous = SetFileReadListener(SaveScriptWhenThePictureIsRead);
  const bool loaded = show.Load(10, false, error);
  SetFileReadListener(previous);
  ASSERT_TRUE(loaded) << error;
  std::vector<uint8_t> old = Frame(show);

  ASSERT_TRUE(show.FilesChanged(which));
  EXPECT_NE(which.find("s.txt"), std::string::npos) << which;
  ASSERT_TRUE(show.Load(10, false, error)) << error;
  EXPECT_NE(Frame(show), old);
  EXPECT_FALSE(show.FilesChanged(which)) << which;
}

TEST_P(PlayReloadTest, AMissingMusicSwitchIsToldOnceAndThePlayGoesOn) {
  WriteFile("s.txt", Script("0.5 0.5 1 1 1", kMissingSwitch));
  tool::PreviewShow show("s.txt");
  std::string error, line;
  ASSERT_TRUE(show.OpenDevice(presenter, DisplaySettings{true, 64, 48, 32}, GetParam(), error)) << error;
  ASSERT_TRUE(show.Load(10, true, error)) << error;
  const std::vector<std::string> overlay{"tick"};
  show.Draw(15, overlay);
  const std::vector<uint8_t> before = presenter.frame;

  testing::internal::CaptureStderr();
  std::vector<std::vector<uint8_t>> frames;
  for (double tick : {25.0, 26.0, 27.0}) {
    show.Draw(tick, overlay);
    frames.push_back(presenter.frame);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("gone.mp3"), std::string::npos) << err;
  ASSERT_TRUE(show.TakeProblem(line));
  EXPECT_NE(line.find("gone.mp3"), std::string::npos) << line;
  EXPECT_FALSE(show.TakeProblem(line));
  // Each frame drawn whole, the failing one too: the same still picture and overlay as before.
  for (const std::vector<uint8_t>& frame : frames) EXPECT_EQ(frame, before);
}

TEST_P(PlayReloadTest, AScriptThatCannotBeReadFailsTheFirstLoad) {
  tool::PreviewShow show("missing.txt");
  std::string error;
  ASSERT_TRUE(show.OpenDevice(presenter, DisplaySettings{true, 64, 48, 32}, GetParam(), error)) << error;
  EXPECT_FALSE(show.Load(0, false, error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
  EXPECT_FALSE(show.Loaded());
}

INSTANTIATE_TEST_SUITE_P(Devices, PlayReloadTest, ::testing::Values(DeviceKind::Software, DeviceKind::Gl),
                         DeviceParamName);

}  // namespace
}  // namespace vt::test
