/*
 * Runs the preview one pass at a time: key commands, a file check, a clock reading and, when
 * needed, a drawn frame. Start has to succeed first, because it loads the show and gathers the
 * event starts that Page Up and Page Down search. Seeks, reloads and pause changes made by keys
 * end by rebasing the clock, so time counts on from the tick they leave behind. While paused, a
 * frame is drawn only when redraw_ asks for it.
 */
#include "tools/play/Preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/DemoTicks.h"
#include "platform/MillisecondClock.h"
#include "tools/play/TimelineMarks.h"

namespace vt::tool {
namespace {

// "m:ss.cc" of a tick.
std::string ClockText(double tick) {
  // Rounds down to whole hundredths, 5 to a tick at 20 ticks a second: tick 1250.5 gives 6252,
  // shown as "1:02.52".
  auto hundredths = int64_t(std::floor(std::max(0.0, tick) * (100.0 / kTicksPerSecond)));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
  return text;
}

std::string OverlayLine(const PreviewState& s, PreviewShow& show) {
  char rate[32] = "paused";
  // The times of n frames span n - 1 intervals: 31 frames over 1000 ms make 30.0 fps. The lower
  // bound of 1 ms avoids a division by zero.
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

// Marks that are equal or in the wrong order count as no loop, so a wrap always lands before the
// end mark.
bool LoopIsSet(const PreviewState& s) { return s.looping && s.loopStart && s.loopEnd && *s.loopStart < *s.loopEnd; }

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
    {Key::PageUp, [](Preview& p, bool) { p.PageUp(); }},
    {Key::PageDown, [](Preview& p, bool) { p.PageDown(); }},
    {Key::LeftBracket, [](Preview& p, bool) { p.State().loopStart = p.State().tick; }},
    {Key::RightBracket, [](Preview& p, bool) { p.State().loopEnd = p.State().tick; }},
    {Key::L, [](Preview& p, bool) { p.ToggleLoop(); }},
    {Key::F, [](Preview& p, bool) { p.State().overlay = !p.State().overlay; }},
    {Key::R, [](Preview& p, bool) { p.Reload("R pressed"); }},
};

}  // namespace

bool Preview::Start() {
  if (!show_.Load(s_.tick, true, s_.error)) return false;
  // The show's length is known only once it is loaded, so a start past the end is pulled back
  // here.
  s_.tick = std::min(s_.tick, show_.LastTick());
  starts_ = EventStarts(show_.Player().Events());
  lastWatch_ = host_.Milliseconds();
  Rebase();
  return true;
}

void Preview::Seek(double tick) {
  s_.tick = std::clamp(tick, 0.0, show_.LastTick());
  // Paused, the next frame is drawn from a seek anyway.
  if (!s_.paused) show_.SeekTo(s_.tick, true);
  // Without this a paused preview would stay idle and keep showing the old tick.
  redraw_ = true;
  Rebase();
}

void Preview::Reload(const std::string& why) {
  std::fprintf(stderr, "velturna-tool play: reloading (%s)\n", why.c_str());
  // When the load fails, the old show, its event starts and the tick stay in use, and the reason
  // stays in s_.error for DrawFrame to show.
  if (show_.Load(s_.tick, !s_.paused, s_.error)) {
    s_.error.clear();
    starts_ = EventStarts(show_.Player().Events());
    s_.tick = std::min(s_.tick, show_.LastTick());
    std::fprintf(stderr, "velturna-tool play: reloaded\n");
  }
  Rebase();
}

void Preview::TogglePause() {
  s_.paused = !s_.paused;
  if (s_.paused) {
    show_.StopMusic();
  } else {
    show_.CueMusic(s_.tick);
  }
  Rebase();
}

void Preview::StepWhilePaused(double ticks) {
  if (s_.paused) Seek(s_.tick + ticks);
}

void Preview::ToggleLoop() {
  s_.looping = !s_.looping;
  // The end mark is outside the loop: with marks at 100 and 200, tick 199.9 plays on and tick 200
  // jumps to 100.
  if (LoopIsSet(s_) && (s_.tick < *s_.loopStart || s_.tick >= *s_.loopEnd)) Seek(*s_.loopStart);
}

// Playing at tick 104, shortly after landing on a start at 100, the margin of 10 ticks looks back
// from 94 and so gets past 100. Paused, the tick has not moved on and needs no margin.
void Preview::PageUp() { Seek(PreviousStart(starts_, s_.tick, s_.paused ? 0.0 : kPageUpMargin)); }

void Preview::PageDown() { Seek(NextStart(starts_, s_.tick)); }

// True when the key is one of the preview's (and it was done).
bool Preview::HandleKey(const WindowEvent& event) {
  auto command = std::find_if(std::begin(kKeyCommands), std::end(kKeyCommands),
                              [&](const KeyCommand& c) { return c.key == event.key; });
  if (command == std::end(kKeyCommands)) return false;
  command->run(*this, event.shift);
  return true;
}

void Preview::WatchFiles(uint32_t now) {
  if (MillisecondsBetween(lastWatch_, now) < 500) return;
  // Set before the reload, so even a slow or failing one is followed by at least half a second,
  // counted from this check, before the next.
  lastWatch_ = now;
  std::string which;
  if (show_.FilesChanged(which)) {
    Reload(which + " changed");
    redraw_ = true;
  }
}

void Preview::AdvanceClock(uint32_t now) {
  if (s_.paused) return;
  double heard = 0.0;
  s_.tick = clock_.Read(now, show_.HeardTick(heard) ? &heard : nullptr);
  // Done before the test for the show's end, so a loop whose end mark is the last tick wraps
  // instead of pausing.
  if (LoopIsSet(s_) && s_.tick >= *s_.loopEnd) Seek(*s_.loopStart);
  if (s_.tick >= show_.LastTick()) {
    // The show's end: hold its last frame instead of ending.
    s_.tick = show_.LastTick();
    s_.paused = true;
    show_.StopMusic();
  }
}

void Preview::DrawFrame(uint32_t now) {
  // A paused frame is drawn afresh from a seek: drawing the same tick twice would turn rotating
  // textures on.
  if (s_.paused) show_.SeekTo(s_.tick, false);
  // Taken before the overlay is put together, so a problem met by the seek above appears in this
  // same frame.
  TakeProblem();
  // At least two times are kept, however old, so slow drawing still has a rate: two frames 2000 ms
  // apart give 0.5 fps.
  s_.frameTimes.push_back(now);
  while (s_.frameTimes.size() > 2 && MillisecondsBetween(s_.frameTimes.front(), now) > 1000) s_.frameTimes.pop_front();
  std::vector<std::string> overlay;
  if (s_.overlay) overlay.push_back(OverlayLine(s_, show_));
  // The error line is shown even when the overlay is switched off.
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
  WatchFiles(host_.Milliseconds());
  // Read after a reload or seek: the time they took is not the show's.
  const uint32_t now = host_.Milliseconds();
  AdvanceClock(now);
  if (s_.paused && !redraw_) return FrameResult::Idle;
  DrawFrame(now);
  // Catches what went wrong while drawing. It has to follow DrawFrame, which clears redraw_ at its
  // end; a new problem sets it again, so the next pass draws the line even when paused.
  TakeProblem();
  return FrameResult::Drawn;
}

void Preview::TakeProblem() {
  // A seek or frame that met a problem (a music file missing) shows it until a reload succeeds.
  std::string problem;
  // A problem already on show asks for no redraw. Otherwise a paused frame that fails the same way
  // each time would be drawn again on every pass.
  if (show_.TakeProblem(problem) && problem != s_.error) {
    s_.error = problem;
    redraw_ = true;
  }
}

}  // namespace vt::tool
