// Rotation and matrix product, in the exact order of operations the transforms rely on.
#include "scene/Matrix.h"

#include <cmath>

namespace vt {

// Writes out a rotation in closed form and multiplies row-major matrices with a plain triple loop.
// The rotation's rows are orthonormal, so its transpose is its inverse, which
// Light::BuildCameraMatrix relies on.
void RotationMatrix(double pitch, double heading, double bank, double r[3][3]) {
  const double p = pitch * kDegreesToRadians;
  const double h = heading * kDegreesToRadians;
  const double b = bank * kDegreesToRadians;
  const double sP = std::sin(p), cP = std::cos(p);
  const double sH = std::sin(h), cH = std::cos(h);
  const double sB = std::sin(b), cB = std::cos(b);
  r[0][0] = cH * cB + sP * sH * sB;
  r[0][1] = cP * sB;
  r[0][2] = sP * cH * sB - sH * cB;
  r[1][0] = sP * sH * cB - cH * sB;
  r[1][1] = cP * cB;
  r[1][2] = sP * cH * cB + sH * sB;
  r[2][0] = cP * sH;
  r[2][1] = -sP;
  r[2][2] = cP * cH;
}

void MultiplyMatrices(const double* a, const double* b, double* c, int rows, int inner, int columns) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Elements are summed in place, so c must not overlap a or b, whose values later elements
      // still read.
      double& out = c[i * columns + j];
      out = 0.0;
      for (int k = 0; k < inner; ++k) out += a[i * inner + k] * b[k * columns + j];
    }
  }
}

}  // namespace vt
