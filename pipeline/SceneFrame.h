// The scene frame: one scene drawn into the current render target at one scene time.
#pragma once

#include <cstdint>

#include "pipeline/FrameContext.h"

namespace vt {

class Scene;
class SceneObject;

// Clears the target to the fog colour, wraps t into the scene's frames, animates and
// transforms every object, light and the camera, and draws the five render lists in their
// fixed order with their blending; the flares fade by `nowMs`, the millisecond clock value of
// the frame. Records t as the scene's currentTime.
void RenderSceneFrame(Scene& scene, const FrameOutput& output, double t, uint32_t nowMs);

// One object's transform for the frame, as the scene frame does it after the motion: a flare's
// intensity at the frame's clock, the object-to-camera transform, the camera points and their
// projection.
void TransformObject(SceneObject& object, const FrameContext& frame);

}  // namespace vt
