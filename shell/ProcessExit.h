// The one way the show ends the process from deep inside a frame or the load phase (the show's
// exit time, a fatal load or music error). Tests and the offline renderer install their own
// handler to see the code instead of dying.
#pragma once

namespace vt {

using ExitHandler = void (*)(int code);

// Ends the process with `code` without releasing anything, unless a handler is installed; a
// handler must not return (it may throw or longjmp).
[[noreturn]] void EndProcess(int code);

// Installs a handler (null restores the default); returns the previous one.
ExitHandler SetExitHandler(ExitHandler handler);

}  // namespace vt
