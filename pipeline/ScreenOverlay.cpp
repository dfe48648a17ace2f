/*
 * Brackets screen-space drawing with device states and emits a quad through the caller's context.
 * BeginOverlay must precede DrawScreenQuad, which flushes before returning, and EndOverlay must
 * follow it.
 */
#include "pipeline/ScreenOverlay.h"

namespace vt {

void BeginOverlay(GraphicsDevice* device, Blend destination) {
  device->SetRenderState(RenderState::ZEnable, 0u);
  device->SetRenderState(RenderState::ZWriteEnable, 0u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, destination);
}

void EndOverlay(GraphicsDevice* device) {
  device->SetRenderState(RenderState::ZEnable, 1u);
  device->SetRenderState(RenderState::ZWriteEnable, 1u);
  // The blend factors stay as BeginOverlay set them, so later blended drawing has to choose its
  // own.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
}

void DrawScreenQuad(RasterContext& context, const ScreenPoint (&corners)[4], const TexCoord (*texCoords)[4]) {
  VertexBatch* batch = context.batch;
  if (batch && batch->CanWrite()) {
    const Shade white{1.0, 1.0, 1.0};
    context.shades[0] = context.shades[1] = context.shades[2] = &white;
    context.points[0] = &corners[0];
    context.points[1] = &corners[1];
    context.points[2] = &corners[2];
    if (texCoords) {
      context.texCoords[0] = &(*texCoords)[0];
      context.texCoords[1] = &(*texCoords)[1];
      context.texCoords[2] = &(*texCoords)[2];
      context.EmitTexturedTriangle();
      // The emitter put the slots back, so replacing slot 1 alone turns (0, 1, 2) into (0, 3, 2).
      context.points[1] = &corners[3];
      context.texCoords[1] = &(*texCoords)[3];
      context.EmitTexturedTriangle();
    } else {
      context.EmitTriangle();
      context.points[1] = &corners[3];
      context.EmitTriangle();
    }
    batch->FlushTriangles(context.device);
    batch->count = 0;
  }
  // `white` dies with this call, so no slot may keep pointing at it.
  for (int i = 0; i < 3; ++i) context.points[i] = nullptr, context.shades[i] = nullptr, context.texCoords[i] = nullptr;
}

void FullScreenCorners(int32_t width, int32_t height, ScreenPoint (&corners)[4]) {
  const double w = width, h = height;
  // Corners at exactly w and h count as inside for the clipper: with a 640x480 context, (640, 480)
  // is not cut.
  corners[0] = ScreenPoint{0.0, 0.0, kOverlayDepth};
  corners[1] = ScreenPoint{w, 0.0, kOverlayDepth};
  corners[2] = ScreenPoint{w, h, kOverlayDepth};
  corners[3] = ScreenPoint{0.0, h, kOverlayDepth};
}

}  // namespace vt
