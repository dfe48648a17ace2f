// Which family of inner loops the programs and benchmarks draw with: the widest the CPU runs, or
// the one VELTURNA_KERNELS names, so that the figures of a narrower machine can be measured on a
// wider one.
#pragma once

#include <string>

#include "device/raster/Avx2Triangles.h"

namespace vt::raster {

// `requested` (null or empty: no request) is "scalar", "avx2" or "avx512"; `widest` is the widest
// family the CPU runs and `supports` tells whether it runs a family. A name this code does not
// know, or a family the CPU lacks, gives `widest`, with `note` saying so in one line (otherwise
// `note` is left empty).
KernelFamily ChooseKernelFamily(const char* requested, KernelFamily widest, bool (*supports)(KernelFamily),
                                std::string& note);

// The family's name as VELTURNA_KERNELS spells it.
const char* KernelFamilyName(KernelFamily family);

}  // namespace vt::raster
