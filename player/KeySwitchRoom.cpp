// Start-up growth of the scenes that key switches may hand paths between (see KeySwitchRoom.h).
#include "player/KeySwitchRoom.h"

#include <algorithm>

#include "scene/Scene.h"

namespace vt {
namespace {

constexpr int kLists = 5;

struct Room {
  int32_t objects[kLists] = {};
  int32_t lights = 0;
};

// Empty objects and lights as a key copy would add them.
void Grow(Scene& scene, const Room& room) {
  for (int i = 0; i < kLists; ++i) {
    RenderList& list = scene.*Scene::kListOrder[i];
    for (int32_t n = list.Count(); n < room.objects[i]; ++n) {
      auto* object = new SceneObject;
      object->camera = &scene.camera;
      object->device = scene.device;
      object->textureCache = scene.textureCache;
      object->keyRoom = true;
      list.Append(object);
    }
  }
  for (int32_t n = scene.lights.Count(); n < room.lights; ++n) {
    auto* light = new Light;
    light->camera = &scene.camera;
    light->keyRoom = true;
    scene.lights.Append(light);
  }
}

}  // namespace

void PrepareKeySwitchRoom(const Timeline& timeline, SceneList& scenes, Scene& keySave) {
  if (timeline.switchKeysEvents.count == 0) return;
  Room room;
  for (Scene* scene = scenes.head; scene; scene = scene->next) {
    for (int i = 0; i < kLists; ++i)
      room.objects[i] = std::max(room.objects[i], (scene->*Scene::kListOrder[i]).Count());
    room.lights = std::max(room.lights, scene->lights.Count());
  }
  for (Scene* scene = scenes.head; scene; scene = scene->next) Grow(*scene, room);
  Grow(keySave, room);
}

}  // namespace vt
