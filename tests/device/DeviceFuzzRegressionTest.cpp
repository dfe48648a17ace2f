// Every input the device fuzz target once failed on, played again on both paths (which must
// agree): tests/fixtures/fuzz/device/, one file each, named after what it found. Also seeds of
// our own (fuzz/seeds/device/), so that the comparison itself is seen to run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/DeviceCalls.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

TEST(DeviceFuzzRegressions, BothPathsAgreeOnEveryKeptInput) {
  int replayed = 0;
  for (const char* folder : {"tests/fixtures/fuzz/device", "fuzz/seeds/device"}) {
    const fs::path path = fs::path(VELTURNA_SOURCE_DIR) / folder;
    if (!fs::is_directory(path)) continue;
    for (const auto& file : fs::directory_iterator(path)) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(fuzz::CompareDevicePaths(bytes.data(), bytes.size()), "") << file.path().filename();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace vt::test
