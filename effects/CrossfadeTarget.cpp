// Both modes show the same thing, the old scene at opacity (255 - level) / 255 over the new
// one; they differ only in which scene ends up in the texture.
#include "effects/CrossfadeTarget.h"

#include "pipeline/VertexBatch.h"
#include "scene/Scene.h"

namespace vt {

int32_t PowerOfTwoAtLeast(int32_t size) {
  int32_t side = 1;
  while (side < size && side < (1 << 30)) side <<= 1;
  return side;
}

bool CrossfadeTarget::Create() {
  DisplayMode mode;
  device->GetDisplayMode(mode);
  textureWidth = PowerOfTwoAtLeast(width);
  textureHeight = PowerOfTwoAtLeast(height);
  if (Succeeded(device->CreateTexture(uint32_t(textureWidth), uint32_t(textureHeight), 1, Usage::RenderTarget,
                                      mode.format, Pool::Default, &texture))) {
    copyMode = 0;
    if (Failed(device->CreateDepthStencilSurface(uint32_t(textureWidth), uint32_t(textureHeight), depthFormat,
                                                 Multisample::None, &depthSurface))) {
      depthSurface = nullptr;
      return false;
    }
    return true;
  }
  texture = nullptr;
  copyMode = 1;
  if (Failed(device->CreateTexture(uint32_t(textureWidth), uint32_t(textureHeight), 1, 0, mode.format, Pool::Default,
                                   &texture))) {
    texture = nullptr;
    return false;
  }
  return true;
}

void CrossfadeTarget::Release() {
  if (texture) texture->Release();
  if (depthSurface) depthSurface->Release();
  texture = nullptr;
  depthSurface = nullptr;
}

void CrossfadeTarget::Draw(Scene& fromScene, double fromTime, Scene& toScene, double toTime, int32_t level) {
  toScene.RenderFrame(toTime);
  if (level >= 255 || texture == nullptr) return;

  Surface* backBuffer = nullptr;
  Surface* textureSurface = nullptr;
  device->GetRenderTarget(&backBuffer);
  texture->GetSurfaceLevel(0, &textureSurface);
  if (copyMode == 0) {
    Surface* backDepth = nullptr;
    if (Failed(device->GetDepthStencilSurface(&backDepth))) backDepth = nullptr;
    device->SetRenderTarget(textureSurface, depthSurface);
    fromScene.RenderFrame(fromTime);
    device->SetRenderTarget(backBuffer, backDepth);
    if (backDepth) backDepth->Release();
    context.transparency = level;  // the texture holds the old scene
  } else {
    device->CopyRects(backBuffer, nullptr, 0, textureSurface, nullptr);
    fromScene.RenderFrame(fromTime);
    context.transparency = 255 - level;  // the texture holds the new scene
  }
  if (backBuffer) backBuffer->Release();
  if (textureSurface) textureSurface->Release();

  device->SetRenderState(RenderState::ZEnable, 0u);
  device->SetRenderState(RenderState::ZWriteEnable, 0u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Point);
  device->SetTexture(0, texture);

  context.device = device;
  context.width = width;
  context.height = height;
  context.batch = batch;
  context.colour = 0xFFFFFF;
  const Shade white{1.0, 1.0, 1.0};
  context.shades[0] = context.shades[1] = context.shades[2] = &white;
  // The output covers only the texture's top-left; the extra texel keeps its last row and
  // column on the screen's edge.
  const double uMax = (width + 1.0) / (textureWidth + 1.0);
  const double vMax = (height + 1.0) / (textureHeight + 1.0);
  const double w = width, h = height, depth = 1000.0;
  const ScreenPoint topLeft{0.0, 0.0, depth}, topRight{w, 0.0, depth}, bottomRight{w, h, depth},
      bottomLeft{0.0, h, depth};
  const TexCoord uvTopLeft{0.0, 0.0}, uvTopRight{uMax, 0.0}, uvBottomRight{uMax, vMax}, uvBottomLeft{0.0, vMax};
  if (batch && batch->CanWrite()) {
    context.points[0] = &topLeft;
    context.points[1] = &topRight;
    context.points[2] = &bottomRight;
    context.texCoords[0] = &uvTopLeft;
    context.texCoords[1] = &uvTopRight;
    context.texCoords[2] = &uvBottomRight;
    context.EmitTexturedTriangle();
    context.points[1] = &bottomLeft;
    context.texCoords[1] = &uvBottomLeft;
    context.EmitTexturedTriangle();
    batch->FlushTriangles(device);
    batch->count = 0;
  }
  // The context must not keep pointers to this frame's locals.
  for (int i = 0; i < 3; ++i) context.points[i] = nullptr, context.shades[i] = nullptr, context.texCoords[i] = nullptr;

  device->SetRenderState(RenderState::ZEnable, 1u);
  device->SetRenderState(RenderState::ZWriteEnable, 1u);
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  device->SetTexture(0, nullptr);
}

}  // namespace vt
