// The scene's camera: its evaluated position and angles, and its motion path.
#pragma once

#include <cstdint>

#include "scene/MotionKey.h"
#include "scene/Vec3.h"

namespace vt {

class Camera {
 public:
  double focalLength = 0.0;  // pixels; width / (3.23 / zoomFactor), set every frame
  Vec3 position;
  double pitch = 0.0;  // degrees
  double heading = 0.0;
  double bank = 0.0;
  int32_t keyCount = 0;
  const MotionKey* keys = nullptr;
};

}  // namespace vt
