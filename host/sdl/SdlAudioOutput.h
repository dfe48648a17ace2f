// Music through the sound device: SDL2 audio at 44.1 kHz stereo 16-bit, decoded on SDL's audio
// thread. When there is no device (opening fails, or only SDL's dummy driver is there) the
// output says so once on stderr and the music plays silently.
//
// Music handed over is heard where the clock is: the first buffer filled with it skips the
// frames of the time since the hand-over (the device asks for a buffer only every 46 ms) and of
// the buffer the device plays before this one, so the sample heard at any moment is the one the
// clock reads then, not one 35 to 90 ms behind it. A music's first frames are therefore not
// heard when it starts.
//
// What is heard is told by the same rule: the first frame of a buffer filled at time t is heard
// one buffer after t. A buffer filled late (the sound server was not fed in time) shows as music
// heard behind the time since the hand-over.
#pragma once

#include <cstdint>

#include "audio/AudioOutput.h"

namespace vt {

class SdlAudioOutput final : public AudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool Open() override;
  void Attach(MusicSource* source) override;
  int64_t FramesHeard() const override;
  // Closes the device; the output stays silent from then on.
  void Close();

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;        // SDL audio device id; 0 = none
  uint32_t bufferFrames_ = 0;  // frames per buffer the device asks for
  bool tried_ = false;         // the device is opened (or found missing) once per process
  bool sdlAudioStarted_ = false;
  // Read on the audio thread; written only under its lock.
  MusicSource* source_ = nullptr;
  uint64_t handedOverAt_ = 0;  // SDL_GetPerformanceCounter() when source_ came; 0 = caught up
  uint64_t attachedAt_ = 0;    // the same, kept
  uint64_t filledAt_ = 0;      // when the last buffer was filled; 0 = none since the hand-over
  int64_t taken_ = 0;          // frames of source_ taken since the hand-over, skipped ones too
  int64_t bufferStart_ = 0;    // taken_ before the last buffer
};

}  // namespace vt
