// The AVX2 picture loops for 16-bit targets.
#include "device/raster/Avx2PictureLoop.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include "device/raster/BeginAvx2Target.h"

namespace vt::raster::avx2 {
// TriangleAvx2 sees only the declaration in Avx2Pictures.h, so each blend it calls with Narrow
// true needs its instantiation here, or the program does not link.
template bool DrawPicture<Mix::Off, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Lerp, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Add, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::AddSrcAlpha, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
// Mix::Generic needs no line: TriangleAvx2 rules it out with if constexpr before it names
// DrawPicture.
template bool DrawPicture<Mix::AddSrcColor, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
}  // namespace vt::raster::avx2

#include "device/raster/EndTarget.h"
#endif
