// A 44.1 kHz 16-bit stereo WAV file written as the samples come; the header's sizes are filled
// in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vt::tool {

class WavWriter {
 public:
  ~WavWriter();
  // False with `error` (naming the file and the reason) on failure.
  bool Open(const std::string& path, std::string& error);
  bool Write(const int16_t* interleaved, size_t frames, std::string& error);
  bool Close(std::string& error);

 private:
  bool Fail(const char* what, std::string& error);
  std::FILE* file_ = nullptr;
  std::string path_;
  uint64_t frames_ = 0;
};

}  // namespace vt::tool
