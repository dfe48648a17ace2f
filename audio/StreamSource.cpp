// MPEG audio streams through libmpg123, decoded from memory.
//
// Sample-exact positions need two things: gapless decoding, which trims the encoder delay and
// padding recorded in LAME's Info tag, and a full frame scan at load, which gives the exact
// length and a frame index so that a seek lands on the sample asked for. Output is fixed to
// 44.1 kHz stereo S16; libmpg123 converts other rates and mono itself.
#include <mpg123.h>

#include <sys/types.h>
#include <algorithm>
#include <cstring>

#include "audio/MusicSource.h"

namespace vt {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What a Xing/Info tag in the first frame declares; zero where the tag gives nothing.
struct InfoTag {
  uint32_t frames = 0;  // MPEG frames after the tag frame
  uint32_t bytes = 0;   // bytes of the stream, tag frame included
};

// Finds a Xing or Info tag in the first frame of a Layer III stream (after an ID3v2 tag).
InfoTag ReadInfoTag(const std::vector<uint8_t>& data) {
  InfoTag tag;
  size_t at = 0;
  if (data.size() >= 10 && std::memcmp(data.data(), "ID3", 3) == 0) {
    const uint8_t* s = data.data() + 6;  // four 7-bit bytes
    at = 10 + (size_t(s[0] & 0x7F) << 21 | size_t(s[1] & 0x7F) << 14 | size_t(s[2] & 0x7F) << 7 | size_t(s[3] & 0x7F));
    if (data[5] & 0x10) at += 10;  // footer
  }
  if (at + 4 > data.size()) return tag;
  const uint8_t* h = data.data() + at;
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return tag;
  const int version = (h[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (h[1] >> 1) & 3;    // 1: Layer III
  if (version == 1 || layer != 1) return tag;
  const bool mono = ((h[3] >> 6) & 3) == 3;
  size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  size_t p = at + 4 + sideInfo + ((h[1] & 1) ? 0 : 2);  // two CRC bytes when protected
  if (p + 16 > data.size()) return tag;
  if (std::memcmp(&data[p], "Xing", 4) != 0 && std::memcmp(&data[p], "Info", 4) != 0) return tag;
  const uint32_t flags = BigEndian32(&data[p + 4]);
  p += 8;
  if (flags & 1) {
    tag.frames = BigEndian32(&data[p]);
    p += 4;
  }
  if ((flags & 2) && p + 4 <= data.size()) tag.bytes = BigEndian32(&data[p]);
  return tag;
}

// libmpg123 reads through these from the bytes held by the source.
struct MemoryReader {
  const std::vector<uint8_t>* data = nullptr;
  size_t pos = 0;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  auto* r = static_cast<MemoryReader*>(handle);
  const size_t n = std::min(count, r->data->size() - r->pos);
  std::memcpy(buffer, r->data->data() + r->pos, n);
  r->pos += n;
  return mpg123_ssize_t(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(handle);
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(r->pos) : off_t(r->data->size());
  const off_t target = base + offset;
  if (target < 0 || target > off_t(r->data->size())) return -1;
  r->pos = size_t(target);
  return target;
}

class StreamSource final : public MusicSource {
 public:
  ~StreamSource() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool Open(const std::string& file, std::string& problem) {
    if (!ReadMusicFile(file, data_, problem)) return false;
    reader_.data = &data_;
    // The Info tag states the stream's size: a shorter file lost its end.
    const InfoTag tag = ReadInfoTag(data_);
    if (tag.bytes != 0 && data_.size() < tag.bytes)
      return Fail(
          problem,
          "the stream is truncated (" + std::to_string(data_.size()) + " of " + std::to_string(tag.bytes) + " bytes)",
          MPG123_OK);

    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) return Fail(problem, "the MPEG decoder could not be created", err);
    // Quiet: the decoder must not print; problems come back as codes and become our line.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, kMusicRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
      return Fail(problem, "the MPEG decoder cannot produce 44.1 kHz stereo", mpg123_errcode(handle_));
    // A file without a single MPEG frame fails here; the decoder's own reason (often a
    // failed read or seek past the end of a tiny file) would only mislead.
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_replace_reader_handle(handle_, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, &reader_) != MPG123_OK ||
        mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK)
      return Fail(problem, "not an MPEG audio stream", MPG123_OK);
    if (rate != kMusicRate || channels != 2 || encoding != MPG123_ENC_SIGNED_16)
      return Fail(problem, "the MPEG decoder cannot produce 44.1 kHz stereo", MPG123_OK);

    // Every frame header is read once now: exact length, and an index for exact seeks.
    if (mpg123_scan(handle_) != MPG123_OK)
      return Fail(problem, "the stream cannot be scanned", mpg123_errcode(handle_));
    length_ = mpg123_length(handle_);
    if (length_ <= 0) return Fail(problem, "the stream holds no audio", MPG123_OK);

    const off_t frames = mpg123_framelength(handle_);
    // One frame of slack: some encoders count the tag frame itself, LAME does not.
    if (tag.frames != 0 && frames >= 0 && frames + 1 < off_t(tag.frames))
      return Fail(problem,
                  "the stream is damaged: " + std::to_string(frames) + " of its " + std::to_string(tag.frames) +
                      " frames are readable",
                  MPG123_OK);

    // The first samples must come out, or the file is not something we can play.
    int16_t probe[2 * 1152];
    size_t done = 0;
    const int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(probe), sizeof probe, &done);
    if ((r != MPG123_OK && r != MPG123_DONE && r != MPG123_NEW_FORMAT) || done == 0)
      return Fail(problem, "the stream does not decode", r == MPG123_ERR ? mpg123_errcode(handle_) : r);
    Seek(0);
    return true;
  }

  void Seek(int64_t frame) override {
    frame = std::max<int64_t>(frame, 0);
    if (frame >= length_) {
      ended_ = true;
      return;
    }
    ended_ = mpg123_seek(handle_, off_t(frame), SEEK_SET) < 0;
  }

  size_t Pull(int16_t* interleaved, size_t frames) override {
    size_t got = 0;  // frames of music written
    int idle = 0;    // reads in a row that gave nothing
    while (!ended_ && got < frames) {
      size_t bytes = 0;
      const int r =
          mpg123_read(handle_, reinterpret_cast<unsigned char*>(interleaved + 2 * got), (frames - got) * 4, &bytes);
      got += bytes / 4;
      idle = bytes != 0 ? 0 : idle + 1;
      // A damaged frame is skipped by the decoder itself; anything it cannot go on from
      // ends the music rather than the show (and this loop runs on the audio thread).
      if ((r != MPG123_OK && r != MPG123_NEW_FORMAT) || idle > 4) ended_ = true;
    }
    std::fill(interleaved + 2 * got, interleaved + 2 * frames, int16_t(0));
    return got;
  }

  int64_t LengthFrames() const override { return length_; }

 private:
  static bool Fail(std::string& problem, const std::string& what, int code) {
    problem = what;
    if (code != MPG123_OK && code != MPG123_ERR) problem += std::string(" (") + mpg123_plain_strerror(code) + ")";
    return false;
  }

  std::vector<uint8_t> data_;
  MemoryReader reader_;
  mpg123_handle* handle_ = nullptr;
  int64_t length_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<MusicSource> OpenStreamSource(const std::string& file, std::string& problem) {
  auto source = std::make_unique<StreamSource>();
  if (!source->Open(file, problem)) return nullptr;
  return source;
}

}  // namespace vt
