// In copy mode the back buffer is only a scratch area: the frame's own scene clears and
// overwrites it afterwards.
#include "effects/RenderToPicture.h"

#include <algorithm>

#include "effects/SceneTexture.h"
#include "pipeline/SceneFrame.h"
#include "scene/Picture.h"
#include "scene/Scene.h"

namespace vt {

void RenderSceneToPicture(const FrameOutput& output, Picture& picture, Scene& scene, double sceneTime, uint32_t nowMs,
                          int32_t pictureFallback, Surface* pictureDepth, int32_t outputWidth, int32_t outputHeight) {
  GraphicsDevice* device = output.device;
  scene.width = kRenderPictureSize;
  scene.height = kRenderPictureSize;
  Surface* backBuffer = nullptr;
  Surface* pictureSurface = nullptr;
  if (Failed(device->GetRenderTarget(&backBuffer))) backBuffer = nullptr;
  if (picture.texture == nullptr || Failed(picture.texture->GetSurfaceLevel(0, &pictureSurface)))
    pictureSurface = nullptr;

  if (pictureSurface == nullptr) {
    // Nothing to draw into.
  } else if (pictureFallback == 0) {
    RenderSceneInto(output, pictureSurface, pictureDepth, backBuffer, scene, sceneTime, nowMs);
  } else {
    RenderSceneFrame(scene, output, sceneTime, nowMs);
    if (backBuffer) {
      // The top-left 512 x 512, or as much of it as a smaller back buffer holds.
      SurfaceDesc back, target;
      backBuffer->GetDesc(back);
      pictureSurface->GetDesc(target);
      const int32_t w = int32_t(std::min({back.width, target.width, uint32_t(kRenderPictureSize)}));
      const int32_t h = int32_t(std::min({back.height, target.height, uint32_t(kRenderPictureSize)}));
      const Rect area{0, 0, w, h};
      device->CopyRects(backBuffer, &area, 1, pictureSurface, nullptr);
    }
  }

  if (backBuffer) backBuffer->Release();
  if (pictureSurface) pictureSurface->Release();
  scene.width = outputWidth;
  scene.height = outputHeight;
}

}  // namespace vt
