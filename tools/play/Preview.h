// The running preview: its state, the show, and what the keys, the clock and the file watch do
// to them, one pass of the host's frame loop at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/DemoTicks.h"
#include "tools/play/PreviewClock.h"
#include "tools/play/PreviewShow.h"

namespace vt::tool {

struct PreviewState {
  double tick = 0;
  bool paused = false;
  std::optional<double> loopStart, loopEnd;
  bool looping = false;
  bool overlay = false;
  std::string error;                // the last failed reload's (or frame's) line, until a reload succeeds
  std::deque<uint32_t> frameTimes;  // the last second's frames, for the frame rate
};

// How far behind the tick Page Up looks while playing: the tick has moved on from the event a
// press landed on by the time of the next press, which should get past it.
constexpr double kPageUpMargin = 0.5 * kTicksPerSecond;

class Preview {
 public:
  Preview(Host& host, PreviewShow& show, double from) : host_(host), show_(show) { s_.tick = from; }

  // Loads the show at the starting tick; false when it cannot (the loaders have said why).
  bool Start();
  // One pass: the waiting events, the file watch, the clock and, when there is anything new to
  // show, a frame.
  FrameResult Frame();

  void Seek(double tick);
  void Reload(const std::string& why);
  void TogglePause();
  void StepWhilePaused(double ticks);
  void ToggleLoop();
  void PageUp();
  void PageDown();

  PreviewState& State() { return s_; }

 private:
  bool HandleKey(const WindowEvent& event);
  void WatchFiles(uint32_t now);
  void AdvanceClock(uint32_t now);
  void DrawFrame(uint32_t now);
  // A problem the show met since last asked becomes the error line (drawn next when it is new).
  void TakeProblem();
  // The clock starts again from the current tick, now.
  void Rebase() { clock_.Set(s_.tick, host_.Milliseconds()); }

  Host& host_;
  PreviewShow& show_;
  PreviewState s_;
  PreviewClock clock_;
  std::vector<double> starts_;
  uint32_t lastWatch_ = 0;
  bool redraw_ = true;
};

}  // namespace vt::tool
