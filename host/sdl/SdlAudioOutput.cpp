// SDL2 audio device output. The frame thread writes the playing source only while holding SDL's
// audio lock, so the callback never sees a source that is being seeked, reloaded or freed.
#include "host/sdl/SdlAudioOutput.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/MusicSource.h"

namespace vt {
namespace {

void WarnSilent(const char* why) { std::fprintf(stderr, "no sound device (%s): the music plays silently\n", why); }

// The sound libraries below SDL (ALSA above all) print several lines of their own when there is
// no sound card; the one line that matters is ours. Stderr is parked on /dev/null meanwhile.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

void SdlAudioOutput::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (sdlAudioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  sdlAudioStarted_ = false;
  source_ = nullptr;
}

bool SdlAudioOutput::Open() {
  if (tried_) return device_ != 0;
  tried_ = true;
  int started;
  {
    QuietStderr quiet;
    started = SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  if (started != 0) {
    WarnSilent(SDL_GetError());
    return false;
  }
  sdlAudioStarted_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  // SDL's dummy driver opens and swallows everything; it is what a machine without sound gets.
  if (driver && std::strcmp(driver, "dummy") == 0) {
    WarnSilent((std::string("audio driver \"") + driver + "\"").c_str());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kMusicRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 2048;  // about 46 ms: small enough to start promptly, large enough not to starve
  want.callback = &SdlAudioOutput::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes.
  {
    QuietStderr quiet;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ == 0) {
    WarnSilent(SDL_GetError());
    return false;
  }
  bufferFrames_ = have.samples;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Attach(MusicSource* source) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  source_ = source;
  handedOverAt_ = source ? SDL_GetPerformanceCounter() : 0;
  attachedAt_ = handedOverAt_;
  filledAt_ = 0;
  taken_ = 0;
  bufferStart_ = 0;
  SDL_UnlockAudioDevice(device_);
}

int64_t SdlAudioOutput::FramesHeard() const {
  if (device_ == 0) return -1;
  SDL_LockAudioDevice(device_);
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  int64_t heard = -1;
  if (source_ && filledAt_ == 0) {
    heard = int64_t((now - attachedAt_) * kMusicRate / frequency);
  } else if (source_) {
    heard = bufferStart_ - int64_t(bufferFrames_) + int64_t((now - filledAt_) * kMusicRate / frequency);
    heard = std::max<int64_t>(heard, 0);
  }
  SDL_UnlockAudioDevice(device_);
  return heard;
}

void SdlAudioOutput::Fill(void* self, uint8_t* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  const size_t frames = size_t(bytes) / 4;
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const uint64_t called = SDL_GetPerformanceCounter();
  if (out->source_ && out->handedOverAt_ != 0) {
    // Catch up with the clock (see the header); the skipped frames are decoded into this buffer
    // and overwritten.
    const uint64_t since = called - out->handedOverAt_;
    size_t skip = size_t(since * kMusicRate / SDL_GetPerformanceFrequency()) + out->bufferFrames_;
    out->handedOverAt_ = 0;
    out->taken_ += int64_t(skip);
    while (skip > 0) {
      const size_t n = skip < frames ? skip : frames;
      out->source_->Pull(samples, n);
      skip -= n;
    }
  }
  if (out->source_) {
    out->bufferStart_ = out->taken_;
    out->filledAt_ = called;
    out->source_->Pull(samples, frames);
    out->taken_ += int64_t(frames);
  } else {
    std::memset(stream, 0, size_t(bytes));
  }
}

}  // namespace vt
