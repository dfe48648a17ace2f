// Drawing a lens flare, one of the flat list's draw routines: it first asks the frame whether the
// light's centre can be seen. The question is put by drawing one depth-tested point of a colour
// that must differ from the pixel under it and reading that pixel back; the pixel is put back
// afterwards, so only the flare itself remains.
#include "pipeline/LensFlare.h"

#include <cmath>

#include "pipeline/RasterContext.h"
#include "pipeline/ScreenOverlay.h"
#include "scene/Camera.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"

namespace vt {

namespace {

// A full fade, 0 to flareSize or back, takes 500 ms whatever the size.
constexpr double kFadePerMs = 0.002;

// Truncated towards zero and clamped to 0..last; NaN counts as 0.
int32_t PixelIndex(double v, int32_t last) {
  const double t = std::trunc(v);
  if (!(t >= 0.0)) return 0;
  if (t > double(last)) return last < 0 ? 0 : last;
  return int32_t(t);
}

// The display format decides how wide a read-back pixel is.
uint32_t ReadPixel(Surface* surface, bool sixteenBit) {
  LockedRect locked;
  if (Failed(surface->LockRect(locked, nullptr, 0))) return 0;
  uint32_t value = sixteenBit ? *static_cast<const uint16_t*>(locked.bits) : *static_cast<const uint32_t*>(locked.bits);
  surface->UnlockRect();
  return value;
}

void WritePixel(Surface* surface, bool sixteenBit, uint32_t value) {
  LockedRect locked;
  if (Failed(surface->LockRect(locked, nullptr, 0))) return;
  if (sixteenBit) {
    *static_cast<uint16_t*>(locked.bits) = uint16_t(value);
  } else {
    *static_cast<uint32_t*>(locked.bits) = value;
  }
  surface->UnlockRect();
}

// Draws one depth-tested point at the square's centre and reads it back: whether it showed.
// The pixel under it is put back.
bool LightCentreVisible(const FlareObject& flare, const FrameContext& frame) {
  const auto& screenPoints = flare.screenPoints;
  const Polygon& front = flare.polygons[0];
  GraphicsDevice* device = frame.device;
  VertexBatch* triangleBatch = frame.triangleBatch;
  Surface* flareSurface = frame.flareSurface;
  const Vec3& s0 = screenPoints[size_t(front.indices[0])];
  const Vec3& s1 = screenPoints[size_t(front.indices[1])];
  const Vec3& s2 = screenPoints[size_t(front.indices[2])];

  // The square's centre, or the nearest edge pixel when it lies off the target.
  const int32_t cy =
      PixelIndex(std::trunc(s1.y) != std::trunc(s0.y) ? (s1.y + s0.y) * 0.5 : (s2.y + s0.y) * 0.5, frame.height - 1);
  const int32_t cx =
      PixelIndex(std::trunc(s0.x) != std::trunc(s1.x) ? (s0.x + s1.x) * 0.5 : (s2.x + s0.x) * 0.5, frame.width - 1);

  DisplayMode mode;
  device->GetDisplayMode(mode);
  const bool sixteenBit = mode.format == Format::R5G6B5;
  Surface* target = nullptr;
  if (Failed(device->GetRenderTarget(&target))) target = nullptr;
  const Rect pixel{cx, cy, cx + 1, cy + 1};
  const Point origin{0, 0};

  uint32_t before = 0, after = 0;
  if (target) {
    device->CopyRects(target, &pixel, 1, flareSurface, &origin);
    before = ReadPixel(flareSurface, sixteenBit);
  }

  // A white point over black, a black one over anything else: drawn, it always changes the pixel.
  if (triangleBatch->CanWrite() && triangleBatch->count < triangleBatch->capacity) {
    TLVertex& v = triangleBatch->vertices[triangleBatch->count];
    v.x = float(cx);
    v.y = float(cy);
    v.z = float(1.0 - 2.0 / (s0.z + 2.0));
    v.rhw = 1.0f;
    v.diffuse = before != 0 ? 0x000000u : 0xFFFFFFu;
    v.specular = 0xFF000000u;
    v.u = v.v = 0.0f;
    triangleBatch->count += 1;
    device->SetRenderState(RenderState::ZWriteEnable, 0u);
    triangleBatch->FlushPoints(device);
    triangleBatch->count = 0;
    device->SetRenderState(RenderState::ZWriteEnable, 1u);
  }

  if (target) {
    device->CopyRects(target, &pixel, 1, flareSurface, &origin);
    after = ReadPixel(flareSurface, sixteenBit);
    const Rect one{0, 0, 1, 1};
    const Point at{cx, cy};
    WritePixel(flareSurface, sixteenBit, before);
    device->CopyRects(flareSurface, &one, 1, target, &at);
    target->Release();
  }
  return after != before;
}

// Both faces of the square, added over the frame.
void DrawQuad(FlareObject& flare, const FrameContext& frame) {
  GraphicsDevice* device = frame.device;
  VertexBatch* triangleBatch = frame.triangleBatch;
  RasterContext context;
  context.Reset();
  context.width = frame.width;
  context.height = frame.height;
  context.device = device;
  context.batch = triangleBatch;
  context.fogRange = frame.fogDistance;
  context.fogFadesAlpha = true;  // the flare's only opacity: bright near, gone at the fog distance

  device->SetTexture(0, flare.texture ? flare.texture->texture : nullptr);
  BeginOverlay(device, Blend::One);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);

