// A decoder of one piece of music, producing 44.1 kHz stereo 16-bit sample frames on demand.
//
// The same source feeds the sound device (on its audio thread) and the offline renderer (which
// pulls exactly the samples of each picture frame), so both hear the same samples. A source is
// used by one thread at a time: whoever holds it through an AudioOutput, or its owner while no
// output holds it. Pull allocates nothing and never blocks on I/O: the whole file is read into
// memory when it is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

constexpr int kMusicRate = 44100;  // sample frames per second of every source's output

class MusicSource {
 public:
  virtual ~MusicSource() = default;

  // Moves to sample frame `frame` counted from the beginning of the music. A frame at or past
  // the end leaves the source at its end: it pulls silence from then on.
  virtual void Seek(int64_t frame) = 0;

  // Writes exactly `frames` stereo frames (left, right, ...) to `interleaved`, and returns how
  // many of them are music; the rest, once the music has ended, are silence.
  virtual size_t Pull(int16_t* interleaved, size_t frames) = 0;

  // The music's length in sample frames, as far as the decoder knows it.
  virtual int64_t LengthFrames() const = 0;
};

// A tracker module (anything libopenmpt reads), played once from its first order.
// Null on failure, with `problem` saying what is wrong with the file.
std::unique_ptr<MusicSource> OpenModuleSource(const std::string& file, std::string& problem);

// An MPEG audio stream (anything libmpg123 decodes), decoded gaplessly (LAME's Info tag is
// honoured) and converted to 44.1 kHz stereo. Null on failure, with `problem` set.
std::unique_ptr<MusicSource> OpenStreamSource(const std::string& file, std::string& problem);

// Reads a whole music file, named as the show names files (`\` separators, any letter case);
// false with `problem` set when it is missing, unreadable or empty.
bool ReadMusicFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& problem);

}  // namespace vt
