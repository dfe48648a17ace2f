/*
 * Writes a 44-byte header with zero sizes, appends samples while counting frames, then returns to
 * the start to rewrite the header with the real sizes. Close must therefore run for the sizes to
 * be right; the destructor only releases the file.
 */
#include "tools/render/WavWriter.h"

#include <cerrno>
#include <cstring>

namespace vt::tool {
namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void MakeHeader(uint8_t header[44], uint64_t frames) {
  uint64_t bytes = frames * 4;
  // The sizes are 32-bit, so data is capped where 36 + data still fits. One second, 44100 frames,
  // gives 176400 bytes and a RIFF size of 176436.
  uint32_t data = bytes > 0xFFFFFFFFull - 36 ? uint32_t(0xFFFFFFFFu - 36) : uint32_t(bytes);
  std::memcpy(header, "RIFF", 4);
  Put32(header + 4, 36 + data);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Put32(header + 16, 16);
  Put16(header + 20, 1);  // PCM
  Put16(header + 22, 2);
  Put32(header + 24, 44100);
  Put32(header + 28, 44100 * 4);
  Put16(header + 32, 4);
  Put16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  Put32(header + 40, data);
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::Fail(const char* what, std::string& error) {
  // Reads errno, so it must be called directly after the failing call.
  error = path_ + ": " + what + ": " + std::strerror(errno);
  return false;
}

bool WavWriter::Open(const std::string& path, std::string& error) {
  path_ = path;
  frames_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return Fail("cannot create", error);
  uint8_t header[44];
  MakeHeader(header, 0);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) return Fail("cannot write", error);
  return true;
}

bool WavWriter::Write(const int16_t* interleaved, size_t frames, std::string& error) {
  // The file is little-endian, as the samples are in memory here.
  if (frames && std::fwrite(interleaved, 4, frames, file_) != frames) return Fail("cannot write", error);
  frames_ += frames;
  return true;
}

bool WavWriter::Close(std::string& error) {
  // Closing an unopened or already closed writer succeeds.
  if (!file_) return true;
  uint8_t header[44];
  MakeHeader(header, frames_);
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header &&
            std::fflush(file_) == 0;
  if (!ok) Fail("cannot write", error);
  // The file is closed even after a failed header write, and the earlier error is kept.
  if (std::fclose(file_) != 0 && ok) ok = Fail("cannot write", error);
  file_ = nullptr;
  return ok;
}

}  // namespace vt::tool
