// Pictures as screen-space layers: drawing the placed quad blended, additively or as a plain quad. Each draw sets the
// states it needs, emits two textured triangles through the clipper, flushes its own batch and puts the shared defaults
// back.
#include <cmath>

#include "effects/PictureLayer.h"

#include "pipeline/RasterContext.h"
#include "pipeline/ScreenOverlay.h"
#include "scene/ColourChannel.h"

namespace vt {

namespace {

enum class LayerBlend { Blended, Additive };

// The shared body of the three picture draws.
void DrawCorners(Picture& picture, const ScreenCorner (&corners)[4], LayerBlend blend, bool alwaysSetOpacity,
                 double alpha) {
  GraphicsDevice* device = picture.device;
  const bool additive = blend == LayerBlend::Additive;
  BeginOverlay(device, additive ? Blend::One : Blend::InvSrcAlpha);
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
  if (alwaysSetOpacity || alpha < 1.0) context.transparency = int32_t(kChannelMax - alpha * kChannelMax);

  ScreenPoint points[4];
  for (int i = 0; i < 4; ++i) points[i] = {corners[i].x, corners[i].y, kOverlayDepth};
  const TexCoord texCoords[4] = {{picture.texLeft, picture.texTop},
                                 {picture.texRight, picture.texTop},
                                 {picture.texRight, picture.texBottom},
                                 {picture.texLeft, picture.texBottom}};
  DrawScreenQuad(context, points, &texCoords);

  EndOverlay(device);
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
