// The five list draw operations: each brings the lights into camera space, sets its blending,
// draws its untextured objects into one shared flush, then each textured object with its own
// texture and flush, and leaves the batches empty and the shared states as it found them.
#include "device/GraphicsDevice.h"
#include "pipeline/VertexBatch.h"
#include "scene/Light.h"
#include "scene/RenderList.h"
#include "scene/SceneObject.h"

namespace vt {
namespace {

// A flare draws its lens flare; every other object its textured polygons.
void DrawObject(SceneObject& object, Light* lights) {
  if (object.IsFlare() == 1) {
    static_cast<FlareObject&>(object).DrawFlare();
  } else {
    object.Draw(lights);
  }
}

void LightsIntoCamera(Light* lights) {
  for (Light* light = lights; light; light = light->next) {
    light->BuildCameraMatrix();
    light->TransformToCamera();
  }
}

// Additive lists add their colour, weighted by itself, onto the frame and write no depth, so
// they are hidden by opaque objects but never hide each other.
void BeginAdditive(GraphicsDevice* device) {
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcColor);
  device->SetRenderState(RenderState::DestBlend, Blend::One);
  device->SetRenderState(RenderState::ZWriteEnable, 0u);
}

// The blend factors stay as they are.
void EndAdditive(GraphicsDevice* device) {
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetRenderState(RenderState::ZWriteEnable, 1u);
}

enum class Extra { None, Outline };

void CopyFields(const RenderList& list, SceneObject& object, Extra extra) {
  object.height = list.height;
  object.width = list.width;
  object.device = list.device;
  object.triangleBatch = list.triangleBatch;
  object.ambient = list.ambient;
  object.fogDistance = list.fogDistance;
  if (extra == Extra::Outline) {
    object.lineBatch = list.lineBatch;
    object.hideInFog = list.hideTransparentInFog;
  }
}

void FlushTriangles(VertexBatch* batch, GraphicsDevice* device) {
  batch->FlushTriangles(device);
  batch->count = 0;
}

}  // namespace

void RenderList::DrawSmoothList(Light* lights) {
  LightsIntoCamera(lights);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture != nullptr) continue;
    CopyFields(*this, *o, Extra::None);
    o->DrawSmooth(lights);
  }
  FlushTriangles(triangleBatch, device);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture == nullptr) continue;
    CopyFields(*this, *o, Extra::None);
    o->DrawSmoothTextured(lights);
  }
}

void RenderList::DrawFlatList(Light* lights) {
  LightsIntoCamera(lights);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture != nullptr) continue;
    CopyFields(*this, *o, Extra::None);
    o->DrawFlat(lights);
  }
  FlushTriangles(triangleBatch, device);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture == nullptr) continue;
    CopyFields(*this, *o, Extra::None);
    o->flareSurface = flareSurface;
    if (o->IsFlare() == 1) {
      FlareObject* flare = static_cast<FlareObject*>(o);
      flare->flareSize = flareSize;
      flare->slowFlares = slowFlares;
    }
    DrawObject(*o, lights);
  }
}

void RenderList::DrawWireList(Light* lights) {
  LightsIntoCamera(lights);
  BeginAdditive(device);
  // Textured or not, wire objects are edges only; their texture plays no part.
  for (SceneObject* o = head; o; o = o->next) {
    CopyFields(*this, *o, Extra::None);
    o->DrawWire(lights);
  }
  triangleBatch->FlushLines(device);
  triangleBatch->count = 0;
  EndAdditive(device);
}

void RenderList::DrawAdditiveOutlineList(Light* lights) {
  LightsIntoCamera(lights);
  BeginAdditive(device);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture != nullptr) continue;
    CopyFields(*this, *o, Extra::Outline);
    o->DrawFlatOutlined(lights);
  }
  FlushTriangles(triangleBatch, device);
  lineBatch->FlushLines(device);
  lineBatch->count = 0;
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture == nullptr) continue;
    CopyFields(*this, *o, Extra::Outline);
    o->DrawFlatTexturedOutlined(lights);
  }
  EndAdditive(device);
}

void RenderList::DrawAdditiveList(Light* lights) {
  LightsIntoCamera(lights);
  BeginAdditive(device);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture != nullptr) continue;
    CopyFields(*this, *o, Extra::None);
    o->DrawFlat(lights);
  }
  FlushTriangles(triangleBatch, device);
  for (SceneObject* o = head; o; o = o->next) {
    if (o->texture == nullptr) continue;
    CopyFields(*this, *o, Extra::None);
    DrawObject(*o, lights);
  }
  EndAdditive(device);
}

}  // namespace vt
