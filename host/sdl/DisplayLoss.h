// What the player does when the X server it shows on goes away: one line on stderr and exit code
// 1, within a moment, whichever path noticed first. Without this, Xlib ends the process with a
// message of its own (two lines, sometimes), and a GL driver whose connection breaks while it
// sets itself up may crash instead.
#pragma once

namespace vt {

// Ignores SIGPIPE (a closed connection or pipe is an error on the write), installs Xlib's I/O
// error handler and a check on fatal signals (a crash while the display server cannot be
// reached is reported as the lost display). Call before the video system starts; later calls
// do nothing.
void WatchForLostDisplay();

// Opens a second connection to the display, watched by a thread of its own, so that a server
// that ends while the show loads (and nothing else talks to it) is noticed at once. Call after
// the video system has started on X11.
void WatchConnection();

// Whether the local X server named by DISPLAY no longer accepts connections. False for a display
// that is not local (nothing can be said about it) and before WatchForLostDisplay.
bool DisplayServerGone();

// Says that the display went away and ends the process with 1, releasing nothing.
[[noreturn]] void EndForLostDisplay();

}  // namespace vt
