// The live sound path, end to end: the player plays the show from tick 600 through the desktop host into a
// sound server (live_sound.sh starts one with a null sink), while this program records the
// sink's monitor. Run from the folder holding the show's data.
//
// Where the clock says the music should be: the first frame runs at tick 600 the moment the
// clock starts, and it is that frame that hands the music to the sound device, so the clock
// reads 600 + 20 × (t − t0) ticks at time t, t0 being the hand-over (stamped here by an output
// that wraps the player's own). Where the music is: each recorded stretch is cross-correlated
// with the music file decoded by the player's own decoder. A recorded sample's time comes from
// the capture's deliveries: samples arrive late, never early, so the earliest delivery bounds
// them. The null sink keeps time by the same monotonic clock as this program.
//
// Prints, for stretches every half second from the music's first heard frame, how far the music
// heard lies from the clock, and exits 0 when each is within 50 ms with a clear match and the
// music was not moved back onto the clock before any dropout, 1 when not. A busy machine can leave the sound server
// unfed for a moment (a dropout: silence, then the music resumes later); only the stretches before the first dropout
// are measured, and exit code 2 says there were too few of them to judge (live_sound.sh tries again).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioOutput.h"
#include "audio/Music.h"
#include "audio/MusicSource.h"
#include "host/Host.h"
#include "shell/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kStartTick = 600;
constexpr int64_t kStartFrame = kStartTick * vt::kFramesPerTick;  // the music's sample at tick 600
constexpr double kRate = vt::kMusicRate;
constexpr int kStretches = 8;            // measured every half second from the music's first frame
constexpr double kStretchSpacing = 0.5;  // seconds
constexpr int kMinStretches = 2;         // measured before the first dropout, or try again
constexpr int kTooBusy = 2;              // exit code: too few stretches to measure
constexpr double kRecordSeconds = 4.5;   // after the hand-over, before the player is closed
constexpr size_t kWindow = 8192;         // frames per correlated stretch (186 ms)
constexpr int64_t kSearch = 13230;       // lags tried either side of the clock's position (300 ms)
constexpr double kToleranceMs = 50.0;
constexpr double kMinCorrelation = 0.9;
constexpr double kLoadLimitSeconds = 300.0;  // the sanitizer build loads slowly on a busy machine

double SecondsOf(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// The sink's monitor, recorded by PulseAudio's parec in a process of its own (SDL 2.26 records
// and plays in one process on one PulseAudio event loop, and its two threads then steal each
// other's wake-ups). A thread reads its output as it comes, keeps the last 16 s in a ring and
// the earliest "time minus frames so far" any read had: the time of frame 0.
class Recorder {
 public:
  static constexpr size_t kRingFrames = size_t(16 * kRate);

  Recorder() : ring_(2 * kRingFrames) {}
  ~Recorder() { Close(); }

  bool Open(std::string& error) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
      error = "cannot make a pipe";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // Small fragments, so each read is stamped close to its samples' arrival.
    char parec[] = "parec", raw[] = "--raw", format[] = "--format=s16le", rate[] = "--rate=44100",
         channels[] = "--channels=2", latency[] = "--latency-msec=5";
    char* argv[] = {parec, raw, format, rate, channels, latency, nullptr};
    const int spawned = posix_spawnp(&child_, "parec", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
      close(pipeEnds[0]);
      child_ = 0;
      error = "cannot start parec to record the sound server's monitor";
      return false;
    }
    reader_ = std::thread([this, fd = pipeEnds[0]] { Read(fd); });
    return true;
  }

  void Close() {
    if (child_ > 0) {
      kill(child_, SIGTERM);
      waitpid(child_, nullptr, 0);
      child_ = 0;
    }
    if (reader_.joinable()) reader_.join();
  }

  int64_t Frames() const { return frames_.load(); }
  // The time of recorded frame `k`, in seconds of the steady clock.
  double TimeOf(int64_t k) const { return frameZero_.load() + double(k) / kRate; }
  // Whether frame `k` is still in the ring.
  bool Holds(int64_t k) const { return k >= 0 && k < Frames() && Frames() - k <= int64_t(kRingFrames); }
  int16_t Sample(int64_t k, int channel) const { return ring_[2 * (size_t(k) % kRingFrames) + size_t(channel)]; }

 private:
  void Read(int fd) {
    std::vector<int16_t> chunk(2 * 4096);
    size_t pending = 0;  // bytes of a frame not yet whole
    int64_t k = 0;
    for (;;) {
      auto* bytes = reinterpret_cast<uint8_t*>(chunk.data());
      const ssize_t got = read(fd, bytes + pending, chunk.size() * 2 - pending);
      if (got <= 0) break;
      const double now = SecondsOf(Clock::now());
      const size_t have = pending + size_t(got), frames = have / 4;
      for (size_t i = 0; i < frames; ++i, ++k) {
        ring_[2 * (size_t(k) % kRingFrames)] = chunk[2 * i];
        ring_[2 * (size_t(k) % kRingFrames) + 1] = chunk[2 * i + 1];
      }
      pending = have - frames * 4;
      std::memmove(bytes, bytes + frames * 4, pending);
      frameZero_.store(std::min(frameZero_.load(), now - double(k) / kRate));
      frames_.store(k);
    }
    close(fd);
  }

  std::vector<int16_t> ring_;
  std::atomic<int64_t> frames_{0};
  std::atomic<double> frameZero_{1e300};
  pid_t child_ = 0;
  std::thread reader_;
};