  // Both faces, no back-face test: the flare is added twice.
  if (triangleBatch->CanWrite()) {
    for (int32_t p = 0; p < flare.polygonCount; ++p) {
      const Polygon& polygon = flare.polygons[size_t(p)];
      if (polygon.IsEdge()) continue;
      ScreenPoint corners[3];
      Shade shades[3];
      TexCoord uvs[3];
      for (int k = 0; k < 3; ++k) {
        const size_t index = size_t(polygon.indices[k]);
        flare.colours[index] = Vec3{1.0, 1.0, 1.0};
        const Vec3& s = flare.screenPoints[index];
        corners[k] = ScreenPoint{s.x, s.y, s.z};
        shades[k] = Shade{1.0, 1.0, 1.0};
        uvs[k] = TexCoord{polygon.uv[k][0], polygon.uv[k][1]};
        context.points[k] = &corners[k];
        context.shades[k] = &shades[k];
        context.texCoords[k] = &uvs[k];
      }
      context.EmitTexturedTriangle();
    }
    triangleBatch->FlushTriangles(device);
  }

  device->SetTexture(0, nullptr);
  EndOverlay(device);
  triangleBatch->count = 0;
}

// Starts a fade when the light's centre appears or disappears (slow flares only); whether the
// square is to be drawn this frame. The new fade shows from the next intensity update on.
bool FollowVisibility(FlareObject& flare, bool visible, const FrameContext& frame) {
  if (!frame.slowFlares) return visible;
  if (!visible && flare.fadeOutStart < 0.0) {
    flare.fadeOutStart = double(frame.nowMs);
    flare.intensityAtStart = flare.intensity;
    flare.fadeInStart = -1.0;
  }
  if (visible && flare.fadeInStart < 0.0) {
    flare.fadeInStart = double(frame.nowMs);
    flare.intensityAtStart = flare.intensity;
    flare.fadeOutStart = -1.0;
  }
  return flare.intensity != 0.0;
}

}  // namespace

void UpdateFlareIntensity(FlareObject& flare, uint32_t nowMs) {
  const double t = double(nowMs);
  if (flare.fadeOutStart >= 0.0) {
    flare.intensity = flare.intensityAtStart - (t - flare.fadeOutStart) * kFadePerMs * flare.flareSize;
    if (flare.intensity < 0.0) flare.intensity = 0.0;
  } else if (flare.fadeInStart >= 0.0) {
    flare.intensity = (t - flare.fadeInStart) * kFadePerMs * flare.flareSize + flare.intensityAtStart;
    if (flare.intensity > flare.flareSize) flare.intensity = flare.flareSize;
  } else {
    flare.intensity = flare.flareSize;
  }
}

void DrawLensFlare(FlareObject& flare, const FrameContext& frame) {
  flare.flareSize = frame.flareSize;
  if (flare.polygonCount < 1 || frame.device == nullptr || frame.triangleBatch == nullptr ||
      frame.flareSurface == nullptr)
    return;
  const double depth = flare.cameraPoints[size_t(flare.polygons[0].indices[0])].z;
  const double fogDistance = frame.fogDistance;
  if (depth < 0.5 || (fogDistance != 0.0 && depth >= fogDistance)) return;

  // Fog would tint the test point.
  if (fogDistance != 0.0) frame.device->SetRenderState(RenderState::FogEnable, 0u);
  if (FollowVisibility(flare, LightCentreVisible(flare, frame), frame)) DrawQuad(flare, frame);
  if (fogDistance != 0.0) frame.device->SetRenderState(RenderState::FogEnable, 1u);
}

}  // namespace vt
