// Pictures as screen-space layers: drawing the placed quad blended, additively or as a plain quad. Each draw sets the
// states it needs, emits two textured triangles through the clipper, flushes its own batch and puts the shared defaults
// back.
#include <cmath>

#include "effects/PictureLayer.h"

#include "pipeline/RasterContext.h"

namespace vt {

namespace {

constexpr double kLayerDepth = 1000.0;

enum class LayerBlend { Blended, Additive };

}  // namespace

namespace {

// The shared body of the three picture draws.
void DrawCorners(Picture& picture, const ScreenCorner (&corners)[4], LayerBlend blend, bool alwaysSetOpacity,
                 double alpha) {
  GraphicsDevice* device = picture.device;
  const bool additive = blend == LayerBlend::Additive;
  device->SetRenderState(RenderState::ZEnable, 0u);
  device->SetRenderState(RenderState::ZWriteEnable, 0u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, additive ? Blend::One : Blend::InvSrcAlpha);
  device->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Clamp);
  device->SetTextureStageState(0, TextureStageState::AddressV, TextureAddress::Clamp);
  if (!additive) {
    // The picture's own alpha, modulated by the layer's only when it is below 1.
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp,
                                 alpha >= 1.0 ? TextureOp::SelectArg1 : TextureOp::Modulate);
  }
  device->SetTexture(0, picture.texture);

  RasterContext context;
  context.Reset();
  context.width = picture.width;
  context.height = picture.height;
  context.device = device;
  context.batch = picture.batch;
  context.colour = 0xFFFFFF;
  context.fogRange = 0.0;
  if (alwaysSetOpacity || alpha < 1.0) context.transparency = int32_t(255.0 - alpha * 255.0);

  const Shade white{1.0, 1.0, 1.0};
  ScreenPoint points[4];
  for (int i = 0; i < 4; ++i) points[i] = {corners[i].x, corners[i].y, kLayerDepth};
  const TexCoord topLeft{picture.texLeft, picture.texTop}, topRight{picture.texRight, picture.texTop},
      bottomRight{picture.texRight, picture.texBottom}, bottomLeft{picture.texLeft, picture.texBottom};
  context.shades[0] = context.shades[1] = context.shades[2] = &white;

  if (picture.batch && picture.batch->CanWrite()) {
    context.points[0] = &points[0];
    context.points[1] = &points[1];
    context.points[2] = &points[2];
    context.texCoords[0] = &topLeft;
    context.texCoords[1] = &topRight;
    context.texCoords[2] = &bottomRight;
    context.EmitTexturedTriangle();
    context.points[1] = &points[3];
    context.texCoords[1] = &bottomLeft;
    context.EmitTexturedTriangle();
    picture.batch->FlushTriangles(device);
    picture.batch->count = 0;
  }

  device->SetRenderState(RenderState::ZEnable, 1u);
  device->SetRenderState(RenderState::ZWriteEnable, 1u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Wrap);
  device->SetTextureStageState(0, TextureStageState::AddressV, TextureAddress::Wrap);
  if (!additive) {
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  }
  device->SetTexture(0, nullptr);
}

}  // namespace

void DrawPictureLayer(Picture& picture, double alpha) {
  DrawCorners(picture, picture.corners, LayerBlend::Blended, false, alpha);
}

void DrawPictureAdditive(Picture& picture, double alpha) {
  DrawCorners(picture, picture.corners, LayerBlend::Additive, true, alpha);
}

void DrawPictureQuad(Picture& picture, double x, double y, double sx, double sy, double alpha) {
  const double a = picture.width * x, hw = picture.width * sx * 0.5;
  const double b = picture.height * y, hh = picture.height * sy * 0.5;
  const ScreenCorner quad[4] = {{a - hw, b - hh}, {a + hw, b - hh}, {a + hw, b + hh}, {a - hw, b + hh}};
  DrawCorners(picture, quad, LayerBlend::Blended, false, alpha);
}

}  // namespace vt
