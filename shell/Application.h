// The player's entry: command line, window, device, start-up and the frame loop.
#pragma once

namespace vt {
int RunApplication(int argc, char** argv);
}
