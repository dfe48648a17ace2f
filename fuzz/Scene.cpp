// Fuzz target: the LightWave scene and key-scene readers on arbitrary files (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::SceneFile(data, size);
  return 0;
}
