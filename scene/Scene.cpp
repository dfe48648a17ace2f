// Scene ownership and the render lists' bookkeeping.
#include "scene/Scene.h"

namespace vt {

// Deletes every listed object and light, so one object must never sit in two lists.
Scene::~Scene() {
  for (RenderList Scene::*member : kListOrder) {
    SceneObject* object = (this->*member).head;
    while (object) {
      SceneObject* next = object->next;
      delete object;
      object = next;
    }
  }
  for (Light* light = lights.head; light;) {
    Light* next = light->next;
    delete light;
    light = next;
  }
}

MotionKey* Scene::NewKeys(int32_t count) {
  // A count of zero or less gives an empty array; keys start zeroed, and their address survives
  // growth of ownedKeys_.
  ownedKeys_.push_back(std::make_unique<MotionKey[]>(size_t(count > 0 ? count : 0)));
  return ownedKeys_.back().get();
}

void RenderList::Append(SceneObject* object) {
  object->next = nullptr;
  if (tail) {
    tail->next = object;
  } else {
    head = object;
  }
  tail = object;
}

int32_t RenderList::Count() const {
  int32_t n = 0;
  for (const SceneObject* o = head; o; o = o->next) ++n;
  return n;
}

// The index points into each object's polygon vector, so it must be rebuilt after one reallocates.
// Objects with 2 and 3 polygons fill slots 0-1 and 2-4.
void RenderList::BuildPolygonIndex() {
  int32_t total = 0;
  for (const SceneObject* o = head; o; o = o->next) total += int32_t(o->polygons.size());
  polygonIndex.assign(size_t(total), nullptr);
  size_t i = 0;
  for (SceneObject* o = head; o; o = o->next) {
    for (Polygon& polygon : o->polygons) {
      polygon.owner = o;
      polygonIndex[i++] = &polygon;
    }
  }
  polygonTotal = total;
}

}  // namespace vt
