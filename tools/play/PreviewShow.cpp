#include "tools/play/PreviewShow.h"

#include <algorithm>
#include <cmath>
#include <set>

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

// What a load reads and says, gathered through the platform's listeners.
std::set<std::string>* g_filesRead = nullptr;
std::string* g_lastProblem = nullptr;
void NoteFileRead(const std::string& path) {
  if (g_filesRead) g_filesRead->insert(path);
}
// The last line is kept: the one that ended the load (earlier ones may be warnings).
void NoteProblem(const std::string& line) {
  if (g_lastProblem) *g_lastProblem = line;
}

}  // namespace

PreviewShow::PreviewShow(std::string scriptFile) : scriptFile_(std::move(scriptFile)) {
  previousHandler_ = SetExitHandler([](int code) { throw ShowEnded{code}; });
}

PreviewShow::~PreviewShow() {
  SetFileReadListener(nullptr);
  SetProblemListener(nullptr);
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
  std::set<std::string> filesRead;
  std::string problem;
  g_filesRead = &filesRead;
  g_lastProblem = &problem;
  SetFileReadListener(NoteFileRead);
  SetProblemListener(NoteProblem);

  auto fresh = std::make_unique<DemoPlayer>();
  std::string text;
  bool ok = true;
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
    if (ok) {
      // The old show goes (its music with it) before the new one cues its own.
      player_.reset();
      player_ = std::move(fresh);
      ok = SeekTo(now, musicOn);
    }
  }
  fresh.reset();  // a failed player goes while the device is there
  if (!ok && problem.empty())
    ReportProblem(scriptFile_.empty() ? "the built-in script" : scriptFile_.c_str(), "the load failed");
  SetFileReadListener(nullptr);
  SetProblemListener(nullptr);
  g_filesRead = nullptr;
  g_lastProblem = nullptr;

  // A failed load keeps watching what the last good one read, and adds what it tried.
  if (ok) watch_.Clear();
  if (!scriptFile_.empty()) watch_.Note(ResolvePath(scriptFile_.c_str()));
  for (const std::string& file : filesRead) watch_.Note(file);
  if (!ok) error = problem;
  return ok;
}

bool PreviewShow::SeekTo(double now, bool musicOn) {
  if (!player_) return false;
  milliseconds_ = MillisecondsAt(now);
  bool ok = false;
  try {
    ok = player_->SeekTo(now, kGridFps);
  } catch (const ShowEnded&) {
    ok = false;
  }
  if (!musicOn) StopMusic();
  return ok;
}

void PreviewShow::Draw(double now, const std::vector<std::string>& overlay) {
  if (!player_) return;
  milliseconds_ = MillisecondsAt(now);
  GraphicsDevice* device = player_->Device();
  try {
    player_->Frame(std::min(now, LastTick()));
  } catch (const ShowEnded&) {
    device->EndScene();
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
