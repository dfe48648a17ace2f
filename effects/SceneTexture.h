// A texture a scene is drawn into: a render target when the device offers one, otherwise a plain
// texture that copies from the back buffer fill. The crossfade and the pictures of `createpic`
// both use one.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"
#include "pipeline/FrameContext.h"

namespace vt {

class Scene;

enum class SceneTextureMode { RenderTarget, Copy };

// A width x height texture in the display's format, first as a render target, then
// as a plain texture; `mode` says which was made. Null when neither could be.
Texture* CreateSceneTexture(GraphicsDevice* device, uint32_t width, uint32_t height, SceneTextureMode& mode);

// Draws `scene` at `sceneTime` (its flares at the frame's `nowMs`) into `target` with `depth` as
// its depth buffer, then puts `backBuffer` and the depth surface that was current back as the
// render target.
void RenderSceneInto(const FrameOutput& output, Surface* target, Surface* depth, Surface* backBuffer, Scene& scene,
                     double sceneTime, uint32_t nowMs);

}  // namespace vt
