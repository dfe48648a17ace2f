// The scene frame: clear the target, wrap the time, set up fog, animate and transform
// everything, and draw the five render lists in their fixed order with their blending.
#include <cmath>

#include "device/GraphicsDevice.h"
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

}  // namespace

void RenderList::AnimateObjects(double t) {
  for (SceneObject* o = head; o; o = o->next) EvaluateMotion(o->keyCount, o->keys, t, *o);
}

void RenderList::UpdateTransforms(uint32_t nowMs) {
  for (SceneObject* o = head; o; o = o->next) {
    o->width = width;
    o->height = height;
    if (o->IsFlare() == 1) static_cast<FlareObject*>(o)->nowMs = nowMs;
    o->UpdateTransform();
    o->TransformPoints();
    o->ProjectPoints();
  }
}

void Scene::AnimateLights(double t) {
  for (Light* light = lights.head; light; light = light->next) EvaluateMotion(light->keyCount, light->keys, t, *light);
}

void Scene::RenderFrame(double t, uint32_t nowMs) {
  currentTime = t;
  device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, fogColour, 1.0f, 0);
  if (wrapAtLastFrame) t = WrapTime(t, lastFrame);

  if (fogDistance != 0.0) {
    device->SetRenderState(RenderState::FogEnable, 1u);
    device->SetRenderState(RenderState::FogColor, fogColour);
  }

  for (RenderList Scene::*member : kListOrder) {
    RenderList& list = this->*member;
    list.width = width;
    list.height = height;
    list.device = device;
    list.triangleBatch = triangleBatch;
    list.ambient = ambient;
    list.fogDistance = fogDistance;
    if (member == &Scene::flatList) {
      list.flareSize = flareSize;
      list.flareSurface = flareSurface;
      list.slowFlares = slowFlares;
    }
    if (member == &Scene::additiveOutlineList) list.lineBatch = lineBatch;
    list.AnimateObjects(t);
  }
  AnimateLights(t);

  camera.focalLength = width / (3.23 / zoomFactor);
  EvaluateMotion(camera.keyCount, camera.keys, t, camera);

  for (RenderList Scene::*member : kListOrder) (this->*member).UpdateTransforms(nowMs);

  smoothList.DrawSmoothList(lights.head);
  flatList.DrawFlatList(lights.head);

  // Additive objects fade to nothing in fog rather than to the fog colour.
  if (hideTransparentInFog) device->SetRenderState(RenderState::FogColor, 0u);
  wireList.hideTransparentInFog = hideTransparentInFog;
  additiveOutlineList.hideTransparentInFog = hideTransparentInFog;
  additiveList.hideTransparentInFog = hideTransparentInFog;

  wireList.DrawWireList(lights.head);
  additiveOutlineList.DrawAdditiveOutlineList(lights.head);
  additiveList.DrawAdditiveList(lights.head);

  device->SetRenderState(RenderState::FogEnable, 0u);
}

}  // namespace vt
