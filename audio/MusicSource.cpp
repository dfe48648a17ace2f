// Reading a music file whole, with a plain reason when that is not possible.
#include "audio/MusicSource.h"

#include "platform/FileOpen.h"

namespace vt {

bool ReadMusicFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& problem) {
  // The show names its files Windows-style (`\`, any letter case); the file layer finds them.
  if (!ReadWholeFile(file.c_str(), bytes, problem)) return false;
  if (bytes.empty()) {
    problem = "the file is empty";
    return false;
  }
  return true;
}

}  // namespace vt
