// The pulled output and the choice of the default output.
#include "audio/AudioOutput.h"

#include <algorithm>

#include "audio/MusicSource.h"

namespace vt {
namespace {
AudioOutput* chosenOutput = nullptr;
}

size_t PulledAudioOutput::Pull(int16_t* interleaved, size_t frames) {
  if (source_) return source_->Pull(interleaved, frames);
  std::fill(interleaved, interleaved + 2 * frames, int16_t(0));
  return 0;
}

AudioOutput& DefaultAudioOutput() {
  if (chosenOutput) return *chosenOutput;
  static SilentAudioOutput silence;
  return silence;
}

void SetDefaultAudioOutput(AudioOutput* output) { chosenOutput = output; }

}  // namespace vt
