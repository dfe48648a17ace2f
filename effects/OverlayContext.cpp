// The fade is two untextured triangles over the whole output, blended by their vertex alpha.
#include "effects/OverlayContext.h"

#include "pipeline/RasterContext.h"
#include "pipeline/ScreenOverlay.h"
#include "scene/ColourChannel.h"

namespace vt {

void OverlayContext::Fade(uint32_t colour, double level) {
  if (level == 0.0) return;
  BeginOverlay(device, Blend::InvSrcAlpha);
  RasterContext context;
  context.Reset();
  context.width = width;
  context.height = height;
  context.device = device;
  context.batch = batch;
  context.colour = colour;
  context.fogRange = 0.0;
  context.transparency = int32_t(kChannelMax - level * kChannelMax);
  ScreenPoint corners[4];
  FullScreenCorners(width, height, corners);
  DrawScreenQuad(context, corners, nullptr);
  EndOverlay(device);
}

}  // namespace vt
