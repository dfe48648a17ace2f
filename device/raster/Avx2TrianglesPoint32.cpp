// The AVX2 triangle loops for point-sampled draws on 32-bit targets.
#include "device/raster/Avx2TriangleLoop.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include "device/raster/BeginAvx2Target.h"

namespace vt::raster::avx2 {
template TriangleKernel KernelOf<Tex::Point, false>(Mix, Out, const DrawState&, bool);
}  // namespace vt::raster::avx2

#include "device/raster/EndTarget.h"
#endif
