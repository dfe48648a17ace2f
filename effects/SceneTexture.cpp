/*
 * Makes a texture for a scene to be drawn into, and draws a scene into surfaces the caller names
 * by switching the render target around one RenderSceneFrame call.
 */
#include "effects/SceneTexture.h"

#include "pipeline/SceneFrame.h"

namespace vt {

Texture* CreateSceneTexture(GraphicsDevice* device, uint32_t width, uint32_t height, SceneTextureMode& mode) {
  DisplayMode display;
  device->GetDisplayMode(display);
  Texture* texture = nullptr;
  if (Succeeded(
          device->CreateTexture(width, height, 1, Usage::RenderTarget, display.format, Pool::Default, &texture))) {
    mode = SceneTextureMode::RenderTarget;
    return texture;
  }
  mode = SceneTextureMode::Copy;
  texture = nullptr;
  if (Failed(device->CreateTexture(width, height, 1, 0, display.format, Pool::Default, &texture))) texture = nullptr;
  return texture;
}

void RenderSceneInto(const FrameOutput& output, Surface* target, Surface* depth, Surface* backBuffer, Scene& scene,
                     double sceneTime, uint32_t nowMs) {
  GraphicsDevice* device = output.device;
  // The getter hands out a reference of its own, so it is released once the surface is bound
  // again. If it fails, null is put back as depth.
  Surface* backDepth = nullptr;
  if (Failed(device->GetDepthStencilSurface(&backDepth))) backDepth = nullptr;
  device->SetRenderTarget(target, depth);
  RenderSceneFrame(scene, output, sceneTime, nowMs);
  device->SetRenderTarget(backBuffer, backDepth);
  if (backDepth) backDepth->Release();
}

}  // namespace vt
