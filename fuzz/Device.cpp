// Fuzz target: device calls played on the fast path (several threads) and on the reference path;
// any difference in results or pixels ends the run (body in DeviceCalls.h).
#include <cstdio>
#include <cstdlib>

#include "fuzz/DeviceCalls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string difference = vt::fuzz::CompareDevicePaths(data, size);
  if (!difference.empty()) {
    std::fprintf(stderr, "device paths differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
