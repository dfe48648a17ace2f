// A lens flare's square: it always faces the camera and is scaled by its current intensity.
#include "scene/Camera.h"
#include "scene/SceneObject.h"

namespace vt {

void FlareObject::UpdateTransform(int32_t width, int32_t height) {
  // The ordinary transform with the camera's own angles as the object's, so the square faces
  // the camera squarely, and each row scaled by intensity as well.
  const double ownPitch = pitch, ownHeading = heading, ownBank = bank;
  const Vec3 ownScale = scale;
  pitch = camera->pitch;
  heading = camera->heading;
  bank = camera->bank;
  scale = Vec3{ownScale.x * intensity, ownScale.y * intensity, ownScale.z * intensity};
  SceneObject::UpdateTransform(width, height);
  pitch = ownPitch;
  heading = ownHeading;
  bank = ownBank;
  scale = ownScale;
}

}  // namespace vt