// The player's own sound output, with the time it was first given music.
class StampedOutput final : public vt::AudioOutput {
 public:
  explicit StampedOutput(vt::AudioOutput& device) : device_(device) {}
  bool Open() override {
    opened_ = device_.Open();
    return opened_;
  }
  void Attach(vt::MusicSource* source) override {
    if (source && handOver_.load() != 0.0 && firstMove_.load() == 0.0) firstMove_.store(SecondsOf(Clock::now()));
    if (source && handOver_.load() == 0.0) handOver_.store(SecondsOf(Clock::now()));
    device_.Attach(source);
  }
  int64_t FramesHeard() const override { return device_.FramesHeard(); }
  bool Opened() const { return opened_; }
  double HandOver() const { return handOver_.load(); }
  // When the music was first moved back onto the clock after the hand-over; 0 = never.
  double FirstMove() const { return firstMove_.load(); }

 private:
  vt::AudioOutput& device_;
  bool opened_ = false;
  std::atomic<double> handOver_{0.0};
  std::atomic<double> firstMove_{0.0};
};

// The host's window, closed from another thread as a viewer would close it.
class ClosableWindow final : public vt::Window {
 public:
  explicit ClosableWindow(vt::Window& window) : window_(window) {}
  void Close() { closed_.store(true); }

  void Show() override { window_.Show(); }
  bool WaitsForRetrace() const override { return window_.WaitsForRetrace(); }
  bool PollEvent(vt::WindowEvent& event) override {
    if (!closed_.load()) return window_.PollEvent(event);
    event = vt::WindowEvent{vt::WindowEventType::Quit};
    return true;
  }
  void GetClientSize(uint32_t& width, uint32_t& height) override { window_.GetClientSize(width, height); }
  vt::DisplayMode GetDesktopMode() override { return window_.GetDesktopMode(); }
  void Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, vt::Format format) override {
    window_.Present(pixels, pitch, width, height, format);
  }

 private:
  vt::Window& window_;
  std::atomic<bool> closed_{false};
};

// The desktop host with its sound output stamped and its window closable.
class StampedHost final : public vt::Host {
 public:
  vt::DisplayOutcome OpenDisplay(const vt::DisplaySettings& display, vt::DeviceChoice choice,
                                 vt::GraphicsSetup& graphics) override {
    return host_->OpenDisplay(display, choice, graphics);
  }
  vt::Window& GetWindow() override { return window_; }
  vt::AudioOutput& Sound() override { return output_; }
  uint32_t Milliseconds() override { return host_->Milliseconds(); }
  void RunFrames(std::function<vt::FrameResult()> frame) override { host_->RunFrames(std::move(frame)); }
  const StampedOutput& Output() const { return output_; }
  void CloseWindow() { window_.Close(); }

