/*
 * Draws a range of the show offscreen, one or more times, and reports how long the frames took.
 * RunBench parses the options, starts one OfflineShow and rewinds it between passes, timing each
 * frame by wall clock and by this thread's CPU clock. The times of all passes are pooled, both
 * overall and by minute of the show, while duration and resident memory are kept per pass.
 * SummariseFrames then reduces each pool to percentiles and a frame rate, printed as text tables
 * or as a single JSON object.
 */
#include "tools/bench/Bench.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/DemoTicks.h"
#include "tools/bench/FrameStats.h"
#include "tools/inspect/Json.h"
#include "tools/render/OfflineShow.h"

namespace vt::tool {

const char* const kBenchUsage =
    "usage: velturna-tool bench [--script FILE] [--size WxH] [--bpp 16|32] [--from TICK] [--to TICK] [--fps N]\n"
    "                           [--threads N] [--device software|gl] [--repeat N] [--json]\n";

namespace {

// CPU time of this thread in milliseconds: on a busy machine it shows the work a frame took
// when the wall clock also counts the waits for a core.
double ThreadCpuMs() {
  // This clock counts the calling thread alone, so work a frame hands to other threads is missing
  // from the figure.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// VmRSS of this process in KiB, or -1.
long ResidentKiB() {
  // Where /proc does not exist the stream fails to open, the loop ends at once and the result is
  // -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  // Reached when no line starts with VmRSS:. On a match, strtol skips the padding after those six
  // characters and stops at the unit.
  return -1;
}

// What belongs to one pass alone; frame times are pooled across passes instead.
struct Pass {
  double seconds = 0;
  int64_t frames = 0;
  long residentKiB = -1;
};

void PrintStatsText(const char* label, const FrameStats& s) {
  std::printf("%-16s %8lld frames  median %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  %7.1f fps\n", label,
              static_cast<long long>(s.frames), s.medianMs, s.p90Ms, s.p99Ms, s.fps);
}

// A heading, the overall line, then one line per minute of the show (summarising sorts each
// minute's times in place).
void PrintStatsTable(const char* heading, const FrameStats& overall, std::map<int, std::vector<double>>& perMinute) {
  std::printf("%s:\n", heading);
  PrintStatsText("overall", overall);
  // The map is ordered by key, so minutes print in ascending order, and a minute without drawn
  // frames has no line.
  for (auto& [minute, times] : perMinute) {
    char label[32];
    std::snprintf(label, sizeof label, "minute %d", minute);
    PrintStatsText(label, SummariseFrames(times));
  }
}

// Prints the members without braces, so the caller can place them in an object of its own and add
// more beside them.
void PrintStatsJson(const FrameStats& s) {
  std::printf("\"frames\": %lld, \"medianMs\": %.4f, \"p90Ms\": %.4f, \"p99Ms\": %.4f, \"fps\": %.3f",
              static_cast<long long>(s.frames), s.medianMs, s.p90Ms, s.p99Ms, s.fps);
}

}  // namespace

// Returns 0 on success, 1 when the show cannot start or rewind, and 2 for bad arguments, which
// also print the usage text.
int RunBench(std::vector<std::string> args) {
  ShowOptions options;
  std::string error, value;
  long repeat = 1;
  bool ok = TakeShowOptions(args, options, error);
  if (ok && TakeValue(args, "--repeat", value, error)) {
    char* end = nullptr;
    repeat = std::strtol(value.c_str(), &end, 10);
    // The end check rejects input such as 3x. A number too large for long is clamped by strtol and
    // then fails the range check.
    if (value.empty() || *end != '\0' || repeat < 1 || repeat > 1000) {
      error = "--repeat wants a whole number from 1 to 1000 (got '" + value + "')";
      ok = false;
    }
  }
  // TakeValue can return false and still have set an error, so the text is tested as well as the
  // flag.
  ok = ok && error.empty();
  bool json = TakeFlag(args, "--json");
  // Words still in args after the options were taken out are unknown; without an error text, the
  // first of them is named.
  if (!ok || !args.empty()) {
    if (!error.empty())
      std::fprintf(stderr, "velturna-tool bench: %s\n", error.c_str());
    else
      std::fprintf(stderr, "velturna-tool bench: unknown argument '%s'\n", args[0].c_str());
    std::fputs(kBenchUsage, stderr);
    return 2;
  }

  OfflineShow show;
  show.presenter.keepFrames = false;
  if (!show.Start(options, error)) {
    std::fprintf(stderr, "velturna-tool bench: %s\n", error.c_str());
    return 1;
  }

  std::vector<double> all, allCpu;
  std::map<int, std::vector<double>> perMinute, perMinuteCpu;  // by the show's minute (1,200 ticks)
  std::vector<Pass> passes;
  std::vector<int16_t> samples;
  // Ticks from 0 up are real positions, so -1 stands for a show that did not end early.
  double endedAt = -1;
  for (long pass = 0; pass < repeat; ++pass) {
    // The first pass uses the state Start left behind; later ones must rewind, and a failure
    // abandons the run without printing any statistics.
    if (pass > 0 && !show.Rewind()) {
      std::fprintf(stderr, "velturna-tool bench: the music did not load again for pass %ld\n", pass + 1);
      return 1;
    }
    Pass p;
    auto passStart = std::chrono::steady_clock::now();
    for (int64_t k = 0; k < show.frameCount; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      double cpu0 = ThreadCpuMs();
      // A false return ends this pass, not the run: the frame is left out of the figures, its tick
      // is remembered and the next pass still starts.
      if (!show.DrawFrame(k)) {
        endedAt = show.TickOf(k);
        break;
      }
      show.PullAudio(k, samples);  // decoded, then dropped
      // Covers drawing and audio decoding. Both clocks are read before the bookkeeping below,
      // which therefore stays out of the frame's time.
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      double cpuMs = ThreadCpuMs() - cpu0;
      // At 1,200 ticks a minute, tick 2500 falls in minute 2, which runs from 2400 up to but not
      // including 3600.
      int minute = int(std::floor(show.TickOf(k) / kTicksPerMinute));
      // The four pools grow together, so both maps hold the same minutes and equal frame counts.
      all.push_back(ms);
      allCpu.push_back(cpuMs);
      perMinute[minute].push_back(ms);
      perMinuteCpu[minute].push_back(cpuMs);
      ++p.frames;
    }
    // Unlike the sum of the frame times, this includes the bookkeeping between frames.
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count();
    p.residentKiB = ResidentKiB();
    passes.push_back(p);
    if (!json)
      std::fprintf(stderr, "pass %ld: %lld frames in %.2f s, VmRSS %ld KiB\n", pass + 1,
                   static_cast<long long>(p.frames), p.seconds, p.residentKiB);
  }

  FrameStats overall = SummariseFrames(all);
  FrameStats overallCpu = SummariseFrames(allCpu);
  // The object is printed piece by piece, so each piece must supply the commas and braces its
  // neighbours expect.
  if (json) {
    std::printf("{\"script\": %s, \"width\": %u, \"height\": %u, \"bpp\": %u, \"fps\": %d, ",
                options.scriptFile.empty() ? "null" : JsonString(options.scriptFile).c_str(), options.width,
                options.height, options.bitsPerPixel, show.fps);
    std::printf("\"fromTick\": %.4f, \"toTick\": %.4f, \"loadSeconds\": %.4f, ", show.from, show.to, show.loadSeconds);
    // The key is left out altogether when the whole range was drawn.
    if (endedAt >= 0) std::printf("\"showEndedAtTick\": %.4f, ", endedAt);
    std::printf("\"overall\": {");
    PrintStatsJson(overall);
    std::printf("}, \"overallCpu\": {");
    PrintStatsJson(overallCpu);
    std::printf("}, \"minutes\": [");
    bool first = true;
    for (auto& [minute, times] : perMinute) {
      FrameStats s = SummariseFrames(times);
      std::printf("%s{\"minute\": %d, \"fromTick\": %d, \"toTick\": %d, ", first ? "" : ", ", minute,
                  minute * kTicksPerMinute, (minute + 1) * kTicksPerMinute);
      PrintStatsJson(s);
      std::printf(", \"cpu\": {");
      // The lookup finds an existing entry, because each frame was filed under the same minute in
      // both maps.
      PrintStatsJson(SummariseFrames(perMinuteCpu[minute]));
      std::printf("}}");
      first = false;
    }
    std::printf("], \"passes\": [");
    for (size_t i = 0; i < passes.size(); ++i)
      std::printf("%s{\"pass\": %zu, \"frames\": %lld, \"seconds\": %.4f, \"vmRssKiB\": %ld}", i ? ", " : "", i + 1,
                  static_cast<long long>(passes[i].frames), passes[i].seconds, passes[i].residentKiB);
    // Every frame's wall-clock time, in order: runs over parts of a show can be pooled.
    std::printf("], \"frameMs\": [");
    for (size_t i = 0; i < all.size(); ++i) std::printf("%s%.3f", i ? ", " : "", all[i]);
    std::printf("]}\n");
    return 0;
  }

  std::printf("script %s, %ux%u %u-bit, ticks %.2f to %.2f at %d fps, %ld pass%s\n",
              options.scriptFile.empty() ? "(built-in)" : options.scriptFile.c_str(), options.width, options.height,
              options.bitsPerPixel, show.from, show.to, show.fps, repeat, repeat == 1 ? "" : "es");
  std::printf("load phase       %.3f s\n", show.loadSeconds);
  // With several passes, this is the tick from the last pass that was cut short.
  if (endedAt >= 0) std::printf("the show ended at tick %.2f, before the range did\n", endedAt);
  PrintStatsTable("wall-clock time per frame", overall, perMinute);
  PrintStatsTable("CPU time per frame (this thread)", overallCpu, perMinuteCpu);
  for (size_t i = 0; i < passes.size(); ++i)
    std::printf("pass %-11zu %8lld frames  %.2f s  VmRSS %ld KiB\n", i + 1, static_cast<long long>(passes[i].frames),
                passes[i].seconds, passes[i].residentKiB);
  return 0;
}

}  // namespace vt::tool
