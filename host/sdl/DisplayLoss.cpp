#include "host/sdl/DisplayLoss.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

namespace vt {
namespace {

// Everything the handlers need is made when the watch is installed: they may run inside a
// crash, where only async-signal-safe calls are allowed.
struct Watch {
  bool installed = false;
  bool local = false;  // DISPLAY names a server on this machine, so its sockets can be tried
  sockaddr_un abstractSocket{};
  socklen_t abstractLength = 0;
  sockaddr_un pathSocket{};
  socklen_t pathLength = 0;
  char line[200] = {};
  size_t lineLength = 0;
};
Watch watch;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previousActions[std::size(kFatalSignals)];

// The display number of ":N", ":N.S", "unix:N" or "unix:N.S"; -1 for anything else.
int LocalDisplayNumber(const char* name) {
  if (std::strncmp(name, "unix:", 5) == 0) name += 4;
  if (name[0] != ':' || name[1] < '0' || name[1] > '9') return -1;
  char* end = nullptr;
  long number = std::strtol(name + 1, &end, 10);
  if ((*end != '\0' && *end != '.') || number > 65535) return -1;
  return int(number);
}

void DescribeLocalServer(int number) {
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", number);
  size_t length = std::strlen(path);
  watch.pathSocket.sun_family = AF_UNIX;
  std::memcpy(watch.pathSocket.sun_path, path, length + 1);
  watch.pathLength = socklen_t(offsetof(sockaddr_un, sun_path) + length + 1);
  // The same name in the abstract namespace: a leading zero byte, no terminator.
  watch.abstractSocket.sun_family = AF_UNIX;
  std::memcpy(watch.abstractSocket.sun_path + 1, path, length);
  watch.abstractLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
  watch.local = true;
}

bool Accepts(const sockaddr_un& address, socklen_t length) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // cannot tell: assume the server is there
  bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(fd);
  return accepted;
}

// Xlib calls this when the connection breaks; the process must not return into Xlib.
int OnConnectionBroken(Display*) { EndForLostDisplay(); }

void OnFatalSignal(int signal) {
  if (DisplayServerGone()) EndForLostDisplay();
  // Not a lost display: the action that was there before takes the signal. A fault happens
  // again when this handler returns; the others are raised again.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
  if (signal != SIGSEGV && signal != SIGBUS) raise(signal);
}

}  // namespace

void WatchForLostDisplay() {
  if (watch.installed) return;
  watch.installed = true;
  const char* name = std::getenv("DISPLAY");
  if (name && LocalDisplayNumber(name) >= 0) DescribeLocalServer(LocalDisplayNumber(name));
  int length = std::snprintf(watch.line, sizeof watch.line, "velturna: lost the connection to the display %s\n",
                             name && *name ? name : "(DISPLAY is not set)");
  watch.lineLength = length > 0 ? std::min(size_t(length), sizeof watch.line - 1) : 0;

  // A write to a connection whose other end is gone (the display's socket, or stderr into a pipe
  // nobody reads) then fails with an error instead of raising a signal: Xlib reports the
  // display's through the handler below, and the line about it can no longer end in a signal
  // handler that waits for itself.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  XSetIOErrorHandler(OnConnectionBroken);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &previousActions[i]);
}

bool DisplayServerGone() {
  if (!watch.local) return false;
  return !Accepts(watch.abstractSocket, watch.abstractLength) && !Accepts(watch.pathSocket, watch.pathLength);
}

void WatchConnection() {
  // Xlib is thread-safe once the video system has called XInitThreads, which it does on start.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  // Nothing is asked of this connection, so it waits in the kernel until the server sends the
  // rare event every client gets, or goes away: then Xlib calls the handler above.
  std::thread([display] {
    XEvent event;
    for (;;) XNextEvent(display, &event);
  }).detach();
}

void EndForLostDisplay() {
  // Several threads may notice at once; the first says it and ends the process.
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  if (watch.lineLength > 0 && write(STDERR_FILENO, watch.line, watch.lineLength) < 0) {
    // Nothing more can be said.
  }
  _exit(1);
}

}  // namespace vt
