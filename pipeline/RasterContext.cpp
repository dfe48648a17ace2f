// The context's own small operations; the emitters live in TriangleEmission.cpp and
// LineEmission.cpp.
#include "pipeline/RasterContext.h"

namespace vt {

void RasterContext::Reset() {
  transparency = -1;
  fogFadesAlpha = false;
}

bool RasterContext::IsBackFacing() const {
  const ScreenPoint& p0 = *points[0];
  const ScreenPoint& p1 = *points[1];
  const ScreenPoint& p2 = *points[2];
  const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
  return !(area > 0.0);
}

}  // namespace vt
