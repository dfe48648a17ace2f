#include "host/web/WebAudioOutput.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>

#include "audio/MusicSource.h"

namespace {
constexpr int kBufferFrames = 2048;  // about 46 ms, as on the desktop
}

extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* VelturnaFillSound(vt::WebAudioOutput* output, int frames,
                                                                 double heardAt) {
  return output->Fill(frames, heardAt);
}

namespace vt {
namespace {

// 1 when the node is playing into the page's context (made here if the page made none), 0 when
// the page has no Web Audio.
EM_JS(int, StartWebAudio, (void* output, int frames), {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  let context = Module['audioContext'];
  if (!context) {
    if (!AudioContextClass) return 0;
    try {
      context = Module['audioContext'] = new AudioContextClass({sampleRate : 44100});
    } catch (error) {
      console.warn('velturna: ' + error.message);
      return 0;
    }
  }
  const node = context.createScriptProcessor(frames, 0, 2);
  Module['soundFramesPlayed'] = 0;
  Module['soundFramesAudible'] = 0;  // frames with a sample that is not zero: music, not silence
  node.onaudioprocess = function(event) {
    const buffer = event.outputBuffer;
    const count = buffer.length;
    // When this buffer reaches the ears, on performance.now()'s clock.
    let heardAt;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      heardAt = stamp.performanceTime + (event.playbackTime - stamp.contextTime) * 1000;
    } else {
      heardAt = performance.now() + (event.playbackTime - context.currentTime + (context.baseLatency || 0)) * 1000;
    }
    const at = _VelturnaFillSound(output, count, heardAt) >> 1;
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    let audible = 0;
    for (let i = 0; i < count; ++i) {
      const l = HEAP16[at + 2 * i];
      const r = HEAP16[at + 2 * i + 1];
      left[i] = l / 32768;
      right[i] = r / 32768;
      if (l != 0 || r != 0) ++audible;
    }
    Module['soundFramesPlayed'] += count;
    Module['soundFramesAudible'] += audible;
  };
  node.connect(context.destination);
  Module['soundNode'] = node;
  return 1;
});

EM_JS(void, StopWebAudio, (), {
  const node = Module['soundNode'];
  if (node) {
    node.onaudioprocess = null;
    node.disconnect();
    Module['soundNode'] = null;
  }
});

}  // namespace

WebAudioOutput::~WebAudioOutput() { Close(); }

bool WebAudioOutput::Open() {
  if (tried_) return open_;
  tried_ = true;
  samples_.resize(size_t(kBufferFrames) * 2);
  open_ = StartWebAudio(this, kBufferFrames) != 0;
  if (!open_) std::fprintf(stderr, "no Web Audio in this browser: the music plays silently\n");
  return open_;
}

void WebAudioOutput::Attach(MusicSource* source) {
  source_ = open_ ? source : nullptr;
  handedOverAt_ = source_ ? emscripten_get_now() : -1.0;
  attachedAt_ = handedOverAt_;
  bufferHeardAt_ = -1.0;
  taken_ = 0;
  bufferStart_ = 0;
}

int64_t WebAudioOutput::FramesHeard() const {
  if (!open_ || !source_) return -1;
  const double now = emscripten_get_now();
  // Before the first buffer (a context not yet running among them) the music counts as heard
  // from the hand-over: that buffer will skip to there.
  if (bufferHeardAt_ < 0.0) return int64_t((now - attachedAt_) * kMusicRate / 1000.0);
  return std::max<int64_t>(0, bufferStart_ + int64_t((now - bufferHeardAt_) * kMusicRate / 1000.0));
}

void WebAudioOutput::Close() {
  if (open_) StopWebAudio();
  open_ = false;
  source_ = nullptr;
}

const int16_t* WebAudioOutput::Fill(int frames, double heardAt) {
  const size_t count = size_t(std::max(frames, 0));
  if (samples_.size() < count * 2) samples_.resize(count * 2);  // the node keeps its size: once
  int16_t* samples = samples_.data();
  if (source_ && handedOverAt_ >= 0.0) {
    // Catch up with the clock; the skipped frames are decoded into this buffer and overwritten.
    size_t skip = size_t(std::max(0.0, (heardAt - handedOverAt_) * kMusicRate / 1000.0));
    handedOverAt_ = -1.0;
    taken_ += int64_t(skip);
    while (skip > 0) {
      const size_t n = std::min(skip, count);
      if (n == 0) break;
      source_->Pull(samples, n);
      skip -= n;
    }
  }
  if (source_) {
    bufferStart_ = taken_;
    bufferHeardAt_ = heardAt;
    taken_ += int64_t(count);
    source_->Pull(samples, count);
  } else {
    std::fill(samples, samples + count * 2, int16_t(0));
  }
  return samples;
}

}  // namespace vt
