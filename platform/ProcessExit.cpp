/*
 * Runs the installed handler first; without one, flushes stdio explicitly because _Exit need not,
 * and skips destructors.
 */
#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace vt {
namespace {
ExitHandler g_handler = nullptr;
}

void EndProcess(int code) {
  if (g_handler) g_handler(code);
  std::fflush(nullptr);
  std::_Exit(code);
}

ExitHandler SetExitHandler(ExitHandler handler) {
  ExitHandler previous = g_handler;
  g_handler = handler;
  return previous;
}

}  // namespace vt
