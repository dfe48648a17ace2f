// Where music goes once it plays: the sound device (the host's), nowhere, or a caller that pulls it.
//
// `Music` hands its decoder (a MusicSource) to an output to play and takes it back before it
// touches the decoder again (to seek, reload or free it). While an output holds a source, only
// the output's thread uses it; Attach returns only when the previous source is no longer in use.
// Tests and the offline renderer choose the silent or pulled output, so they never open a device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

class MusicSource;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Called when music is loaded; the first call opens the device. False when no sound can be
  // heard through this output (there is no device); music then plays silently.
  virtual bool Open() = 0;

  // Starts playing `source` from its current position, replacing whatever played; null stops.
  virtual void Attach(MusicSource* source) = 0;

  // How far the attached source has been heard, in sample frames from where it was attached:
  // the time since then at 44.1 kHz, less what the sound system failed to play (a dropout).
  // -1 when nothing is attached or this output cannot tell (then nobody follows it).
  virtual int64_t FramesHeard() const { return -1; }
};

// Plays nothing, says nothing.
class SilentAudioOutput final : public AudioOutput {
 public:
  bool Open() override { return false; }
  void Attach(MusicSource*) override {}
};

// The caller takes the music sample by sample: the offline renderer pulls exactly the samples
// that belong to each picture frame. Everything happens on the caller's thread. For example:
//     PulledAudioOutput sound;
//     SetDefaultAudioOutput(&sound);   // before the player loads its music
//     for each picture frame k at F frames per second:
//         player.Frame(now);           // may start or switch the music
//         sound.Pull(samples, 44100 * (k + 1) / F - 44100 * k / F);
class PulledAudioOutput final : public AudioOutput {
 public:
  bool Open() override { return true; }
  void Attach(MusicSource* source) override { source_ = source; }

  // Writes exactly `frames` stereo frames at 44.1 kHz: the playing music, silence before it
  // starts and after it ends. Returns how many of them are music.
  size_t Pull(int16_t* interleaved, size_t frames);

  bool Playing() const { return source_ != nullptr; }

 private:
  MusicSource* source_ = nullptr;
};

// The output a `Music` made without one uses: silence unless the program chose another (the
// host's sound output, the offline renderer's pulled output) with SetDefaultAudioOutput.
AudioOutput& DefaultAudioOutput();
// Null returns to silence. The output must outlive every Music that uses it.
void SetDefaultAudioOutput(AudioOutput* output);

}  // namespace vt
