// Which family of inner loops the CPU runs and the programs draw with, and the vector kernel for
// a draw's states: the loops themselves are in Avx2TriangleLoop.h, compiled per filter and width.
#include "device/raster/Avx2Triangles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/raster/Avx2TriangleLoop.h"
#include "device/raster/KernelChoice.h"
#include "device/raster/PixelPipeline.h"

namespace vt::raster {

#if defined(__x86_64__) && defined(__GNUC__)

// Asks the CPU at run time, so one binary can carry loops that the machine may lack.
bool Supports(KernelFamily family) {
  switch (family) {
    case KernelFamily::Scalar:
      return true;
    case KernelFamily::Avx2:
      return __builtin_cpu_supports("avx2");
    case KernelFamily::Avx512:
      // AVX2 is tested as well because this family still takes the AVX2 loops for draws its wider
      // ones don't cover.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  }
  return false;
}

KernelFamily BestKernelFamily() {
  // The lambda runs on the first call only, so later changes to the environment variable have no
  // effect and the note is printed at most once.
  static const KernelFamily best = [] {
    const KernelFamily widest = Supports(KernelFamily::Avx512) ? KernelFamily::Avx512
                                : Supports(KernelFamily::Avx2) ? KernelFamily::Avx2
                                                               : KernelFamily::Scalar;
    std::string note;
    const KernelFamily chosen = ChooseKernelFamily(std::getenv("VELTURNA_KERNELS"), widest, Supports, note);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    return chosen;
  }();
  return best;
}

bool HasVectorKernels() { return BestKernelFamily() != KernelFamily::Scalar; }

#include "device/raster/BeginAvx2Target.h"

TriangleKernel SelectKernel(const DrawState& st) { return SelectKernel(st, BestKernelFamily()); }

// Turns run-time state into template arguments: filter and width are fixed here, while blend and
// depth output go to KernelOf as values. A bilinear draw on X8R8G8B8 with a D16 depth test gets
// KernelOf<Tex::Bilinear, false> with Out::D16.
TriangleKernel SelectKernel(const DrawState& st, KernelFamily family) {
  using avx2::KernelOf, avx2::Mix, avx2::MixOf, avx2::Out, avx2::Tex;
  if (family == KernelFamily::Scalar) return nullptr;
  const Tex t = !st.textured ? Tex::None : st.sampler.bilinear ? Tex::Bilinear : Tex::Point;
  const Mix m = MixOf(st);
  // Without a depth test the depth format is not looked at; with one, every format but D16 is
  // handled as D24.
  const Out o = !st.depthTest ? Out::NoDepth : st.target.depthFormat == Format::D16 ? Out::D16 : Out::D24;
  // Any format not listed here counts as 16-bit, so a new 32-bit target format must be added.
  const bool narrow = !(st.target.format == Format::A8R8G8B8 || st.target.format == Format::X8R8G8B8);
  const bool picture512 = family == KernelFamily::Avx512;
  switch (t) {
    case Tex::None:
      return narrow ? KernelOf<Tex::None, true>(m, o, st, picture512)
                    : KernelOf<Tex::None, false>(m, o, st, picture512);
    case Tex::Point:
      return narrow ? KernelOf<Tex::Point, true>(m, o, st, picture512)
                    : KernelOf<Tex::Point, false>(m, o, st, picture512);
    // Leaves the switch for the return below, so every path yields a kernel.
    case Tex::Bilinear:
      break;
  }
  return narrow ? KernelOf<Tex::Bilinear, true>(m, o, st, picture512)
                : KernelOf<Tex::Bilinear, false>(m, o, st, picture512);
}

#include "device/raster/EndTarget.h"

#else

// On other compilers or processors only Scalar exists, the environment is not read and both
// selectors return nullptr.
bool Supports(KernelFamily family) { return family == KernelFamily::Scalar; }
KernelFamily BestKernelFamily() { return KernelFamily::Scalar; }
bool HasVectorKernels() { return false; }
TriangleKernel SelectKernel(const DrawState&) { return nullptr; }
TriangleKernel SelectKernel(const DrawState&, KernelFamily) { return nullptr; }

#endif

}  // namespace vt::raster
