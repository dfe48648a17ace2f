// One line on stderr, redrawn in place at most a few times a second: a bar, the frame, the
// tick, the frames per second so far and the time left at that rate. When stderr is not a
// terminal (a log file), a new line every ten seconds instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace vt::tool {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock::time_point (*)();
  // Writes to `out` (a terminal or not, as it is), timed by `clock`.
  explicit ProgressBar(int64_t total, std::FILE* out = stderr, Clock clock = std::chrono::steady_clock::now);
  // After frame `done` (counting from 1) at `tick`.
  void Update(int64_t done, double tick);
  // Draws the final state and ends the line.
  void Finish(int64_t done, double tick);

 private:
  void Draw(int64_t done, double tick);
  int64_t total_;
  std::FILE* out_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
  bool terminal_;
  bool drawn_ = false;
};

}  // namespace vt::tool
