// One key of a keyframed motion path, in the order a scene file's key line gives it followed by
// the frame number from the line after it. Positions are in file units (metres); evaluation
// multiplies them by 100.
#pragma once

namespace vt {

struct MotionKey {
  double x, y, z;               // position, file units
  double heading, pitch, bank;  // degrees
  double sx, sy, sz;            // scale
  double frame;                 // the key's time, in scene frames
};
static_assert(sizeof(MotionKey) == 10 * sizeof(double), "a key is ten channels");

class SceneObject;
class Camera;
class Light;

// Sets the owner's channels from the path at time t: Newton polynomials through up to four
// neighbouring keys (linear for a two-key path, quadratic in the first and last interval, cubic
// inside). Before the first key nothing is written. Objects take all nine channels, the camera
// position and angles, a light its position only.
void EvaluateMotion(int keyCount, const MotionKey* keys, double t, SceneObject& owner);
void EvaluateMotion(int keyCount, const MotionKey* keys, double t, Camera& owner);
void EvaluateMotion(int keyCount, const MotionKey* keys, double t, Light& owner);

// The value of one channel (0..9) of the path at t, or false before the first key or for an
// empty path. Positions come back in file units (not yet × 100).
bool EvaluateChannel(int keyCount, const MotionKey* keys, double t, int channel, double& value);

}  // namespace vt
