// Both modes show the same thing, the old scene at opacity (255 - level) / 255 over the new
// one; they differ only in which scene ends up in the texture.
#include "effects/CrossfadeTarget.h"

#include "effects/SceneTexture.h"
#include "pipeline/SceneFrame.h"
#include "pipeline/ScreenOverlay.h"
#include "pipeline/VertexBatch.h"
#include "scene/Scene.h"

namespace vt {

int32_t PowerOfTwoAtLeast(int32_t size) {
  int32_t side = 1;
  while (side < size && side < (1 << 30)) side <<= 1;
  return side;
}

bool CrossfadeTarget::Create() {
  textureWidth = PowerOfTwoAtLeast(width);
  textureHeight = PowerOfTwoAtLeast(height);
  SceneTextureMode mode;
  texture = CreateSceneTexture(device, uint32_t(textureWidth), uint32_t(textureHeight), mode);
  if (!texture) return false;
  copyMode = mode == SceneTextureMode::Copy ? 1 : 0;
  if (copyMode == 0 && Failed(device->CreateDepthStencilSurface(uint32_t(textureWidth), uint32_t(textureHeight),
                                                                depthFormat, Multisample::None, &depthSurface))) {
    depthSurface = nullptr;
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

void CrossfadeTarget::Draw(const FrameOutput& scenes, Scene& fromScene, double fromTime, Scene& toScene, double toTime,
                           int32_t level, uint32_t nowMs) {
  RenderSceneFrame(toScene, scenes, toTime, nowMs);
  if (level >= 255 || texture == nullptr) return;

  Surface* backBuffer = nullptr;
  Surface* textureSurface = nullptr;
  device->GetRenderTarget(&backBuffer);
  texture->GetSurfaceLevel(0, &textureSurface);
  if (copyMode == 0) {
    RenderSceneInto(scenes, textureSurface, depthSurface, backBuffer, fromScene, fromTime, nowMs);
    context.transparency = level;  // the texture holds the old scene
  } else {
    device->CopyRects(backBuffer, nullptr, 0, textureSurface, nullptr);
    RenderSceneFrame(fromScene, scenes, fromTime, nowMs);
    context.transparency = 255 - level;  // the texture holds the new scene
  }
  if (backBuffer) backBuffer->Release();
  if (textureSurface) textureSurface->Release();

  BeginOverlay(device, Blend::InvSrcAlpha);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Point);
  device->SetTexture(0, texture);

  context.device = device;
  context.width = width;
  context.height = height;
  context.batch = batch;
  context.colour = 0xFFFFFF;
  // The output covers only the texture's top-left; the extra texel keeps its last row and
  // column on the screen's edge.
  const double uMax = (width + 1.0) / (textureWidth + 1.0);
  const double vMax = (height + 1.0) / (textureHeight + 1.0);
  ScreenPoint corners[4];
  FullScreenCorners(width, height, corners);
  const TexCoord texCoords[4] = {{0.0, 0.0}, {uMax, 0.0}, {uMax, vMax}, {0.0, vMax}};
  DrawScreenQuad(context, corners, &texCoords);

  EndOverlay(device);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  device->SetTexture(0, nullptr);
}

}  // namespace vt
