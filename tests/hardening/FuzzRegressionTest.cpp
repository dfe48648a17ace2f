// Every input a fuzzer once failed on (a crash, a sanitizer report, a hang), replayed through the
// same entry point as its fuzz target. Inputs live in tests/fixtures/fuzz/TARGET/, one file
// each; a new finding is fixed in the owning code and its input added there. They run in
// tests/fixtures/fuzz/workdir/, whose data/ holds the object files scene inputs name (small
// objects of our own generated data, under the names the fuzzer's seeds used).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "script/TimelineLimits.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

using Entry = void (*)(const uint8_t*, size_t);

struct Target {
  const char* folder;
  Entry entry;
};

const Target kTargets[] = {
    {"timeline", fuzz::Timeline},   {"keymap", fuzz::KeyMapText}, {"image", fuzz::ImageFile},
    {"loadphase", fuzz::LoadPhase}, {"object", fuzz::ObjectFile}, {"surfaceflags", fuzz::SurfaceFlags},
    {"scene", fuzz::SceneFile},
};

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzRegressions, EveryKeptInputRunsCleanly) {
  const fs::path previous = fs::current_path();
  fs::current_path(fs::path(VELTURNA_SOURCE_DIR) / "tests/fixtures/fuzz/workdir");
  int replayed = 0;
  for (const Target& target : kTargets) {
    const fs::path folder = fs::path(VELTURNA_SOURCE_DIR) / "tests/fixtures/fuzz" / target.folder;
    if (!fs::is_directory(folder)) continue;
    for (const auto& file : fs::directory_iterator(folder)) {
      SCOPED_TRACE(file.path().string());
      const std::vector<uint8_t> bytes = ReadBytes(file.path());
      testing::internal::CaptureStderr();  // the readers' complaints about the input
      target.entry(bytes.data(), bytes.size());
      testing::internal::GetCapturedStderr();
      ++replayed;
    }
  }
  fs::current_path(previous);
  std::remove(fuzz::ScratchPath(".img").c_str());
  std::remove(fuzz::ScratchPath(".lwo").c_str());
  std::remove(fuzz::ScratchPath(".lws").c_str());
  EXPECT_GT(replayed, 0);
}

// The inputs that once hung now end early, with what the limits allow.
TEST(FuzzRegressions, HugeRepeatInputStaysWithinTheTimelineBudget) {
  const std::vector<uint8_t> bytes =
      ReadBytes(fs::path(VELTURNA_SOURCE_DIR) / "tests/fixtures/fuzz/timeline/repeat-passes-timeout");
  const std::string text(bytes.begin(), bytes.end());
  Timeline timeline;
  testing::internal::CaptureStderr();
  ParseTimeline(text.c_str(), timeline);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_LE(timeline.ownedEvents.size(), size_t(kMaxTimelineRecords));
  EXPECT_NE(errors.find("velturna: script:"), std::string::npos);
}

// Image inputs the decoder once spent minutes or gigabytes on, refused with their reason: a
// truncated JPEG claiming a huge size, and a 111-byte PNG whose text chunk claims 1.8 GB (libpng
// would allocate and clear that much before finding the file too short).
TEST(FuzzRegressions, ImagesThatClaimMoreThanTheyHoldAreRefused) {
  const struct {
    const char* file;
    const char* reason;  // a part of it
  } cases[] = {
      {"truncated-huge-jpeg-timeout", "JPEG"},
      {"text-chunk-claims-1.8gb", "bad PNG data: a chunk runs past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = ReadBytes(fs::path(VELTURNA_SOURCE_DIR) / "tests/fixtures/fuzz/image" / c.file);
    ASSERT_FALSE(bytes.empty());
    Image image;
    std::string reason;
    EXPECT_FALSE(DecodeImage(bytes, image, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// The key count of a motion block may be any finite number; one far beyond an integer is
// reported, not converted.
TEST(FuzzRegressions, HugeKeyCountIsReportedAsMoreThanTheFileHolds) {
  const fs::path previous = fs::current_path();
  fs::current_path(fs::path(VELTURNA_SOURCE_DIR) / "tests/fixtures/fuzz/workdir");
  Scene scene;
  std::string reason;
  EXPECT_FALSE(scene.LoadKeyScene("../scene/huge-key-count", reason));
  fs::current_path(previous);
  EXPECT_NE(reason.find("key count 1e+308"), std::string::npos) << reason;
}

}  // namespace
}  // namespace vt::test
