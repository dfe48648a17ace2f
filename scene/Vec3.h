// Three doubles: a point, normal or colour sum in the 3-D pipeline. Indexable so that code
// treating the axes alike (interpolation, extents) can loop over them.
#pragma once

namespace vt {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
  double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

}  // namespace vt
