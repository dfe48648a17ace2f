// The preview's window loop: keys, the clock, the loop between marks, the overlay, and the
// reload when a watched file changes (looked at twice a second).
#include "tools/play/Play.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>
#include <thread>

#include "platform/MillisecondClock.h"
#include "shell/SdlWindow.h"
#include "tools/play/PreviewShow.h"
#include "tools/play/TimelineMarks.h"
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

constexpr double kTicksPerSecond = 20.0;

// "m:ss.cc" of a tick.
std::string ClockText(double tick) {
  auto hundredths = int64_t(std::floor(std::max(0.0, tick) * 5.0));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
  return text;
}

struct PreviewState {
  double tick = 0;
  bool paused = false;
  std::optional<double> loopStart, loopEnd;
  bool looping = false;
  bool overlay = false;
  std::string error;                // the last failed reload's line, until one succeeds
  std::deque<uint32_t> frameTimes;  // the last second's frames, for the frame rate
};

std::string OverlayLine(const PreviewState& s, PreviewShow& show) {
  char rate[32] = "paused";
  if (!s.paused && s.frameTimes.size() > 1)
    std::snprintf(rate, sizeof rate, "%.1f fps",
                  double(s.frameTimes.size() - 1) * 1000.0 /
                      std::max(1, MillisecondsBetween(s.frameTimes.front(), s.frameTimes.back())));
  std::string marks = "loop [" + (s.loopStart ? std::to_string(int64_t(*s.loopStart)) : std::string("-")) + " " +
                      (s.loopEnd ? std::to_string(int64_t(*s.loopEnd)) : std::string("-")) + "]" +
                      (s.looping ? " on" : " off");
  char text[256];
  std::snprintf(text, sizeof text, "tick %.2f  %s  %s  %s  %s", s.tick, ClockText(s.tick).c_str(), rate,
                ScenesPlaying(show.Player().timeline, s.tick).c_str(), marks.c_str());
  return text;
}

bool LoopIsSet(const PreviewState& s) { return s.looping && s.loopStart && s.loopEnd && *s.loopStart < *s.loopEnd; }

}  // namespace

int RunPlay(std::vector<std::string> args) {
  ShowOptions options;
  std::string error;
  bool fullScreen = TakeFlag(args, "--fullscreen");
  bool ok = TakeShowOptions(args, options, error);
  if (ok && (options.to || options.fps != ShowOptions{}.fps)) {
    error = "play takes no --to or --fps: it plays in real time until Escape";
    ok = false;
  }
  if (!ok || !args.empty()) {
    std::fprintf(stderr, "velturna-tool play: %s\n",
                 error.empty() ? ("unknown argument '" + args[0] + "'").c_str() : error.c_str());
    std::fputs(kPlayUsage, stderr);
    return 2;
  }

  SdlWindow window;
  bool openGl = options.device == DeviceKind::Gl;
  if (!window.Open(int32_t(options.width), int32_t(options.height), fullScreen, openGl, error)) {
    std::fprintf(stderr, "velturna-tool play: %s\n", error.c_str());
    return 1;
  }
  PreviewShow show(options.scriptFile);
  DisplaySettings display{!fullScreen, options.width, options.height, options.bitsPerPixel};
  if (!show.OpenWindowDevice(window, display, options.device, error)) {
    std::fprintf(stderr, "velturna-tool play: %s\n", error.c_str());
    return 1;
  }
  show.SetRasterizerThreads(options.threads);
  window.Show();
  PreviewState s;
  s.tick = std::max(0.0, options.from.value_or(0.0));
  if (!show.Load(s.tick, true, error)) return 1;  // the loaders have said why
  s.tick = std::min(s.tick, show.LastTick());
  std::vector<double> starts = EventStarts(show.Player().timeline);

  auto seek = [&](double tick) {
    s.tick = std::clamp(tick, 0.0, show.LastTick());
    show.SeekTo(s.tick, !s.paused);
  };
  auto reload = [&](const std::string& why) {
    std::fprintf(stderr, "velturna-tool play: reloading (%s)\n", why.c_str());
    if (show.Load(s.tick, !s.paused, s.error)) {
      s.error.clear();
      starts = EventStarts(show.Player().timeline);
      s.tick = std::min(s.tick, show.LastTick());
      std::fprintf(stderr, "velturna-tool play: reloaded\n");
    }
  };

  uint32_t previous = MillisecondsNow();
  uint32_t lastWatch = previous;
  bool redraw = true;
  for (;;) {
    WindowEvent event;
    KeyPress key;
    while (window.PollEvent(event, &key)) {
      if (event == WindowEvent::Quit) return 0;
      if (event != WindowEvent::Key) continue;
      redraw = true;
      double second = key.shift ? 10 * kTicksPerSecond : kTicksPerSecond;
      switch (key.key) {
        case SDLK_SPACE:
          s.paused = !s.paused;
          if (s.paused) {
            show.StopMusic();
          } else {
            show.CueMusic(s.tick);
          }
          break;
        case SDLK_COMMA:
          if (s.paused) seek(s.tick - 1);
          break;
        case SDLK_PERIOD:
          if (s.paused) seek(s.tick + 1);
          break;
        case SDLK_LEFT:
          seek(s.tick - second);
          break;
        case SDLK_RIGHT:
          seek(s.tick + second);
          break;
        case SDLK_HOME:
          seek(0);
          break;
        case SDLK_PAGEUP:
          seek(PreviousStart(starts, s.tick));
          break;
        case SDLK_PAGEDOWN:
          seek(NextStart(starts, s.tick));
          break;
        case SDLK_LEFTBRACKET:
          s.loopStart = s.tick;
          break;
        case SDLK_RIGHTBRACKET:
          s.loopEnd = s.tick;
          break;
        case SDLK_l:
          s.looping = !s.looping;
          if (LoopIsSet(s) && (s.tick < *s.loopStart || s.tick >= *s.loopEnd)) seek(*s.loopStart);
          break;
        case SDLK_f:
          s.overlay = !s.overlay;
          break;
        case SDLK_r:
          reload("R pressed");
          break;
        default:
          redraw = false;
      }
    }

    uint32_t now = MillisecondsNow();
    if (MillisecondsBetween(lastWatch, now) >= 500) {
      lastWatch = now;
      std::string which;
      if (show.FilesChanged(which)) {
        reload(which + " changed");
        redraw = true;
      }
    }
    if (!s.paused) {
      s.tick += MillisecondsBetween(previous, now) / 1000.0 * kTicksPerSecond;
      if (LoopIsSet(s) && s.tick >= *s.loopEnd) seek(*s.loopStart);
      if (s.tick >= show.LastTick()) {
        // The show's end: hold its last frame instead of ending.
        s.tick = show.LastTick();
        s.paused = true;
        show.StopMusic();
      }
    }
    previous = now;

    if (!s.paused || redraw) {
      // A paused frame is drawn afresh from a seek: drawing the same tick twice would turn
      // rotating textures on.
      if (s.paused) show.SeekTo(s.tick, false);
      s.frameTimes.push_back(now);
      while (s.frameTimes.size() > 2 && MillisecondsBetween(s.frameTimes.front(), now) > 1000) s.frameTimes.pop_front();
      std::vector<std::string> overlay;
      if (s.overlay) overlay.push_back(OverlayLine(s, show));
      if (!s.error.empty()) overlay.push_back(s.error);
      show.Draw(s.tick, overlay);
      redraw = false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

}  // namespace vt::tool
