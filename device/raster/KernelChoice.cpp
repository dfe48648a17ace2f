/*
 * Matches the requested name, ignoring case, against the spellings KernelFamilyName returns, which
 * the notes reuse, and falls back to the widest family with a note when the request cannot be met.
 */
#include "device/raster/KernelChoice.h"

#include <strings.h>

namespace vt::raster {

const char* KernelFamilyName(KernelFamily family) {
  switch (family) {
    case KernelFamily::Scalar:
      return "scalar";
    case KernelFamily::Avx2:
      return "avx2";
    case KernelFamily::Avx512:
      return "avx512";
  }
  return "scalar";
}

KernelFamily ChooseKernelFamily(const char* requested, KernelFamily widest, bool (*supports)(KernelFamily),
                                std::string& note) {
  note.clear();
  if (requested == nullptr || *requested == '\0') return widest;
  for (KernelFamily family : {KernelFamily::Scalar, KernelFamily::Avx2, KernelFamily::Avx512}) {
    if (strcasecmp(requested, KernelFamilyName(family)) != 0) continue;
    // Only the family named is tested; `widest` is returned untested, so the caller must pass one
    // the CPU runs.
    if (supports(family)) return family;
    note = std::string("VELTURNA_KERNELS=") + requested + ": this CPU does not run it; drawing with " +
           KernelFamilyName(widest);
    return widest;
  }
  note = std::string("VELTURNA_KERNELS=") + requested +
         ": not a kernel family (scalar, avx2 or avx512); drawing with " + KernelFamilyName(widest);
  return widest;
}

}  // namespace vt::raster
