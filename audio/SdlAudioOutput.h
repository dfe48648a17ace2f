// Music through the sound device: SDL2 audio at 44.1 kHz stereo 16-bit, decoded on SDL's audio
// thread. When there is no device (opening fails, or only SDL's dummy driver is there) the
// output says so once on stderr and the music plays silently.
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

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;  // SDL audio device id; 0 = none
  bool tried_ = false;   // the device is opened (or found missing) once per process
  bool sdlAudioStarted_ = false;
  MusicSource* source_ = nullptr;  // read on the audio thread; written only under its lock
};

}  // namespace vt