 private:
  std::unique_ptr<vt::Host> host_ = vt::MakePlatformHost();
  StampedOutput output_{host_->Sound()};
  ClosableWindow window_{host_->GetWindow()};
};

// The music as the player decodes it, from `first` on, averaged to one channel.
std::vector<float> DecodeMusic(int64_t first, size_t frames, std::string& problem) {
  std::unique_ptr<vt::MusicSource> source = vt::OpenStreamSource("data\\music.mp3", problem);
  if (!source) return {};
  source->Seek(first);
  std::vector<int16_t> pcm(2 * frames);
  source->Pull(pcm.data(), frames);
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) mono[i] = 0.5f * (float(pcm[2 * i]) + float(pcm[2 * i + 1]));
  return mono;
}

struct Match {
  int64_t lag = 0;  // music frame − the clock's frame
  double correlation = -1.0;
};

// Normalised cross-correlation of `heard` against `music` at every lag in [−kSearch, kSearch]
// around index `expected` of `music`.
Match BestMatch(const std::vector<float>& heard, const std::vector<float>& music, int64_t expected) {
  double heardEnergy = 0.0;
  for (float h : heard) heardEnergy += double(h) * h;
  Match best;
  for (int64_t lag = -kSearch; lag <= kSearch; ++lag) {
    const float* m = music.data() + (expected + lag);
    float dot = 0.f, energy = 0.f;
    for (size_t i = 0; i < heard.size(); ++i) {
      dot += heard[i] * m[i];
      energy += m[i] * m[i];
    }
    if (energy <= 0.f || heardEnergy <= 0.0) continue;
    double c = double(dot) / std::sqrt(heardEnergy * double(energy));
    if (c > best.correlation) best = {lag, c};
  }
  return best;
}

// Dropouts: when the sound server is not fed in time (a busy machine) the sink plays silence and
// the music resumes later, behind by as long. The music here (0:30 onwards) never has both
// channels at zero for this long.
constexpr int64_t kDropoutFrames = 32;

bool Silent(const Recorder& r, int64_t k) { return r.Sample(k, 0) == 0 && r.Sample(k, 1) == 0; }

int64_t EndOfSilence(const Recorder& r, int64_t k) {
  while (r.Holds(k) && Silent(r, k)) ++k;
  return k;
}

bool DropoutAt(const Recorder& r, int64_t k) {
  for (int64_t i = k; i < k + kDropoutFrames; ++i)
    if (!r.Holds(i) || !Silent(r, i)) return false;
  return true;
}

// Frames of dropouts in [from, to).
int64_t DropoutFrames(const Recorder& r, int64_t from, int64_t to) {
  int64_t total = 0;
  for (int64_t k = from; k < to;) {
    if (DropoutAt(r, k)) {
      const int64_t end = std::min(EndOfSilence(r, k), to);
      total += end - k;
      k = end;
    } else {
      ++k;
    }
  }
  return total;
}

}  // namespace

