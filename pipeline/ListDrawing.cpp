// The five list draw operations.
#include "pipeline/ListDrawing.h"

#include "device/GraphicsDevice.h"
#include "pipeline/DrawRoutines.h"
#include "pipeline/LensFlare.h"
#include "pipeline/VertexBatch.h"
#include "scene/Light.h"
#include "scene/RenderList.h"
#include "scene/SceneObject.h"

namespace vt {
namespace {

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

void FlushTriangles(const FrameContext& frame) {
  frame.triangleBatch->FlushTriangles(frame.device);
  frame.triangleBatch->count = 0;
}

using Routine = void (*)(SceneObject&, Light*, const FrameContext&);

// The untextured objects with `untextured`, one flush, then each textured one with `textured`.
void DrawInTwoPasses(RenderList& list, Light* lights, const FrameContext& frame, Routine untextured, Routine textured) {
  for (SceneObject* o = list.head; o; o = o->next)
    if (o->texture == nullptr) untextured(*o, lights, frame);
  FlushTriangles(frame);
  for (SceneObject* o = list.head; o; o = o->next)
    if (o->texture != nullptr) textured(*o, lights, frame);
}

// A flare draws its lens flare; every other object its textured polygons.
void DrawFlatTexturedOrFlare(SceneObject& object, Light* lights, const FrameContext& frame) {
  if (object.IsFlare() == 1)
    DrawLensFlare(static_cast<FlareObject&>(object), frame);
  else
    DrawFlatTextured(object, lights, frame);
}

// Flares are read into the flat list only; one anywhere else would have no probe surface and
// draw nothing.
void DrawFlatTexturedSkippingFlares(SceneObject& object, Light* lights, const FrameContext& frame) {
  if (object.IsFlare() != 1) DrawFlatTextured(object, lights, frame);
}

}  // namespace

void DrawSmoothList(RenderList& list, Light* lights, const FrameContext& frame) {
  LightsIntoCamera(lights);
  DrawInTwoPasses(list, lights, frame, DrawSmooth, DrawSmoothTextured);
}

void DrawFlatList(RenderList& list, Light* lights, const FrameContext& frame) {
  LightsIntoCamera(lights);
  DrawInTwoPasses(list, lights, frame, DrawFlat, DrawFlatTexturedOrFlare);
}

void DrawWireList(RenderList& list, Light* lights, const FrameContext& frame) {
  LightsIntoCamera(lights);
  BeginAdditive(frame.device);
  // Textured or not, wire objects are edges only; their texture plays no part.
  for (SceneObject* o = list.head; o; o = o->next) DrawWire(*o, lights, frame);
  frame.triangleBatch->FlushLines(frame.device);
  frame.triangleBatch->count = 0;
  EndAdditive(frame.device);
}

void DrawAdditiveOutlineList(RenderList& list, Light* lights, const FrameContext& frame) {
  LightsIntoCamera(lights);
  BeginAdditive(frame.device);
  for (SceneObject* o = list.head; o; o = o->next)
    if (o->texture == nullptr) DrawFlatOutlined(*o, lights, frame);
  FlushTriangles(frame);
  frame.lineBatch->FlushLines(frame.device);
  frame.lineBatch->count = 0;
  for (SceneObject* o = list.head; o; o = o->next)
    if (o->texture != nullptr) DrawFlatTexturedOutlined(*o, lights, frame);
  EndAdditive(frame.device);
}

void DrawAdditiveList(RenderList& list, Light* lights, const FrameContext& frame) {
  LightsIntoCamera(lights);
  BeginAdditive(frame.device);
  DrawInTwoPasses(list, lights, frame, DrawFlat, DrawFlatTexturedSkippingFlares);
  EndAdditive(frame.device);
}

}  // namespace vt
