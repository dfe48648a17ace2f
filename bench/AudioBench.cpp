// Cost of the music decoders: what the audio thread spends per device buffer, and what starting
// a stream at a position (a seek) costs the frame thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "audio/Music.h"
#include "tools/generate/Mp3Encoder.h"

namespace {

// A 40-second MP3 of a chord that changes every second, made once per run.
const std::string& BenchStream() {
  static const std::string path = [] {
    const size_t frames = 40 * 44100;
    std::vector<int16_t> pcm(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
      const double t = double(i) / 44100.0, base = 220.0 + 20.0 * double(i / 44100);
      const double s =
          std::sin(2 * std::numbers::pi * base * t) + 0.5 * std::sin(2 * std::numbers::pi * 1.5 * base * t);
      pcm[2 * i] = int16_t(8000.0 * s);
      pcm[2 * i + 1] = int16_t(-6000.0 * s);
    }
    const std::string name = "/tmp/velturna-bench-" + std::to_string(getpid()) + ".mp3";
    vt::WriteMp3File(name, pcm.data(), frames);
    std::atexit([] { std::remove(BenchStream().c_str()); });
    return name;
  }();
  return path;
}

// Pulling one 2,048-frame buffer, as the sound device's callback does.
void BM_StreamPullDeviceBuffer(benchmark::State& state) {
  vt::PulledAudioOutput out;
  vt::Music music(&out);
  if (!music.LoadStream(BenchStream().c_str())) {
    state.SkipWithError("cannot load the bench stream");
    return;
  }
  music.Play(0);
  std::vector<int16_t> buffer(2 * 2048);
  for (auto _ : state) {
    if (out.Pull(buffer.data(), 2048) < 2048) music.Play(0);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2048);  // sample frames per second
}
BENCHMARK(BM_StreamPullDeviceBuffer);

// Play(600): seek 30 s into a stream and decode the first buffer.
void BM_StreamStartAt30Seconds(benchmark::State& state) {
  vt::PulledAudioOutput out;
  vt::Music music(&out);
  if (!music.LoadStream(BenchStream().c_str())) {
    state.SkipWithError("cannot load the bench stream");
    return;
  }
  std::vector<int16_t> buffer(2 * 2048);
  for (auto _ : state) {
    music.Play(600);
    out.Pull(buffer.data(), 2048);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_StreamStartAt30Seconds);

// Loading (reading, scanning every frame header, probing the first frame) a 40-second stream.
void BM_StreamLoad(benchmark::State& state) {
  vt::PulledAudioOutput out;
  vt::Music music(&out);
  for (auto _ : state) benchmark::DoNotOptimize(music.LoadStream(BenchStream().c_str()));
}
BENCHMARK(BM_StreamLoad)->Unit(benchmark::kMillisecond);

}  // namespace
