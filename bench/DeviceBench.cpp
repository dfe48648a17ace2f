// Frame rates of the software device on the peer's three frames, with one and two threads
// (argument), plus the scalar fallback with one thread. Compare with bench/run-peer.sh.
#include <benchmark/benchmark.h>

#include "bench/PeerFrames.h"

namespace {

void RunFrames(benchmark::State& state, const char* mode, bool vector) {
  vt::bench::PeerFrames frames(int(state.range(0)), vector);
  frames.Draw(mode);  // warm-up: first-touch of every buffer, worker start
  for (auto _ : state) frames.Draw(mode);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Blend(benchmark::State& s) { RunFrames(s, "blend", true); }
void BM_Frame(benchmark::State& s) { RunFrames(s, "frame", true); }
void BM_Full(benchmark::State& s) { RunFrames(s, "full", true); }
void BM_FullScalar(benchmark::State& s) { RunFrames(s, "full", false); }

BENCHMARK(BM_Blend)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Frame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Full)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FullScalar)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
