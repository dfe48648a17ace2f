// A point light of a scene: colour, optional falloff range, its motion path, and its
// per-frame position in camera space.
#pragma once

#include <cstdint>

#include "scene/MotionKey.h"
#include "scene/Vec3.h"

namespace vt {

class Camera;

class Light {
 public:
  // cameraMatrix from the camera's evaluated position and angles (negated), then
  // cameraPosition from it; the list draw operations call both, in that order, every frame.
  void BuildCameraMatrix();
  void TransformToCamera();

  Vec3 position;        // world, from the path × 100
  Vec3 cameraPosition;  // camera space, per frame
  Vec3 colour;          // r, g, b: LightColor × intensity / 255
  // 0: no falloff; > 0: range in scene units; -1: falloff with zero range (such a light is kept
  // out of a full scene's light list).
  double range = 0.0;
  Light* next = nullptr;
  Camera* camera = nullptr;
  double cameraMatrix[4][3] = {};
  int32_t keyCount = 0;
  const MotionKey* keys = nullptr;
  bool keyRoom = false;    // as SceneObject::keyRoom
  double flareSide = 0.0;  // side of the light's lens flare; 0 when it has none
};

// A scene's lights in file order.
struct LightList {
  void Append(Light* light) {
    light->next = nullptr;
    if (tail) {
      tail->next = light;
    } else {
      head = light;
    }
    tail = light;
  }
  int32_t Count() const {
    int32_t n = 0;
    for (const Light* l = head; l; l = l->next) ++n;
    return n;
  }

  Light* head = nullptr;
  Light* tail = nullptr;
};

}  // namespace vt
