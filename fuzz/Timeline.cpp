// Fuzz target: the timeline parser over arbitrary script text (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::Timeline(data, size);
  return 0;
}
