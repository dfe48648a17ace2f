// The crossfade between two scenes: the new scene is drawn to the back buffer, the old one to a
// texture (or the other way round when the device cannot render into textures), and the
// texture is laid over the frame as one full-screen quad whose opacity follows the level.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RasterContext.h"

namespace vt {

class Scene;
class VertexBatch;

struct CrossfadeTarget {
  // Makes the power-of-two texture (and its depth surface in render-target mode). Needs device,
  // depthFormat, batch, width and height set. False when the show cannot go on: no texture at
  // all, or a render-target texture without its depth surface; the caller ends the show.
  bool Create();

  // One frame of a crossfade: level 0 shows only `fromScene`, 255 and above only `toScene`.
  // Scene times are in each scene's own units; `nowMs` is the frame's millisecond clock value,
  // which both scenes' flares fade by; `scenes` is what the scenes are drawn with. Leaves the back buffer and its depth
  // surface as the render target, the depth buffer on, blending off, linear filtering and no texture.
  void Draw(const FrameOutput& scenes, Scene& fromScene, double fromTime, Scene& toScene, double toTime, int32_t level,
            uint32_t nowMs);

  // Gives the texture and the depth surface back; the owner calls it while the device lives.
  void Release();

  Texture* texture = nullptr;
  Surface* depthSurface = nullptr;  // render-target mode only
  GraphicsDevice* device = nullptr;
  RasterContext context;  // the overlay's; no fog, no faded alpha
  int32_t width = 0;      // output size in pixels
  int32_t height = 0;
  int32_t textureWidth = 0;  // smallest powers of two not below width and height
  int32_t textureHeight = 0;
  VertexBatch* batch = nullptr;
  int32_t copyMode = 0;  // 0: scenes drawn into the texture; 1: the back buffer copied into it
  Format depthFormat = Format::D24S8;
};

// Smallest power of two not below `size` (1 for sizes below 1).
int32_t PowerOfTwoAtLeast(int32_t size);

}  // namespace vt
