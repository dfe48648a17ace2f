// The preview's window loop: keys, the clock, the loop between marks, the overlay, and the
// reload when a watched file changes (looked at twice a second).
#include "tools/play/Play.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>

#include "host/Host.h"
#include "platform/DemoTicks.h"
#include "platform/MillisecondClock.h"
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

// "m:ss.cc" of a tick.
std::string ClockText(double tick) {
  auto hundredths = int64_t(std::floor(std::max(0.0, tick) * (100.0 / kTicksPerSecond)));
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
                ScenesPlaying(show.Player().Events(), s.tick).c_str(), marks.c_str());
  return text;
}

bool LoopIsSet(const PreviewState& s) { return s.looping && s.loopStart && s.loopEnd && *s.loopStart < *s.loopEnd; }

// The running preview: its state, the show, and what the keys and the clock do to them.
class Preview {
 public:
  Preview(Host& host, PreviewShow& show, double from) : host_(host), show_(show) { s_.tick = from; }

  // Loads the show at the starting tick; false when it cannot (the loaders have said why).
  bool Start() {
    if (!show_.Load(s_.tick, true, s_.error)) return false;
    s_.tick = std::min(s_.tick, show_.LastTick());
    starts_ = EventStarts(show_.Player().Events());
    previous_ = lastWatch_ = host_.Milliseconds();
    return true;
  }

  // One pass: the waiting events, the file watch, the clock and, when there is anything new to
  // show, a frame.
  FrameResult Frame();

  void Seek(double tick) {
    s_.tick = std::clamp(tick, 0.0, show_.LastTick());
    show_.SeekTo(s_.tick, !s_.paused);
  }
  void Reload(const std::string& why) {
    std::fprintf(stderr, "velturna-tool play: reloading (%s)\n", why.c_str());
    if (show_.Load(s_.tick, !s_.paused, s_.error)) {
      s_.error.clear();
      starts_ = EventStarts(show_.Player().Events());
      s_.tick = std::min(s_.tick, show_.LastTick());
      std::fprintf(stderr, "velturna-tool play: reloaded\n");
    }
  }
  void TogglePause() {
    s_.paused = !s_.paused;
    if (s_.paused) {
      show_.StopMusic();
    } else {
      show_.CueMusic(s_.tick);
    }
  }
  void StepWhilePaused(double ticks) {
    if (s_.paused) Seek(s_.tick + ticks);
  }
  void ToggleLoop() {
    s_.looping = !s_.looping;
    if (LoopIsSet(s_) && (s_.tick < *s_.loopStart || s_.tick >= *s_.loopEnd)) Seek(*s_.loopStart);
  }

  PreviewState& State() { return s_; }
  const std::vector<double>& Starts() const { return starts_; }

 private:
  bool HandleKey(const WindowEvent& event);
  void AdvanceClock(uint32_t now);
  void DrawFrame(uint32_t now);

  Host& host_;
  PreviewShow& show_;
  PreviewState s_;
  std::vector<double> starts_;
  uint32_t previous_ = 0;
  uint32_t lastWatch_ = 0;
  bool redraw_ = true;
};

// What each key does; `shift` is whether Shift was held. The usage text lists the same keys.
struct KeyCommand {
  Key key;
  void (*run)(Preview& preview, bool shift);
};

double OneSecond(bool shift) { return shift ? 10 * kTicksPerSecond : kTicksPerSecond; }

const KeyCommand kKeyCommands[] = {
    {Key::Space, [](Preview& p, bool) { p.TogglePause(); }},
    {Key::Comma, [](Preview& p, bool) { p.StepWhilePaused(-1); }},
    {Key::Period, [](Preview& p, bool) { p.StepWhilePaused(1); }},
    {Key::Left, [](Preview& p, bool shift) { p.Seek(p.State().tick - OneSecond(shift)); }},
    {Key::Right, [](Preview& p, bool shift) { p.Seek(p.State().tick + OneSecond(shift)); }},
    {Key::Home, [](Preview& p, bool) { p.Seek(0); }},
    {Key::PageUp, [](Preview& p, bool) { p.Seek(PreviousStart(p.Starts(), p.State().tick)); }},
    {Key::PageDown, [](Preview& p, bool) { p.Seek(NextStart(p.Starts(), p.State().tick)); }},
    {Key::LeftBracket, [](Preview& p, bool) { p.State().loopStart = p.State().tick; }},
    {Key::RightBracket, [](Preview& p, bool) { p.State().loopEnd = p.State().tick; }},
    {Key::L, [](Preview& p, bool) { p.ToggleLoop(); }},
    {Key::F, [](Preview& p, bool) { p.State().overlay = !p.State().overlay; }},
    {Key::R, [](Preview& p, bool) { p.Reload("R pressed"); }},
};

// True when the key is one of the preview's (and it was done).
bool Preview::HandleKey(const WindowEvent& event) {
  auto command = std::find_if(std::begin(kKeyCommands), std::end(kKeyCommands),
                              [&](const KeyCommand& c) { return c.key == event.key; });
  if (command == std::end(kKeyCommands)) return false;
  command->run(*this, event.shift);
  return true;
}

void Preview::AdvanceClock(uint32_t now) {
  if (MillisecondsBetween(lastWatch_, now) >= 500) {
    lastWatch_ = now;
    std::string which;
    if (show_.FilesChanged(which)) {
      Reload(which + " changed");
      redraw_ = true;
    }
  }
  if (!s_.paused) {
    s_.tick += TicksOfMilliseconds(MillisecondsBetween(previous_, now));
    if (LoopIsSet(s_) && s_.tick >= *s_.loopEnd) Seek(*s_.loopStart);
    if (s_.tick >= show_.LastTick()) {
      // The show's end: hold its last frame instead of ending.
      s_.tick = show_.LastTick();
      s_.paused = true;
      show_.StopMusic();
    }
  }
  previous_ = now;
}

void Preview::DrawFrame(uint32_t now) {
  // A paused frame is drawn afresh from a seek: drawing the same tick twice would turn rotating
  // textures on.
  if (s_.paused) show_.SeekTo(s_.tick, false);
  s_.frameTimes.push_back(now);
  while (s_.frameTimes.size() > 2 && MillisecondsBetween(s_.frameTimes.front(), now) > 1000) s_.frameTimes.pop_front();
  std::vector<std::string> overlay;
  if (s_.overlay) overlay.push_back(OverlayLine(s_, show_));
  if (!s_.error.empty()) overlay.push_back(s_.error);
  show_.Draw(s_.tick, overlay);
  redraw_ = false;
}

FrameResult Preview::Frame() {
  WindowEvent event;
  while (host_.GetWindow().PollEvent(event)) {
    if (event.type == WindowEventType::Quit) return FrameResult::Done;
    if (event.type == WindowEventType::KeyDown && HandleKey(event)) redraw_ = true;
  }
  uint32_t now = host_.Milliseconds();
  AdvanceClock(now);
  if (s_.paused && !redraw_) return FrameResult::Idle;
  DrawFrame(now);
  return FrameResult::Drawn;
}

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
  DisplaySettings display{!fullScreen, options.width, options.height, options.bitsPerPixel};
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
