// The preview's command line and window: the options, the host's display and sound, and the
// host's frame loop running the preview (Preview.h: keys, the clock, the loop between marks, the
// overlay, and the reload when a watched file changes, looked at twice a second).
#include "tools/play/Play.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/Host.h"
#include "tools/play/Preview.h"
#include "tools/play/PreviewShow.h"
#include "tools/render/ShowOptions.h"

namespace vt::tool {

const char* const kPlayUsage =
    "usage: velturna-tool play [--script FILE] [--size WxH] [--bpp 16|32] [--from TICK] [--fullscreen]\n"
    "                          [--threads N] [--device software|gl]\n"
    "  A window playing the script with its music; it reloads when the script or a file it\n"
    "  loads changes. Keys:\n"
    "    Space          pause / resume (the music too)\n"
    "    , and .        one tick back / forward while paused\n"
    "    Left / Right   seek 1 s (20 ticks); with Shift 10 s\n"
    "    Home           the start\n"
    "    Page Up/Down   the previous / next event start\n"
    "    [ and ]        set the loop's start / end mark at the current tick\n"
    "    L              loop between the marks on / off\n"
    "    F              overlay: tick, m:ss.cc, frames per second, scene(s), loop marks\n"
    "    R              reload now\n"
    "    Escape         quit (exit code 0)\n";

namespace {

// The usage line and exit code 2 for a command line play cannot take; nullopt when it can.
std::optional<int> ReadPlayOptions(std::vector<std::string>& args, ShowOptions& options, bool& fullScreen) {
  std::string error;
  fullScreen = TakeFlag(args, "--fullscreen");
  bool ok = TakeShowOptions(args, options, error);
  if (ok && (options.to || options.fps != ShowOptions{}.fps)) {
    error = "play takes no --to or --fps: it plays in real time until Escape";
    ok = false;
  }
  if (ok && args.empty()) return std::nullopt;
  std::fprintf(stderr, "velturna-tool play: %s\n",
               error.empty() ? ("unknown argument '" + args[0] + "'").c_str() : error.c_str());
  std::fputs(kPlayUsage, stderr);
  return 2;
}

}  // namespace

int RunPlay(std::vector<std::string> args) {
  ShowOptions options;
  bool fullScreen = false;
  if (std::optional<int> refused = ReadPlayOptions(args, options, fullScreen)) return *refused;

  std::unique_ptr<Host> host = MakePlatformHost();
  PreviewShow show(options.scriptFile);
  // A window's back buffer too has the size and depth asked for (16 bits shown in a 32-bit window).
  DisplaySettings display{!fullScreen, options.width, options.height, options.bitsPerPixel, true};
  bool gl = options.device == DeviceKind::Gl;
  DisplayOutcome outcome = host->OpenDisplay(display, gl ? DeviceChoice::Gl : DeviceChoice::Software, show.Graphics());
  if (!outcome.opened) {
    std::fprintf(stderr, "velturna-tool play: %s%s\n", gl ? "cannot start the GL device: " : "", outcome.error.c_str());
    return 1;
  }
  show.SetRasterizerThreads(options.threads);
  host->GetWindow().Show();
  SetDefaultAudioOutput(&host->Sound());
  Preview preview(*host, show, std::max(0.0, options.from.value_or(0.0)));
  int code = 0;
  if (preview.Start()) {
    host->RunFrames([&preview] { return preview.Frame(); });
  } else {
    code = 1;
  }
  SetDefaultAudioOutput(nullptr);
  return code;
}

}  // namespace vt::tool
