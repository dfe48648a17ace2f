// The player's entry: command line, window, device, start-up and the frame loop.
#pragma once

#include "host/Host.h"

namespace vt {

// On the host of this platform.
int RunApplication(int argc, char** argv);
// On a given host (a test's).
int RunApplication(int argc, char** argv, Host& host);

}  // namespace vt
