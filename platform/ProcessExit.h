// The one way the show ends the process from deep inside a frame or the load phase (the show's
// exit time, a fatal load or music error). The player, the offline renderer and tests install a
// handler that unwinds to their frame loop, so what the show made is released before the end.
#pragma once

namespace vt {

using ExitHandler = void (*)(int code);

// Ends the process with `code` without releasing anything, unless a handler is installed; a
// handler must not return (it may throw or longjmp).
[[noreturn]] void EndProcess(int code);

// Installs a handler (null restores the default); returns the previous one.
ExitHandler SetExitHandler(ExitHandler handler);

}  // namespace vt