int main() {
  std::string error;
  // The music around tick 600, the search margin either side included.
  const int64_t musicFirst = kStartFrame - 2 * kSearch;
  const size_t musicFrames = size_t((kRecordSeconds + 1) * kRate) + 4 * kSearch + kWindow;
  std::vector<float> music = DecodeMusic(musicFirst, musicFrames, error);
  if (music.empty()) {
    std::printf("live sound: cannot decode the show's music: %s\n", error.c_str());
    return 1;
  }

  Recorder recorder;
  if (!recorder.Open(error)) {
    std::printf("live sound: %s\n", error.c_str());
    return 1;
  }
  StampedHost host;
  const StampedOutput& output = host.Output();

  // Closes the player once enough has been recorded after the hand-over (or the load took far
  // too long), as closing its window would.
  std::atomic<bool> finished{false};
  std::thread closer([&] {
    const double begun = SecondsOf(Clock::now());
    while (!finished.load()) {
      const double handOver = output.HandOver();
      const double now = SecondsOf(Clock::now());
      bool enough =
          handOver != 0.0 && recorder.Frames() > 0 && recorder.TimeOf(recorder.Frames()) > handOver + kRecordSeconds;
      if (enough || now - begun > kLoadLimitSeconds) {
        host.CloseWindow();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  char arg0[] = "velturna", script[] = "x", width[] = "320", height[] = "240", bpp[] = "32", mode[] = "window",
       offset[] = "600";
  char* argv[] = {arg0, script, width, height, bpp, mode, offset, nullptr};
  const int code = vt::RunApplication(7, argv, host);
  finished.store(true);
  closer.join();
  recorder.Close();

  if (code != 0) {
    std::printf("live sound: the player ended with %d before it was closed\n", code);
    return 1;
  }
  if (!output.Opened()) {
    std::printf("live sound: the player found no sound device\n");
    return 1;
  }
  const double handOver = output.HandOver();
  if (handOver == 0.0) {
    std::printf("live sound: the player did not start the music within %.0f s\n", kLoadLimitSeconds);
    return 1;
  }

  // Silence until the music comes: the output fills with zeros until the hand-over.
  int64_t first = std::max<int64_t>(0, int64_t((handOver - recorder.TimeOf(0)) * kRate));
  while (recorder.Holds(first) && Silent(recorder, first)) ++first;
  if (!recorder.Holds(first)) {
    std::printf("live sound: nothing was heard after the music started\n");
    return 1;
  }
  // Up to where the player was closed (its music stops then).
  const int64_t end = std::min(recorder.Frames(), int64_t((handOver + kRecordSeconds - recorder.TimeOf(0)) * kRate));
  int64_t firstDropout = first;
  while (firstDropout < end && !DropoutAt(recorder, firstDropout)) ++firstDropout;
  const int64_t dropouts = DropoutFrames(recorder, first, end);

  int clean = 0;
  bool ok = true;
  for (int s = 0; s < kStretches; ++s) {
    // The stretch that starts s half-seconds after the music's first frame, and the music frame
    // the clock gives its first sample. Once the sound server has dropped out the music is
    // behind by however long it waited: only the stretches before the first dropout count.
    const int64_t k = first + int64_t(s * kStretchSpacing * kRate);
    if (k + int64_t(kWindow) > firstDropout) break;
    const double clockFrame = double(kStartFrame) + (recorder.TimeOf(k) - handOver) * kRate;
    const int64_t expected = int64_t(std::llround(clockFrame)) - musicFirst;
    std::vector<float> heard(kWindow);
    for (size_t i = 0; i < kWindow; ++i)
      heard[i] = 0.5f * (float(recorder.Sample(k + int64_t(i), 0)) + float(recorder.Sample(k + int64_t(i), 1)));
    const Match match = BestMatch(heard, music, expected);
    bool exact = match.correlation > 0.0;
    for (size_t i = 0; i < kWindow && exact; ++i) exact = heard[i] == music[size_t(expected + match.lag) + i];
    const double aheadMs = double(match.lag) * 1000.0 / kRate;
    const bool good = match.correlation >= kMinCorrelation && std::fabs(aheadMs) <= kToleranceMs;
    std::printf("live sound: %.1f s into the music: heard %.1f ms %s the clock (correlation %.4f%s)%s\n",
                s * kStretchSpacing, std::fabs(aheadMs), aheadMs >= 0 ? "ahead of" : "behind", match.correlation,
                exact ? ", sample for sample" : "", good ? "" : "  <- wrong");
    ok = ok && good;
    ++clean;
  }
  if (dropouts > 0)
    std::printf("live sound: the sound server dropped out %.2f s after the music started (%.0f ms in all)\n",
                double(firstDropout - first) / kRate, 1000.0 * double(dropouts) / kRate);
  if (!ok) {
    std::printf("live sound: the music heard is not the music at the clock's position (within %.0f ms)\n",
                kToleranceMs);
    return 1;
  }
  // The music follows the clock back after a dropout, and only then: the device's jitter moves
  // nothing.
  const double moved = output.FirstMove();
  if (moved != 0.0 && moved < recorder.TimeOf(firstDropout)) {
    std::printf("live sound: the music was moved %.2f s after the hand-over with no dropout before it\n",
                moved - handOver);
    return 1;
  }
  if (clean < kMinStretches) {
    std::printf("live sound: too few stretches before the first dropout (a busy machine)\n");
    return kTooBusy;
  }
  return 0;
}
