// A lens flare's square: it always faces the camera and is scaled by a real-time fade.
#include "scene/Camera.h"
#include "scene/SceneObject.h"

namespace vt {

namespace {

// A full fade, 0 to flareSize or back, takes 500 ms whatever the size.
constexpr double kFadePerMs = 0.002;

}  // namespace

void FlareObject::UpdateTransform() {
  const double t = double(nowMs);
  if (fadeOutStart >= 0.0) {
    intensity = intensityAtStart - (t - fadeOutStart) * kFadePerMs * flareSize;
    if (intensity < 0.0) intensity = 0.0;
  } else if (fadeInStart >= 0.0) {
    intensity = (t - fadeInStart) * kFadePerMs * flareSize + intensityAtStart;
    if (intensity > flareSize) intensity = flareSize;
  } else {
    intensity = flareSize;
  }

  // The ordinary transform with the camera's own angles as the object's, so the square faces
  // the camera squarely, and each row scaled by intensity as well.
  const double ownPitch = pitch, ownHeading = heading, ownBank = bank;
  const Vec3 ownScale = scale;
  pitch = camera->pitch;
  heading = camera->heading;
  bank = camera->bank;
  scale = Vec3{ownScale.x * intensity, ownScale.y * intensity, ownScale.z * intensity};
  SceneObject::UpdateTransform();
  pitch = ownPitch;
  heading = ownHeading;
  bank = ownBank;
  scale = ownScale;
}

bool FlareObject::FollowVisibility(bool visible) {
  if (!slowFlares) return visible;
  // The new fade shows from the next UpdateTransform on.
  if (!visible && fadeOutStart < 0.0) {
    fadeOutStart = double(nowMs);
    intensityAtStart = intensity;
    fadeInStart = -1.0;
  }
  if (visible && fadeInStart < 0.0) {
    fadeInStart = double(nowMs);
    intensityAtStart = intensity;
    fadeOutStart = -1.0;
  }
  return intensity != 0.0;
}

}  // namespace vt
