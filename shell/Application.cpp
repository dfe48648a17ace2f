#include "shell/Application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "device/DeviceKind.h"
#include "host/Host.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "shell/CommandLine.h"
#include "shell/DemoClock.h"

namespace vt {
namespace {

// What EndProcess throws while the show runs.
struct ShowEnded {
  int code;
};

// The device VELTURNA_DEVICE names: automatic when unset, and also for "auto", which asks the
// player to say in one line which device it chose and why. False after saying why when it names
// none.
bool DeviceChoiceFromEnvironment(DeviceChoice& choice, bool& sayChoice) {
  choice = DeviceChoice::Automatic;
  sayChoice = false;
  const char* name = std::getenv("VELTURNA_DEVICE");
  if (name == nullptr || *name == '\0') return true;
  if (std::string(name) == "auto") {
    sayChoice = true;
    return true;
  }
  DeviceKind kind;
  if (!ParseDeviceKind(name, kind)) {
    std::fprintf(stderr, "velturna: VELTURNA_DEVICE wants software, gl or auto (got '%s')\n", name);
    return false;
  }
  choice = kind == DeviceKind::Gl ? DeviceChoice::Gl : DeviceChoice::Software;
  return true;
}

// The show from start-up to its end, one frame per call, so a host that cannot block drives it
// as well as one that loops; start-up runs a load command per call, so that a host that shows
// only between calls shows the progress number. The show ends from deep inside a frame or the
// load phase (its exit time, a fatal load or music error); here that unwinds to the frame so the
// player and the device are given back before the process ends with the show's code. It owns
// what its frames use, so it lives on in the frame function of a host that returns at once.
class ShowRun {
 public:
  ShowRun(Host& host, std::unique_ptr<GraphicsSetup> graphics, const Settings& settings)
      : host_(host), graphics_(std::move(graphics)), settings_(settings) {
    previousHandler_ = SetExitHandler([](int code) { throw ShowEnded{code}; });
    SetDefaultAudioOutput(&host.Sound());
  }
  ~ShowRun() { Finish(); }
  ShowRun(const ShowRun&) = delete;
  ShowRun& operator=(const ShowRun&) = delete;

  // Done when the show is over; Code() then says how it ended.
  FrameResult Frame() {
    if (finished_) return FrameResult::Done;
    try {
      if (!started_) {
        StartUpStep();
        return FrameResult::Drawn;
      }
      WindowEvent event;
      if (host_.GetWindow().PollEvent(event)) {
        if (event.type != WindowEventType::Quit) return FrameResult::Drawn;
        Finish();
        return FrameResult::Done;
      }
      const double tick = clock_.ticks + settings_.startOffset;
      // As the player's re-sync sees it: the frame's tick against what is heard as the frame begins.
      double heard = 0.0;
      const bool known = player_->HeardTick(heard);
      host_.MusicLag(known, known ? tick - heard : 0.0);
      player_->Frame(tick);
      clock_.Advance(host_.Milliseconds());
      graphics_->device->Present();
      return FrameResult::Drawn;
    } catch (const ShowEnded& ended) {
      code_ = ended.code;
      Finish();
      return FrameResult::Done;
    }
  }

  int Code() const { return code_; }

 private:
  void StartUpStep() {
    if (!player_) {
      player_ = std::make_unique<DemoPlayer>();
      player_->UseMillisecondClock([this] { return host_.Milliseconds(); });
      player_->UseOutput(graphics_->OutputFor(settings_.width, settings_.height));
    }
    StartUpProgress progress = player_->StepStartUp();
    if (progress == StartUpProgress::Failed) EndProcess(1);
    if (progress == StartUpProgress::Loading) return;
    started_ = true;
    clock_.Start(host_.Milliseconds());
  }

  void Finish() {
    if (finished_) return;
    finished_ = true;
    // The player's objects are the device's: they go first.
    player_.reset();
    graphics_->Release();
    SetDefaultAudioOutput(nullptr);
    SetExitHandler(previousHandler_);
  }

  Host& host_;
  std::unique_ptr<GraphicsSetup> graphics_;
  const Settings settings_;
  std::unique_ptr<DemoPlayer> player_;
  bool started_ = false;
  DemoClock clock_;
  ExitHandler previousHandler_ = nullptr;
  bool finished_ = false;
  int code_ = 0;
};

}  // namespace

int RunApplication(int argc, char** argv) { return RunApplication(argc, argv, *MakePlatformHost()); }

int RunApplication(int argc, char** argv, Host& host) {
  CommandLine commandLine = ParseCommandLine(argc, argv);
  if (commandLine.action == CommandLineAction::ShowHelp) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (commandLine.action == CommandLineAction::ShowVersion) {
    std::fputs(VersionText(), stdout);
    return 0;
  }
  const Settings& settings = commandLine.settings;
  if (!commandLine.warning.empty()) std::fprintf(stderr, "velturna: %s\n", commandLine.warning.c_str());

  DeviceChoice choice;
  bool sayChoice;
  if (!DeviceChoiceFromEnvironment(choice, sayChoice)) return 1;
  auto graphics = std::make_unique<GraphicsSetup>();
  DisplaySettings display{!settings.fullScreen, uint32_t(settings.width), uint32_t(settings.height),
                          uint32_t(settings.bitsPerPixel)};
  DisplayOutcome outcome = host.OpenDisplay(display, choice, *graphics);
  if (!outcome.opened) {
    if (choice == DeviceChoice::Gl) {
      std::fprintf(stderr, "velturna: VELTURNA_DEVICE=gl, but the GL device cannot start: %s\n", outcome.error.c_str());
      return 1;
    }
    // Without a device there is no show; this ends quietly with 0, but says why.
    std::fprintf(stderr, "velturna: %s\n", outcome.error.c_str());
    return 0;
  }
  if (sayChoice) {
    if (outcome.glRefusal.empty())
      std::fprintf(stderr, "velturna: the GL device draws\n");
    else
      std::fprintf(stderr, "velturna: the software device draws: %s\n", outcome.glRefusal.c_str());
  }
  host.GetWindow().Show();

  auto run = std::make_shared<ShowRun>(host, std::move(graphics), settings);
  host.RunFrames([run, &host] {
    FrameResult result = run->Frame();
    if (result == FrameResult::Done) host.ShowEnded(run->Code());
    return result;
  });
  return run->Code();
}

}  // namespace vt
