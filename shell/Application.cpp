#include "shell/Application.h"

#include <cstdio>
#include <memory>

#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "shell/CommandLine.h"
#include "shell/DemoClock.h"
#include "shell/DeviceSetup.h"
#include "shell/PlayerDevice.h"
#include "shell/SdlWindow.h"

namespace vt {
namespace {

// What EndProcess throws while the show runs.
struct ShowEnded {
  int code;
};

}  // namespace

int RunApplication(int argc, char** argv) {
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

  SdlWindow window;
  GraphicsSetup graphics;
  if (std::optional<int> failed = OpenWindowAndDevice(window, settings, graphics)) return *failed;
  window.Show();

  // The show ends from deep inside a frame or the load phase (its exit time, a fatal load or
  // music error); here that unwinds to this frame so the player and the device are given back
  // before the process ends with the show's code.
  ExitHandler previousHandler = SetExitHandler([](int code) { throw ShowEnded{code}; });
  auto player = std::make_unique<DemoPlayer>();
  int code = 0;
  try {
    player->UseOutput(PlayerOutputOf(graphics, settings.width, settings.height));
    if (!player->StartUp(settings.scriptName.c_str())) EndProcess(1);

    DemoClock clock;
    clock.Start(MillisecondsNow());
    for (;;) {
      WindowEvent event;
      if (window.PollEvent(event)) {
        if (event == WindowEvent::Quit) break;
        continue;
      }
      player->Frame(clock.ticks + settings.startOffset);
      clock.Advance(MillisecondsNow());
      graphics.device->Present();
    }
  } catch (const ShowEnded& ended) {
    code = ended.code;
  }
  // The player's objects are the device's: they go first.
  player.reset();
  ReleaseGraphicsDevice();
  SetExitHandler(previousHandler);
  return code;
}

}  // namespace vt
