// The generated data set shared by the data tests: made once per generator build.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace datagen {

const std::string kTool = std::string(VELTURNA_BINARY_DIR) + "/velturna-tool";
constexpr double kShortMusic = 3.0;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline fs::path TempDir(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("velturna-") + tag + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  char* made = mkdtemp(buf.data());
  EXPECT_NE(made, nullptr);
  return made ? fs::path(made) : fs::path();
}

inline int Generate(const fs::path& dir, const std::string& extra) {
  std::string cmd = "'" + kTool + "' generate '" + dir.string() + "' " + extra + " 2>/dev/null";
  return std::system(cmd.c_str());
}

// The name a "data\..." reference resolves to in the output folder.
inline fs::path DataFile(const fs::path& dir, std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.rfind("data/", 0) == 0) name = name.substr(5);
  return dir / name;
}

class GeneratedData : public ::testing::Test {
 protected:
  // CTest runs every test in its own process: the data set is made once per generator
  // build into the build folder and shared, under a lock in case tests run in parallel.
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::path(VELTURNA_BINARY_DIR) / "datagen-test" / "data");
    fs::path stamp = *dir_ / ".complete";
    int lock = open((std::string(VELTURNA_BINARY_DIR) + "/datagen-test.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    std::error_code ec;
    if (fs::exists(stamp) && fs::last_write_time(stamp, ec) >= fs::last_write_time(kTool, ec)) {
      status_ = 0;
    } else {
      fs::remove_all(*dir_, ec);
      fs::create_directories(*dir_, ec);
      status_ = Generate(*dir_, "--music-seconds " + std::to_string(kShortMusic));
      if (status_ == 0) std::ofstream(stamp) << "ok\n";
    }
    if (lock >= 0) close(lock);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override { ASSERT_EQ(status_, 0) << "the generator failed"; }
  static const fs::path& Dir() { return *dir_; }

 private:
  static inline fs::path* dir_ = nullptr;
  static inline int status_ = -1;
};

}  // namespace datagen
