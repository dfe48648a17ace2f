// The show's music: one tracker module or one MPEG audio stream, loaded from a file and started
// at the position that matches the demo clock. After it starts it runs on its own, except that
// a sound output which can tell what was heard is followed: when the music heard and the clock
// stay apart (a sound-server dropout leaves the music behind for good), the music is moved to
// the clock's position.
//
// Positions are demo ticks of 1/20 s. A stream starts at sample frame position × 2,205 of its
// 44.1 kHz output (byte position × 8,820 of 16-bit stereo), exactly; a module always starts from
// its beginning. The sound goes to an AudioOutput: the device (silent, with one warning, when
// there is none), nowhere, or a caller that pulls it. The device skips what it could not play
// in time, so that the music is heard at that position when the clock is there.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/AudioOutput.h"
#include "audio/MusicSource.h"
#include "platform/DemoTicks.h"

namespace vt {

constexpr int64_t kFramesPerTick = kMusicRate / kTicksPerSecond;  // 2,205 sample frames per demo tick

class Music {
 public:
  // Null: DefaultAudioOutput(). The output must outlive this object.
  explicit Music(AudioOutput* output = nullptr);
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // Each load first frees whatever this object held, so a stream loaded after a module (a
  // music switch) is what plays next. False, with one line on stderr naming the file and the
  // problem, when the file is missing, empty, truncated or not music of that kind. Without a
  // sound device the file is still fully checked and the load succeeds.
  bool LoadModule(const char* file);
  bool LoadStream(const char* file);

  // Starts the loaded music: a module from its beginning whatever the position; a stream from
  // sample frame position × 2,205 (silence when that lies past its end; a negative position
  // starts at the beginning). Playing again restarts. False when nothing is loaded.
  bool Play(int32_t position);
  // Starts the loaded music at sample frame `frame`, a module too (a preview's seek); false when
  // nothing is loaded.
  bool PlayFromFrame(int64_t frame);
  // Stops the music where it is; the loaded music stays (a preview's pause).
  void Stop();

  // Keeps the playing music on the demo clock; called once a frame with the frame's tick. The
  // first call after the music starts notes the tick its first sample belongs to; later calls
  // compare the position the output says is heard with the one the clock gives, and move the
  // music to the clock's when they have been more than kResyncGapFrames apart for
  // kResyncAfterTicks. Nothing when the output cannot tell what was heard.
  void FollowClock(double now);
  // The clock's tick of the sample heard now; false before FollowClock has noted the start, or
  // when nothing plays or the output cannot tell.
  bool HeardTick(double& tick) const;

  static constexpr int64_t kResyncGapFrames = kMusicRate / 20;  // 50 ms: jitter stays below it
  static constexpr double kResyncAfterTicks = kTicksPerSecond;  // 1 s: a gap that lasts

  // Stops the music and releases the decoders.
  void Free();

  AudioOutput* output;                  // where the music is heard
  std::unique_ptr<MusicSource> module;  // the loaded module; null = none
  std::unique_ptr<MusicSource> stream;  // the loaded stream; null = none
  bool playing = false;                 // set by the timeline once it has started the music

 private:
  // The decoder the output holds, if any; the frame thread leaves it alone until taken back.
  MusicSource* attached_ = nullptr;
  // The sample the attached source started from, and the tick FollowClock noted it at.
  int64_t startFrame_ = 0;
  double startTick_ = 0.0;
  bool started_ = false;  // startTick_ is noted
  // Since which tick the music heard has been off the clock; none while it is on it.
  double apartSince_ = 0.0;
  bool apart_ = false;
};

}  // namespace vt
