// Fuzz target: the image loader (JPEG and PNG) and the texture loader behind it (body in FuzzTargets.h).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::fuzz::ImageFile(data, size);
  return 0;
}
