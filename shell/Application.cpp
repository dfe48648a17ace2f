#include "shell/Application.h"

#include <cstdio>
#include <memory>

#include "player/DemoPlayer.h"
#include "shell/CommandLine.h"
#include "shell/DemoClock.h"
#include "shell/DeviceSetup.h"
#include "shell/ProcessExit.h"
#include "shell/SdlWindow.h"

namespace vt {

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
  std::string error;
  if (!window.Open(settings.width, settings.height, settings.fullScreen, error)) {
    // Without a device there is no show; this ends quietly with 0, but says why.
    std::fprintf(stderr, "velturna: %s\n", error.c_str());
    return 0;
  }
  GraphicsSetup graphics;
  DisplaySettings display{!settings.fullScreen, uint32_t(settings.width), uint32_t(settings.height),
                          uint32_t(settings.bitsPerPixel)};
  if (Failed(CreateGraphicsDevice(window, display, graphics))) {
    std::fprintf(stderr, "velturna: cannot create the graphics device\n");
    ReleaseGraphicsDevice();
    return 0;
  }
  window.Show();

  // The player lives until the process ends; the show's end leaves it without tearing down.
  auto player = std::make_unique<DemoPlayer>();
  player->device = graphics.device;
  player->width = settings.width;
  player->height = settings.height;
  player->batchA = graphics.batchA;
  player->batchB = graphics.batchB;
  player->depthFormat = graphics.depthFormat;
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
  ReleaseGraphicsDevice();
  return 0;
}

}  // namespace vt
