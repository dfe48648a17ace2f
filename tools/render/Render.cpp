/*
 * Carries a render from its arguments to an exit code: each turn of the loop draws a frame, pulls
 * its music and hands both to the sink. The sink is made before the show, so a bad output name is
 * refused before the load. A failing sink call leaves the loop with `error` set, and that string
 * decides between Abandon and Finish afterwards. The result is 2 for bad arguments, 1 for a
 * failure, 130 for an interruption and 0 on success.
 */
#include "tools/render/Render.h"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <vector>

#include "tools/render/FrameSink.h"
#include "tools/render/OfflineShow.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/ThreadedFrameSink.h"

namespace vt::tool {

const char* const kRenderUsage =
    "usage: velturna-tool render [--script FILE] [--size WxH] [--bpp 16|32] [--from TICK] [--to TICK]\n"
    "                            [--fps N] [--threads N] [--device software|gl] --out DIR/|FILE.mp4|FILE.mkv\n";

namespace {

// The handler does nothing but set this flag, which the loop reads before each frame; the cleanup
// then runs as ordinary code.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

int RunRender(std::vector<std::string> args) {
  ShowOptions options;
  std::string error, out;
  // TakeValue returning false without an error still passes, so a missing --out gets its own
  // message below.
  bool ok = TakeShowOptions(args, options, error) && (TakeValue(args, "--out", out, error) || error.empty());
  if (!ok || out.empty() || !args.empty()) {
    if (!error.empty())
      std::fprintf(stderr, "velturna-tool render: %s\n", error.c_str());
    else if (!args.empty())
      std::fprintf(stderr, "velturna-tool render: unknown argument '%s'\n", args[0].c_str());
    else
      std::fprintf(stderr, "velturna-tool render: --out is required\n");
    std::fputs(kRenderUsage, stderr);
    return 2;
  }
  std::unique_ptr<FrameSink> sink = MakeFrameSink(out, error);
  if (!sink) {
    std::fprintf(stderr, "velturna-tool render: %s\n", error.c_str());
    return 2;
  }
  // Encoding or compressing a frame takes a core's time the next frame's drawing can use.
  sink = std::make_unique<ThreadedFrameSink>(std::move(sink));

  OfflineShow show;
  if (!show.Start(options, error)) {
    std::fprintf(stderr, "velturna-tool render: %s\n", error.c_str());
    return 1;
  }
  // A write to an ffmpeg that has died must fail with EPIPE, not end this process.
  std::signal(SIGPIPE, SIG_IGN);
  // Ctrl-C stops at the end of the frame so the temporary files go with it.
  g_interrupted = 0;
  auto previousInt = std::signal(SIGINT, OnInterrupt);
  auto previousTerm = std::signal(SIGTERM, OnInterrupt);
  // Its destructor puts the earlier handlers back on every return from here on.
  struct RestoreSignals {
    void (*i)(int);
    void (*t)(int);
    ~RestoreSignals() {
      std::signal(SIGINT, i);
      std::signal(SIGTERM, t);
    }
  } restore{previousInt, previousTerm};

  std::fprintf(stderr, "velturna-tool render: %lld frames, ticks %.2f to %.2f at %d fps, %ux%u %u-bit, into %s\n",
               static_cast<long long>(show.frameCount), show.from, show.to, show.fps, options.width, options.height,
               options.bitsPerPixel, out.c_str());
  std::vector<int16_t> samples;
  ProgressBar progress(show.frameCount);
  auto started = std::chrono::steady_clock::now();
  int64_t frame = 0;
  bool begun = false;
  for (; frame < show.frameCount; ++frame) {
    if (g_interrupted) {
      std::fputc('\n', stderr);
      std::fprintf(stderr, "velturna-tool render: interrupted; nothing was kept\n");
      sink->Abandon();
      // 128 plus SIGINT's number 2, the shell's code for Ctrl-C, used here for SIGTERM too.
      return 130;
    }
    if (!show.DrawFrame(frame)) {
      std::fputc('\n', stderr);
      std::fprintf(stderr, "velturna-tool render: the show ended at tick %.2f, before the range did\n",
                   show.TickOf(frame));
      // `error` stays empty, so the frames written so far are finished and kept.
      break;
    }
    // Pulled once for each drawn frame, to keep sound and picture in step: at 60 fps a frame takes
    // 735 sample frames.
    show.PullAudio(frame, samples);
    const OffscreenPresenter& p = show.presenter;
    if (!begun) {
      // The size and format come from the presented frame, so the sink can't begin before one is
      // drawn.
      if (!sink->Begin(p.frameWidth, p.frameHeight, p.frameFormat, show.fps, error)) break;
      begun = true;
    }
    // `samples` holds left and right values in turn, so 1470 values are 735 sample frames.
    if (!sink->Write(frame, p.frame.data(), samples.data(), samples.size() / 2, error)) break;
    progress.Update(frame + 1, show.TickOf(frame));
  }
  // A show that ends inside its first frame sets no error but never begins the sink, so it fails
  // here.
  if (!error.empty() || !begun) {
    std::fputc('\n', stderr);
    std::fprintf(stderr, "velturna-tool render: %s\n", error.empty() ? "no frame was drawn" : error.c_str());
    sink->Abandon();
    return 1;
  }
  // After the loop `frame` is the number written, so the last tick drawn belongs to frame - 1.
  progress.Finish(frame, show.TickOf(frame > 0 ? frame - 1 : 0));
  if (!sink->Finish(error)) {
    std::fprintf(stderr, "velturna-tool render: %s\n", error.c_str());
    sink->Abandon();
    return 1;
  }
  // Measured after Finish, so the time the sink needs to complete its output counts in the rate.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "velturna-tool render: %s (load %.1f s, frames %.1f s, %.1f fps)\n", sink->Describe().c_str(),
               show.loadSeconds, seconds, seconds > 0 ? double(frame) / seconds : 0.0);
  return 0;
}

}  // namespace vt::tool
