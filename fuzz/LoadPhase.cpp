// Fuzz target: the load-phase reader over arbitrary script text (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::LoadPhase(data, size);
  return 0;
}
