// The fade is two untextured triangles over the whole output, blended by their vertex alpha.
#include "effects/OverlayContext.h"

#include "pipeline/RasterContext.h"

namespace vt {

void OverlayContext::Fade(uint32_t colour, double level) {
  if (level == 0.0) return;
  device->SetRenderState(RenderState::ZEnable, 0u);
  device->SetRenderState(RenderState::ZWriteEnable, 0u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);

  RasterContext context;
  context.Reset();
  context.width = width;
  context.height = height;
  context.device = device;
  context.batch = batch;
  context.colour = colour;
  context.fogRange = 0.0;
  context.transparency = int32_t(255.0 - level * 255.0);
  const Shade white{1.0, 1.0, 1.0};
  context.shades[0] = context.shades[1] = context.shades[2] = &white;
  const double w = width, h = height, depth = 1000.0;
  const ScreenPoint topLeft{0.0, 0.0, depth}, topRight{w, 0.0, depth}, bottomRight{w, h, depth},
      bottomLeft{0.0, h, depth};

  if (batch && batch->CanWrite()) {
    context.points[0] = &topLeft;
    context.points[1] = &topRight;
    context.points[2] = &bottomRight;
    context.EmitTriangle();
    context.points[1] = &bottomLeft;
    context.EmitTriangle();
    batch->FlushTriangles(device);
    batch->count = 0;
  }

  device->SetRenderState(RenderState::ZEnable, 1u);
  device->SetRenderState(RenderState::ZWriteEnable, 1u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
}

}  // namespace vt
