/*
 * Runs the load commands of small scripts through a player on a recording device and checks what
 * was loaded, what was reported and how often progress was shown. The fixture writes input files
 * to a temporary folder, hands the script to the player and counts the Present calls in the device
 * log. A failed load shows up in one of two ways: the phase returns false, or the exit handler
 * throws ProcessEnded, so tests of failing commands have to expect the right one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "scene/Picture.h"
#include "scene/TextItem.h"
#include "tests/player/PlayerFixture.h"
#include "text/AtlasFont.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

class LoadPhaseTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("velturna-load-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    PlayerFixture::TearDown();
  }
  // Returns the full path for use in a script. Binary mode keeps CR LF as given, and the temporary
  // stream is closed at the end of its statement, so the bytes are written before a script reads
  // them.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // May also leave by ProcessEnded when a command ends the process instead of failing the phase.
  bool Load(const std::string& script) {
    player.UseScript(script);
    return player.RunLoadPhase();
  }
  int Presents() const {
    int n = 0;
    for (const auto& line : device.log) n += line == "Present";
    return n;
  }
  // Null when no text of that name is loaded; the cast keeps a null pointer null.
  TextItem* Text(const char* name) { return static_cast<TextItem*>(player.Texts().FindByName(name)); }

  fs::path dir_;
  std::string scriptText_;
};

// A file name runs to the line break, so the blank inside and the one at the end of the first name
// both belong to it. Commands match in either case and after leading tabs, but only as whole
// words.
TEST_F(LoadPhaseTest, ReadsCommandsAcrossBlankLinesCaseAndNamesWithBlanks) {
  std::string spaced = WriteFile("a file.txt ", "raw\r\nbytes");
  std::string plain = WriteFile("b.txt", "b");
  std::string script = "//00:00 comment\r\n\r\n   \r\n\tLOADTEXT\tfirst\t\t" + spaced + "\r\n" + "loadtextual second " +
                       plain + "\r\n" +  // a longer word is not a command
                       "playscene x 0 1.0\r\n" + "LoadText second " + plain + "\r\n";
  ASSERT_TRUE(Load(script));
  ASSERT_NE(Text("first"), nullptr);
  EXPECT_STREQ(Text("first")->text.data(), "raw\r\nbytes");  // raw, no line-ending translation
  ASSERT_NE(Text("second"), nullptr);
  EXPECT_EQ(player.Texts().count, 2);
  EXPECT_EQ(Presents(), 2);  // progress after each executed command only
}

TEST_F(LoadPhaseTest, EndOfTextRules) {
  std::string file = WriteFile("t.txt", "t");
  // A file command cut off by the end of the text is not run; the load phase still succeeds.
  EXPECT_TRUE(Load("loadpic cut " + file));
  // The file holds no image, so running the cut command would have failed the phase as well.
  EXPECT_EQ(player.Pictures().count, 0);
  EXPECT_EQ(Presents(), 0);
  // Other commands run first, then the phase ends without showing progress.
  EXPECT_TRUE(Load("loadtext last " + file));
  EXPECT_NE(Text("last"), nullptr);
  EXPECT_EQ(Presents(), 0);
  // No load commands: no progress, success.
  EXPECT_TRUE(Load("playscene a 0 1\r\nexit 100\r\n"));
  EXPECT_TRUE(Load(""));
  EXPECT_EQ(Presents(), 0);
}

// A host that shows only between calls gets one load command and its progress number per call,
// and a start-up that has ended stays as it ended.
TEST_F(LoadPhaseTest, StartUpStepByStep) {
  std::string a = WriteFile("a.txt", "a");
  std::string b = WriteFile("b.txt", "b");
  player.UseScript("loadtext a " + a + "\r\nloadtext b " + b + "\r\nplayscene x 0 1\r\n");
  EXPECT_EQ(player.StepStartUp(), StartUpProgress::Loading);
  EXPECT_NE(Text("a"), nullptr);
  EXPECT_EQ(Text("b"), nullptr);
  EXPECT_EQ(Presents(), 1);
  // The step that runs the last load command already answers Ready; the playscene line takes no
  // step of its own.
  EXPECT_EQ(player.StepStartUp(), StartUpProgress::Ready);
  EXPECT_NE(Text("b"), nullptr);
  EXPECT_EQ(Presents(), 2);
  EXPECT_EQ(player.StepStartUp(), StartUpProgress::Ready);
  EXPECT_EQ(Presents(), 2);
}

// The text file exists, so a missing text a proves that nothing after the failed picture was run,
// not even by the second call.
TEST_F(LoadPhaseTest, StartUpStepByStepStopsAtAFailedLoad) {
  std::string a = WriteFile("a.txt", "a");
  player.UseScript("loadpic p " + (dir_ / "missing.jpg").string() + "\r\nloadtext a " + a + "\r\nexit 5\r\n");
  EXPECT_EQ(player.StepStartUp(), StartUpProgress::Failed);
  EXPECT_EQ(player.StepStartUp(), StartUpProgress::Failed);
  EXPECT_EQ(Text("a"), nullptr);
  EXPECT_EQ(Presents(), 0);
}

TEST_F(LoadPhaseTest, ProgressNumberGrowsMovesAndFadesIn) {
  player.UseOutput(PlayerOutput{&device, 1024, 768, &batchA, &batchB});
  // Integer division: 768 / 40 gives a height of 19.
  AtlasFont font("Arial", 768 / 40, 1);
  ASSERT_EQ(font.BuildAtlas(&device), DeviceResult::Ok);
  ASSERT_EQ(font.CreateDeviceObjects(), DeviceResult::Ok);
  player.UseLoadingFont(&font);
  std::string file = WriteFile("t.txt", "t");
  device.ClearLog();
  ASSERT_TRUE(Load("loadtext a " + file + "\r\nloadtext b " + file + "\r\nloadtext c " + file + "\r\n"));
  // The player outlives this local font, so it must let go of it before the test ends.
  player.UseLoadingFont(nullptr);
  ASSERT_EQ(Presents(), 3);
  // The first glyph of each number: top-left corner at (width × progress × 0.5, height / 4) −
  // 0.5 px, white, alpha trunc(progress × 255).
  const double progress[] = {0.1, 0.19, 0.271};
  std::vector<const RecordedDraw*> textDraws;
  for (const auto& d : device.draws)
    if (d.vertexFormat == VertexFormat::FontVertex) textDraws.push_back(&d);
  ASSERT_EQ(textDraws.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    float topLeft[7];
    // A vertex takes 28 bytes, seven floats' worth, so the second one starts at byte 28. For
    // progress 0.1 its x is 1024 × 0.1 × 0.5 − 0.5 = 50.7.
    std::memcpy(topLeft, textDraws[i]->vertexBytes.data() + 28, sizeof topLeft);  // second vertex: (x, y)
    EXPECT_NEAR(topLeft[0], 1024 * progress[i] * 0.5 - 0.5, 1e-3);
    EXPECT_NEAR(topLeft[1], 192 - 0.5, 1e-3);
    uint32_t colour;
    std::memcpy(&colour, textDraws[i]->vertexBytes.data() + 28 + 16, 4);
    // The cast truncates: 0.19 × 255 = 48.45 gives alpha 48, so the colour is 0x30FFFFFF.
    EXPECT_EQ(colour, (uint32_t(progress[i] * 255) << 24) | 0xFFFFFFu);
  }
  // After the text the device is back on the vertex format of the batches.
  EXPECT_EQ(device.log[device.log.size() - 2], "SetVertexShader 452");
}

TEST_F(LoadPhaseTest, FailedPictureLoadFailsThePhase) {
  EXPECT_FALSE(Load("loadpic p " + (dir_ / "missing.jpg").string() + "\r\n"));
  // A file that exists does not help here: no picture called nothing was loaded before.
  EXPECT_FALSE(Load("loadalpha nothing " + WriteFile("m.txt", "m") + "\r\n"));
}

// Unlike a failed picture, these do not return false: the exit handler is called with code 1,
// which the fixture turns into an exception. FAIL is reached only if Load returns.
TEST_F(LoadPhaseTest, MissingTextOrFontEndsTheProcess) {
  const std::string scripts[] = {
      "loadtext t " + (dir_ / "missing.txt").string() + "\r\n",
      "loadkeymap k " + (dir_ / "missing.txt").string() + "\r\n",
      "setfont nokeys nopicture\r\n",
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script);
    try {
      Load(script);
      FAIL() << "the load phase went on";
    } catch (const ProcessEnded& ended) {
      EXPECT_EQ(ended.code, 1);
    }
  }
}

// Whichever loader fails, the problem is one line in the program's own form, naming the file.
TEST_F(LoadPhaseTest, EveryFailedLoadIsOneLineNamingTheFile) {
  struct Case {
    const char* command;
    const char* file;
    const char* contents;  // null: the file is missing
    // Only the start of the problem is compared, as the rest may be the system's or a decoder's
    // own wording. An empty entry checks just the program and file name.
    const char* problem;
  } cases[] = {
      {"loadscene s", "missing.lws", nullptr, "cannot open: "},
      {"loadscene s", "empty.lws", "", ""},
      {"loadkeys s", "missing.lws", nullptr, "cannot open: "},
      {"loadpic p", "missing.jpg", nullptr, "cannot load texture: cannot open: "},
      {"loadpic p", "text.jpg", "not an image", "cannot load texture: "},
      {"loadtext t", "missing.txt", nullptr, "cannot open: "},
      {"loadkeymap k", "missing.txt", nullptr, "cannot load key map: cannot open: "},
      {"loadkeymap k", "bad.txt", "w 64 h", "not a key map"},
      {"loadstream", "missing.mp3", nullptr, "cannot load music stream: "},
      {"loadmod", "bad.mod", "not a module", "cannot load music module: "},
  };
  for (const Case& c : cases) {
    const std::string file = c.contents ? WriteFile(c.file, c.contents) : (dir_ / c.file).string();
    SCOPED_TRACE(std::string(c.command) + " " + file);
    testing::internal::CaptureStderr();
    // Both kinds of failure are accepted, since this test is about the message.
    try {
      EXPECT_FALSE(Load(std::string(c.command) + " " + file + "\r\n"));
    } catch (const ProcessEnded& ended) {
      EXPECT_EQ(ended.code, 1);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(err.rfind("velturna: " + file + ": " + c.problem, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // A line that names no file says which command it was, and fails as a missing file does.
  const struct {
    const char* line;
    bool endsTheShow;
  } bare[] = {{"loadscene s", false}, {"loadpic p", false}, {"loadtext t", true}, {"loadstream", true}};
  for (const auto& c : bare) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    bool ended = false;
    try {
      // The second line is a valid load; it would create the text after if the phase went on past
      // the bare command.
      EXPECT_FALSE(Load(std::string(c.line) + "\r\nloadtext after " + WriteFile("a.txt", "a") + "\r\n"));
    } catch (const ProcessEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.endsTheShow);
    // Cuts the line at its first blank: loadscene s gives loadscene, while loadstream has no blank
    // and stays whole.
    const std::string command(c.line, std::strcspn(c.line, " "));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velturna: " + command + ": the line names no file\n");
  }
  EXPECT_EQ(Text("after"), nullptr);
}

// A picture's name ends at the first blank, so the words behind buffer change nothing. The second
// half makes the device refuse render-target textures, and the player then has to switch to
// copying.
TEST_F(LoadPhaseTest, RenderPicturesShareOneDepthSurfaceOrFallBackToCopies) {
  ASSERT_TRUE(Load("createpic buffer  rest is ignored\r\ncreatepic buffer2\r\n"));
  EXPECT_EQ(player.Pictures().count, 2);
  EXPECT_FALSE(player.CopiesRenderPictures());
  ASSERT_NE(player.RenderPictureDepth(), nullptr);
  // Counted by the start of the log line, because the arguments of the call follow the name.
  int depthSurfaces = 0;
  for (const auto& line : device.log) depthSurfaces += line.rfind("CreateDepthStencilSurface", 0) == 0;
  EXPECT_EQ(depthSurfaces, 1);
  auto* picture = AsPicture(player.Pictures().FindByName("buffer"));
  ASSERT_NE(picture, nullptr);
  SurfaceDesc desc;
  picture->texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.width, 512u);
  EXPECT_TRUE(desc.usage & Usage::RenderTarget);

  // The same player is used on, so the copying mode must come on even after earlier pictures got
  // real render targets.
  device.refuseRenderTargetTextures = true;
  ASSERT_TRUE(Load("createpic copied\r\n"));
  EXPECT_TRUE(player.CopiesRenderPictures());
  AsPicture(player.Pictures().FindByName("copied"))->texture->GetLevelDesc(0, desc);
  EXPECT_FALSE(desc.usage & Usage::RenderTarget);
}

}  // namespace
}  // namespace vt::test
