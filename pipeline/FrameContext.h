// The one record the scene draw routines read: what the run draws with (FrameOutput, the same for
// every scene and frame) and how one scene looks in one frame. The scene frame builds it once on
// the stack and hands it down by reference; nothing of it is stored in the lists or objects.
#pragma once

#include <cstdint>

namespace vt {

class GraphicsDevice;
class Scene;
class Surface;
class VertexBatch;

struct FrameOutput {
  GraphicsDevice* device = nullptr;
  VertexBatch* triangleBatch = nullptr;
  VertexBatch* lineBatch = nullptr;  // the additive outline list's edges
  // A 1 x 1 lockable surface in the display format that the lens-flare probe reads back through;
  // without it flares are transformed but not drawn.
  Surface* flareSurface = nullptr;
};

struct FrameContext : FrameOutput {
  int32_t width = 0;  // render target size in pixels
  int32_t height = 0;
  double ambient[3] = {};    // r, g, b
  double fogDistance = 0.0;  // camera depth of total fog; 0 = no fog
  // Additive lists fade to nothing in fog; outlined objects wholly beyond it are skipped.
  bool hideTransparentInFog = true;
  double flareSize = 1.0;
  bool slowFlares = false;
  uint32_t nowMs = 0;  // the millisecond clock value of the frame, which flare fades follow
};

// `output` with the scene's target size, ambient light, fog and flare settings.
FrameContext FrameContextFor(const Scene& scene, const FrameOutput& output, uint32_t nowMs);

}  // namespace vt
