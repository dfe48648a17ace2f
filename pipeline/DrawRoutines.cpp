// The per-object draw routines: one variant of the polygon scheme each, with the lighting that
// comes before the polygon loop and the texture binding and flushes that come after it.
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

// Per-point lighting shared by all polygons; `fromAmbient` false starts the sums from black.
void LightAllPointsOf(SceneObject& object, Light* lights, bool fromAmbient) {
  object.ComputeVertexNormals();
  if (fromAmbient)
    object.FillColours(object.ambient);
  else
    object.ClearColours();
  for (Light* light = lights; light; light = light->next) object.LightAllPoints(*light);
}

void BindTexture(SceneObject& object) {
  object.device->SetTexture(0, object.texture ? object.texture->texture : nullptr);
}

// The texture is bound only while its object draws, so its triangles are drawn before it goes.
void FlushTexturedTriangles(SceneObject& object) {
  object.triangleBatch->FlushTriangles(object.device);
  object.device->SetTexture(0, nullptr);
  object.triangleBatch->count = 0;
}

}  // namespace

void SceneObject::DrawSmooth(Light* lights) {
  // No ambient term: a point no light reaches stays black.
  LightAllPointsOf(*this, lights, false);
  PolygonScheme<Lighting::Smooth, false, Output::Triangles>(*this, lights, true).DrawAll();
}

void SceneObject::DrawSmoothTextured(Light* lights) {
  LightAllPointsOf(*this, lights, true);
  BindTexture(*this);
  PolygonScheme<Lighting::Smooth, true, Output::Triangles>(*this, lights, true).DrawAll();
  FlushTexturedTriangles(*this);
}

void SceneObject::DrawFlat(Light* lights) {
  PolygonScheme<Lighting::Flat, false, Output::Triangles>(*this, lights, true).DrawAll();
}

void SceneObject::Draw(Light* lights) {
  BindTexture(*this);
  PolygonScheme<Lighting::Flat, true, Output::Triangles>(*this, lights, true).DrawAll();
  FlushTexturedTriangles(*this);
}

void SceneObject::DrawFlatOutlined(Light* lights) {
  // Distant outlined objects stay visible in fog unless the scene hides transparent ones.
  PolygonScheme<Lighting::Flat, false, Output::TrianglesAndOutline>(*this, lights, hideInFog != 0).DrawAll();
}

void SceneObject::DrawFlatTexturedOutlined(Light* lights) {
  BindTexture(*this);
  PolygonScheme<Lighting::Flat, true, Output::TrianglesAndOutline>(*this, lights, true).DrawAll();
  FlushTexturedTriangles(*this);
  lineBatch->FlushLines(device);
  lineBatch->count = 0;
}

void SceneObject::DrawWire(Light* lights) {
  LightAllPointsOf(*this, lights, true);
  PolygonScheme<Lighting::Smooth, false, Output::EdgesOnly>(*this, lights, true).DrawAll();
}

}  // namespace vt
