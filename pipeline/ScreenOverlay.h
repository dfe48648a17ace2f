// Drawing over a finished frame in screen space: the states every overlay draws with (no depth
// test or write, blended by source alpha) and the two-triangle quad the fade, the picture layers
// and the crossfade lay over it.
#pragma once

#include "device/GraphicsDevice.h"
#include "pipeline/RasterContext.h"

namespace vt {

// Depth of every overlay vertex: the depth test is off, so any value in front of the camera does.
constexpr double kOverlayDepth = 1000.0;

// Depth test and write off, blending on: source alpha, and `destination` for what lies under it.
void BeginOverlay(GraphicsDevice* device, Blend destination);
// Depth test and write back on, blending off: the shared defaults.
void EndOverlay(GraphicsDevice* device);

// The quad with corners in the order top-left, top-right, bottom-right, bottom-left, as the two
// triangles (0, 1, 2) and (0, 3, 2), white, textured when `texCoords` is given. Emitted through
// the context's clipper, flushed, and the batch emptied; nothing when the batch cannot be
// written. The context's corner slots are left empty.
void DrawScreenQuad(RasterContext& context, const ScreenPoint (&corners)[4], const TexCoord (*texCoords)[4]);

// The corners of the whole width x height output, at the overlay depth.
void FullScreenCorners(int32_t width, int32_t height, ScreenPoint (&corners)[4]);

}  // namespace vt
