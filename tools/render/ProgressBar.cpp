/*
 * Turns the count of finished frames and the time since construction into a progress line. Update
 * skips calls that come too soon after the last drawing, while Finish draws whatever the interval,
 * so the final state is shown.
 */
#include "tools/render/ProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace vt::tool {

ProgressBar::ProgressBar(int64_t total, std::FILE* out, Clock clock)
    : total_(total),
      out_(out),
      clock_(clock),
      start_(clock()),
      lastDraw_(start_),
      terminal_(isatty(fileno(out)) == 1) {}

void ProgressBar::Update(int64_t done, double tick) {
  auto now = clock_();
  // A log file gets a line every ten seconds instead of a redrawn line four times a second.
  auto interval = terminal_ ? std::chrono::milliseconds(250) : std::chrono::milliseconds(10000);
  // The first call draws at once. A skipped call leaves lastDraw_ alone, so the interval runs from
  // the last drawing.
  if (drawn_ && now - lastDraw_ < interval) return;
  lastDraw_ = now;
  Draw(done, tick);
}

void ProgressBar::Finish(int64_t done, double tick) {
  Draw(done, tick);
  if (terminal_) std::fputc('\n', out_);
}

void ProgressBar::Draw(int64_t done, double tick) {
  drawn_ = true;
  double seconds = std::chrono::duration<double>(clock_() - start_).count();
  double rate = seconds > 0 ? double(done) / seconds : 0.0;
  constexpr int kWidth = 30;
  // Rounds down: 50 of 200 frames fill 7 of the 30 cells.
  int filled = total_ > 0 ? int(double(kWidth) * double(done) / double(total_)) : kWidth;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  // Rounds to the nearest second: 150 frames left at 20 fps is 7.5 s, shown as 0:00:08.
  long left = rate > 0 ? long(double(total_ - done) / rate + 0.5) : 0;
  std::fprintf(out_, "%s[%s] frame %lld/%lld  tick %.2f  %.1f fps  %ld:%02ld:%02ld left %s", terminal_ ? "\r" : "", bar,
               static_cast<long long>(done), static_cast<long long>(total_), tick, rate, left / 3600, left / 60 % 60,
               left % 60, terminal_ ? "" : "\n");
  std::fflush(out_);
}

}  // namespace vt::tool
