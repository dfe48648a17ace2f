#include "device/raster/SpanStepper.h"

namespace vt::raster {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

SpanStepper::SpanStepper(const TriangleSetup& s, int32_t y) : minX(s.minX), maxX(s.maxX) {
  for (int k = 0; k < 3; ++k) {
    const int64_t c = s.e0[k] + s.ej[k] * y, step = s.ei[k];
    if (step == 0) {
      kind[k] = Flat, rest[k] = c, restStep[k] = -s.ej[k], d[k] = 1, bound[k] = boundStep[k] = 0;
      continue;
    }
    // Rising: the bound is ceil(-c / step); falling: floor(c / -step). Both step by the row's
    // change of the value divided (the numerator moves by -ej rising, by ej falling).
    const bool rising = step > 0;
    kind[k] = rising ? Rising : Falling;
    d[k] = rising ? step : -step;
    const int64_t n = rising ? -c : c, dn = rising ? -s.ej[k] : s.ej[k];
    if (rising) {
      bound[k] = -FloorDiv(-n, d[k]);
      rest[k] = d[k] * bound[k] - n;
    } else {
      bound[k] = FloorDiv(n, d[k]);
      rest[k] = d[k] - 1 - (n - d[k] * bound[k]);
    }
    boundStep[k] = FloorDiv(dn, d[k]);
    restStep[k] = dn - d[k] * boundStep[k];
  }
}

}  // namespace vt::raster
