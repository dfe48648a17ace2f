// Fuzz target: the surface flags reader on arbitrary files (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::SurfaceFlags(data, size);
  return 0;
}
