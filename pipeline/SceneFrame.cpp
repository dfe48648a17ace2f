// The scene frame: clear the target, wrap the time, set up fog, animate and transform
// everything, and draw the five render lists in their fixed order with their blending.
#include "pipeline/SceneFrame.h"

#include <cmath>

#include "device/GraphicsDevice.h"
#include "pipeline/LensFlare.h"
#include "pipeline/ListDrawing.h"
#include "scene/Scene.h"

namespace vt {
namespace {

// Scene time wraps into (0, lastFrame]: an exact multiple lands on lastFrame, not on 0. fmod
// gives what repeated subtraction of lastFrame gives (each subtraction is exact), without
// spinning on huge times.
double WrapTime(double t, int32_t lastFrame) {
  if (lastFrame <= 0 || !(t > double(lastFrame))) return t;
  const double wrapped = std::fmod(t, double(lastFrame));
  return wrapped == 0.0 ? double(lastFrame) : wrapped;
}

void Animate(Scene& scene, double t) {
  for (RenderList Scene::*member : Scene::kListOrder)
    for (SceneObject* o = (scene.*member).head; o; o = o->next) EvaluateMotion(o->keyCount, o->keys, t, *o);
  for (Light* light = scene.lights.head; light; light = light->next)
    EvaluateMotion(light->keyCount, light->keys, t, *light);
  scene.camera.focalLength = scene.width / (3.23 / scene.zoomFactor);
  EvaluateMotion(scene.camera.keyCount, scene.camera.keys, t, scene.camera);
}

}  // namespace

void TransformObject(SceneObject& object, const FrameContext& frame) {
  if (object.IsFlare() == 1) UpdateFlareIntensity(static_cast<FlareObject&>(object), frame.nowMs);
  object.UpdateTransform(frame.width, frame.height);
  object.TransformPoints();
  object.ProjectPoints();
}

void RenderSceneFrame(Scene& scene, const FrameOutput& output, double t, uint32_t nowMs) {
  const FrameContext frame = FrameContextFor(scene, output, nowMs);
  GraphicsDevice* device = frame.device;
  scene.currentTime = t;
  device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, scene.fogColour, 1.0f, 0);
  if (scene.wrapAtLastFrame) t = WrapTime(t, scene.lastFrame);

  if (frame.fogDistance != 0.0) {
    device->SetRenderState(RenderState::FogEnable, 1u);
    device->SetRenderState(RenderState::FogColor, scene.fogColour);
  }

  Animate(scene, t);
  for (RenderList Scene::*member : Scene::kListOrder)
    for (SceneObject* o = (scene.*member).head; o; o = o->next) TransformObject(*o, frame);

  Light* lights = scene.lights.head;
  DrawSmoothList(scene.smoothList, lights, frame);
  DrawFlatList(scene.flatList, lights, frame);

  // Additive objects fade to nothing in fog rather than to the fog colour.
  if (frame.hideTransparentInFog) device->SetRenderState(RenderState::FogColor, 0u);
  DrawWireList(scene.wireList, lights, frame);
  DrawAdditiveOutlineList(scene.additiveOutlineList, lights, frame);
  DrawAdditiveList(scene.additiveList, lights, frame);

  device->SetRenderState(RenderState::FogEnable, 0u);
}

}  // namespace vt
