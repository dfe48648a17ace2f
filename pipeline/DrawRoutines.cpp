// The per-object draw routines: one variant of the polygon scheme each, with the lighting that
// comes before the polygon loop and the texture binding and flushes that come after it.
#include "pipeline/DrawRoutines.h"

#include "device/GraphicsDevice.h"
#include "pipeline/PolygonScheme.h"
#include "pipeline/VertexBatch.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"

namespace vt {

using drawing::Lighting;
using drawing::Output;
using drawing::PolygonScheme;

namespace {

// Per-point lighting shared by all polygons; without an ambient term the sums start from black.
void LightAllPointsOf(SceneObject& object, Light* lights, const double* ambient) {
  object.ComputeVertexNormals();
  if (ambient)
    object.FillColours(ambient);
  else
    object.ClearColours();
  for (Light* light = lights; light; light = light->next) object.LightAllPoints(*light);
}

void BindTexture(const SceneObject& object, const FrameContext& frame) {
  frame.device->SetTexture(0, object.texture ? object.texture->texture : nullptr);
}

// The texture is bound only while its object draws, so its triangles are drawn before it goes.
void FlushTexturedTriangles(const FrameContext& frame) {
  frame.triangleBatch->FlushTriangles(frame.device);
  frame.device->SetTexture(0, nullptr);
  frame.triangleBatch->count = 0;
}

}  // namespace

void DrawSmooth(SceneObject& object, Light* lights, const FrameContext& frame) {
  // No ambient term: a point no light reaches stays black.
  LightAllPointsOf(object, lights, nullptr);
  PolygonScheme<Lighting::Smooth, false, Output::Triangles>(object, lights, frame, true).DrawAll();
}

void DrawSmoothTextured(SceneObject& object, Light* lights, const FrameContext& frame) {
  LightAllPointsOf(object, lights, frame.ambient);
  BindTexture(object, frame);
  PolygonScheme<Lighting::Smooth, true, Output::Triangles>(object, lights, frame, true).DrawAll();
  FlushTexturedTriangles(frame);
}

void DrawFlat(SceneObject& object, Light* lights, const FrameContext& frame) {
  PolygonScheme<Lighting::Flat, false, Output::Triangles>(object, lights, frame, true).DrawAll();
}

void DrawFlatTextured(SceneObject& object, Light* lights, const FrameContext& frame) {
  BindTexture(object, frame);
  PolygonScheme<Lighting::Flat, true, Output::Triangles>(object, lights, frame, true).DrawAll();
  FlushTexturedTriangles(frame);
}

void DrawFlatOutlined(SceneObject& object, Light* lights, const FrameContext& frame) {
  // Distant outlined objects stay visible in fog unless the scene hides transparent ones.
  PolygonScheme<Lighting::Flat, false, Output::TrianglesAndOutline>(object, lights, frame, frame.hideTransparentInFog)
      .DrawAll();
}

void DrawFlatTexturedOutlined(SceneObject& object, Light* lights, const FrameContext& frame) {
  BindTexture(object, frame);
  PolygonScheme<Lighting::Flat, true, Output::TrianglesAndOutline>(object, lights, frame, true).DrawAll();
  FlushTexturedTriangles(frame);
  frame.lineBatch->FlushLines(frame.device);
  frame.lineBatch->count = 0;
}

void DrawWire(SceneObject& object, Light* lights, const FrameContext& frame) {
  LightAllPointsOf(object, lights, frame.ambient);
  PolygonScheme<Lighting::Smooth, false, Output::EdgesOnly>(object, lights, frame, true).DrawAll();
}

}  // namespace vt
