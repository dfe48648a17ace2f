// Fuzz target: the key-map parser over arbitrary text (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::KeyMapText(data, size);
  return 0;
}
