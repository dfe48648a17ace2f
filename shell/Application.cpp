#include "shell/Application.h"

#include <cstdio>
#include <vector>

#include "player/DemoPlayer.h"
#include "shell/CommandLine.h"
#include "shell/DemoClock.h"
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

  SdlWindow window;
  std::string error;
  if (!window.Open(settings.width, settings.height, settings.fullScreen, error)) {
    // Without a device there is no show; this ends quietly with 0, but says why.
    std::fprintf(stderr, "velturna: %s\n", error.c_str());
    return 0;
  }
  window.Show();

  std::vector<uint32_t> black(size_t(settings.width) * size_t(settings.height), 0);
  DemoClock clock;
  clock.Start(MillisecondsNow());
  for (;;) {
    WindowEvent event;
    if (window.PollEvent(event)) {
      if (event == WindowEvent::Quit) break;
      continue;
    }
    clock.Advance(MillisecondsNow());
    window.Present(black.data(), settings.width * 4, uint32_t(settings.width), uint32_t(settings.height),
                   Format::X8R8G8B8);
  }
  return 0;
}

}  // namespace vt
