// A scratch folder for files a test writes, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace vt::test {

class ScratchDir {
 public:
  // Under the working directory when `relative`, else under the system's temporary folder.
  explicit ScratchDir(bool relative = false) {
    static int serial = 0;
    const std::string name = "velturna-scene-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    path_ = relative ? std::filesystem::path(name) : std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace vt::test
