// Drawing a whole scene into a 512 x 512 picture, so the rest of the frame can show it like any
// other picture (`renderinpic`).
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"
#include "pipeline/FrameContext.h"

namespace vt {

class Picture;
class Scene;

constexpr int32_t kRenderPictureSize = 512;

// Draws `scene` at `sceneTime` (its flares at the frame's `nowMs`) into the picture's texture: straight into it when
// `pictureFallback` is 0 (with `pictureDepth` as depth buffer), else into the back buffer's
// top-left 512 x 512 and copied from there. Puts back the back buffer and its depth surface as
// render target, and the scene's output size as outputWidth x outputHeight.
void RenderSceneToPicture(const FrameOutput& output, Picture& picture, Scene& scene, double sceneTime, uint32_t nowMs,
                          int32_t pictureFallback, Surface* pictureDepth, int32_t outputWidth, int32_t outputHeight);

}  // namespace vt
