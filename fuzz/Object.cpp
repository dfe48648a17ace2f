// Fuzz target: the LightWave object reader on arbitrary files (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::ObjectFile(data, size);
  return 0;
}
