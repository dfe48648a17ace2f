#include "tools/play/PreviewShow.h"

#include <algorithm>
#include <cmath>

#include "device/SoftwareDevice.h"
#include "platform/DemoTicks.h"
#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"
#include "script/BuiltinScript.h"
#include "text/AtlasFont.h"

namespace vt::tool {
namespace {

// What EndProcess becomes while the preview runs: the call unwinds to whoever asked.
struct ShowEnded {
  int code;
};

// The preview's tick on the millisecond clock.
uint32_t MillisecondsAt(double tick) { return uint32_t(MillisecondsOfTicks(std::max(0.0, tick))); }

// While alive: every file the platform reads is noted in `reads` (when given) as it stood just
// before the read, and the last problem line is kept in `problem` (the one that ended a load;
// earlier ones may be warnings). Listeners set before are still told.
class Listening {
 public:
  Listening(FileWatch* reads, std::string* problem)
      : savedReads_(reads_),
        savedProblem_(problem_),
        savedPreviousRead_(previousRead_),
        savedPreviousProblem_(previousProblem_) {
    reads_ = reads;
    problem_ = problem;
    if (reads) previousRead_ = SetFileReadListener(NoteRead);
    previousProblem_ = SetProblemListener(NoteProblem);
  }
  ~Listening() {
    if (reads_) SetFileReadListener(previousRead_);
    SetProblemListener(previousProblem_);
    reads_ = savedReads_;
    problem_ = savedProblem_;
    previousRead_ = savedPreviousRead_;
    previousProblem_ = savedPreviousProblem_;
  }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  static void NoteRead(const std::string& path) {
    if (reads_) reads_->Note(path);
    if (previousRead_) previousRead_(path);
  }
  static void NoteProblem(const std::string& line) {
    if (problem_) *problem_ = line;
    if (previousProblem_) previousProblem_(line);
  }
  // The listeners are plain functions: what they write to lives here, one Listening at a time
  // (an inner one puts the outer one's back).
  static inline FileWatch* reads_ = nullptr;
  static inline std::string* problem_ = nullptr;
  static inline FileReadListener previousRead_ = nullptr;
  static inline ProblemListener previousProblem_ = nullptr;
  FileWatch* savedReads_;
  std::string* savedProblem_;
  FileReadListener savedPreviousRead_;
  ProblemListener savedPreviousProblem_;
};

// Seeks `player`, the process exit that a failed music load may ask for turned into false.
bool Seek(DemoPlayer& player, double now) {
  try {
    return player.SeekTo(now, kGridFps);
  } catch (const ShowEnded&) {
    return false;
  }
}

}  // namespace

PreviewShow::PreviewShow(std::string scriptFile) : scriptFile_(std::move(scriptFile)) {
  previousHandler_ = SetExitHandler([](int code) { throw ShowEnded{code}; });
}

PreviewShow::~PreviewShow() {
  // The player's objects are the device's: they go first.
  player_.reset();
  graphics_.Release();
  SetExitHandler(previousHandler_);
}

bool PreviewShow::OpenDevice(Presenter& presenter, const DisplaySettings& display, DeviceKind kind,
                             std::string& error) {
  std::string reason;
  if (Failed(graphics_.Create(presenter, display, kind, reason))) {
    error = kind == DeviceKind::Gl ? "cannot start the GL device: " + reason : "cannot create the graphics device";
    return false;
  }
  return true;
}

void PreviewShow::SetRasterizerThreads(int threads) {
  if (auto* software = dynamic_cast<SoftwareDevice*>(graphics_.device)) software->SetThreads(threads);
}

bool PreviewShow::Load(double now, bool musicOn, std::string& error) {
  FileWatch reads;
  std::string problem;
  bool ok = true;
  {
    Listening listening(&reads, &problem);
    auto fresh = std::make_unique<DemoPlayer>();
    std::string text;
    if (!scriptFile_.empty()) {
      std::vector<uint8_t> bytes;
      std::string reason;
      ok = ReadWholeFile(scriptFile_.c_str(), bytes, reason);
      if (!ok) ReportProblem(scriptFile_.c_str(), reason);
      // The script is a zero-terminated text: a zero byte inside it ends it there.
      text.assign(bytes.begin(), bytes.end());
      text = text.c_str();
    } else {
      text = BuiltinScript();
    }
    if (ok) {
      fresh->UseOutput(graphics_.OutputFor(int32_t(graphics_.width), int32_t(graphics_.height)));
      fresh->UseMillisecondClock([this] { return milliseconds_; });
      fresh->UseScript(text);
      try {
        ok = fresh->StartUp(scriptFile_.c_str());
      } catch (const ShowEnded&) {
        ok = false;
      }
    }
    if (ok) {
      // Both shows play through the one sound output: the old one's music stops before the new
      // one cues its own.
      if (player_) player_->StopMusic();
      if (!musicOn) fresh->StopMusic();
      milliseconds_ = MillisecondsAt(now);
      ok = Seek(*fresh, now);
      if (ok) player_ = std::move(fresh);
    }
    fresh.reset();  // a failed player goes while the device is there, its music with it
    if (!ok && player_ && musicOn) player_->CueMusic(now, kGridFps);
    if (!ok && problem.empty())
      ReportProblem(scriptFile_.empty() ? "the built-in script" : scriptFile_.c_str(), "the load failed");
  }

  // A failed load keeps watching what the last good one read, and adds what it tried.
  if (ok) watch_.Clear();
  watch_.Merge(reads);
  if (!ok) error = problem;
  return ok;
}

bool PreviewShow::SeekTo(double now, bool musicOn) {
  if (!player_) return false;
  milliseconds_ = MillisecondsAt(now);
  Listening listening(nullptr, &problem_);
  if (!musicOn) player_->StopMusic();
  return Seek(*player_, now);
}

bool PreviewShow::TakeProblem(std::string& line) {
  if (problem_.empty()) return false;
  line = problem_;
  problem_.clear();
  return true;
}

void PreviewShow::Draw(double now, const std::vector<std::string>& overlay) {
  if (!player_) return;
  milliseconds_ = MillisecondsAt(now);
  GraphicsDevice* device = player_->Device();
  {
    Listening listening(nullptr, &problem_);
    // A frame that fails (a music switch whose file is missing) has marked what failed done: the
    // second try draws the frame without it.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        player_->Frame(std::min(now, LastTick()));
        break;
      } catch (const ShowEnded&) {
        device->EndScene();
      }
    }
  }
  if (AtlasFont* font = player_->LoadingFont(); font && !overlay.empty()) {
    device->BeginScene();
    float lineHeight = float(font->height) * 1.5f;
    float y = 4.0f;
    for (const std::string& line : overlay) {
      // The font has glyphs for printable ASCII only.
      std::string shown = line;
      for (char& c : shown)
        if (c < 32 || c > 126) c = '?';
      font->DrawText(5.0f, y + 1.0f, 0xFF000000u, shown.c_str(), 0);
      font->DrawText(4.0f, y, 0xFFFFFFFFu, shown.c_str(), 0);
      y += lineHeight;
    }
    device->EndScene();
  }
  device->Present();
}

void PreviewShow::StopMusic() {
  if (player_) player_->StopMusic();
}

bool PreviewShow::CueMusic(double now) { return player_ && player_->CueMusic(now, kGridFps); }

double PreviewShow::LastTick() const {
  if (!player_ || player_->ExitTick() == -1) return 1e9;
  return player_->ExitTick() - 0.05;
}

}  // namespace vt::tool
