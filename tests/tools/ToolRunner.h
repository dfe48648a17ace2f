// Runs velturna-tool as a program from the tests, in a scratch folder of its own, and reads
// back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt::test {

inline const std::string kToolPath = std::string(VELTURNA_BINARY_DIR) + "/velturna-tool";

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A folder of its own under the system's temporary folder, removed afterwards; the tool runs
// with it as its working directory.
class ToolScratch {
 public:
  ToolScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velturna-tool-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path = buffer.data();
  }
  ~ToolScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  // Runs the tool with `args` (each quoted); stdout and stderr are kept. `environment` is put
  // before the command ("NAME=value ..."). Returns the exit code.
  int Run(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = "cd ";
    command.append(Quote(path.string())).append(" && ").append(environment).append(" ").append(Quote(kToolPath));
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    command.append(" >").append(Quote((path / "stdout.log").string()));
    command.append(" 2>").append(Quote((path / "stderr.log").string()));
    int status = std::system(command.c_str());
    out = ReadFile(path / "stdout.log");
    err = ReadFile(path / "stderr.log");
    std::filesystem::remove(path / "stdout.log");
    std::filesystem::remove(path / "stderr.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path path;
  std::string out, err;
};

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace vt::test
