// Evaluation of keyframed motion paths (Newton divided differences through up to four keys)
// and the hand-over of paths between scenes of the same structure.
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/MotionKey.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"

namespace vt {
namespace {

double Channel(const MotionKey& key, int channel) {
  switch (channel) {
    case 0:
      return key.x;
    case 1:
      return key.y;
    case 2:
      return key.z;
    case 3:
      return key.heading;
    case 4:
      return key.pitch;
    case 5:
      return key.bank;
    case 6:
      return key.sx;
    case 7:
      return key.sy;
    case 8:
      return key.sz;
    default:
      return key.frame;
  }
}

// Which keys the value at t comes from: `count` keys from `first` (1 = a copy of that key,
// 2 linear, 3 quadratic, 4 cubic); count 0 = before the first key, nothing to write.
struct Span {
  int first = 0;
  int count = 0;
};

Span FindSpan(int n, const MotionKey* keys, double t) {
  for (int i = 0; i < n; ++i) {
    const double ti = keys[i].frame;
    if (t == ti) return {i, 1};
    if (t < ti) {
      if (i == 0) return {0, 0};
      if (i == 1) return n == 2 ? Span{0, 2} : Span{0, 3};
      if (i <= n - 2) return {i - 2, 4};
      return {n - 3, 3};
    }
    if (i == n - 1) return {i, 1};
  }
  return {0, 0};
}

double Interpolate(const MotionKey* k, Span span, double t, int c) {
  if (span.count == 1) return Channel(k[span.first], c);
  k += span.first;
  const double t0 = k[0].frame, t1 = k[1].frame;
  const double y0 = Channel(k[0], c), y1 = Channel(k[1], c);
  const double d01 = (y1 - y0) / (t1 - t0);
  if (span.count == 2) return y0 + (t - t0) * d01;
  const double t2 = k[2].frame, y2 = Channel(k[2], c);
  const double d12 = (y2 - y1) / (t2 - t1);
  const double d012 = (d12 - d01) / (t2 - t0);
  if (span.count == 3) return y0 + (t - t0) * (d01 + (t - t1) * d012);
  const double t3 = k[3].frame, y3 = Channel(k[3], c);
  const double d23 = (y3 - y2) / (t3 - t2);
  const double d123 = (d23 - d12) / (t3 - t1);
  const double d0123 = (d123 - d012) / (t3 - t0);
  return y0 + (t - t0) * (d01 + (t - t1) * (d012 + (t - t2) * d0123));
}

// Position channels in scene units (file metres × 100).
bool EvaluatePosition(const MotionKey* keys, Span span, double t, Vec3& position) {
  if (span.count == 0) return false;
  position.x = Interpolate(keys, span, t, 0) * 100.0;
  position.y = Interpolate(keys, span, t, 1) * 100.0;
  position.z = Interpolate(keys, span, t, 2) * 100.0;
  return true;
}

}  // namespace

bool EvaluateChannel(int keyCount, const MotionKey* keys, double t, int channel, double& value) {
  const Span span = FindSpan(keyCount, keys, t);
  if (span.count == 0) return false;
  value = Interpolate(keys, span, t, channel);
  return true;
}

void EvaluateMotion(int keyCount, const MotionKey* keys, double t, SceneObject& owner) {
  const Span span = FindSpan(keyCount, keys, t);
  if (!EvaluatePosition(keys, span, t, owner.position)) return;
  owner.heading = Interpolate(keys, span, t, 3);
  owner.pitch = Interpolate(keys, span, t, 4);
  owner.bank = Interpolate(keys, span, t, 5);
  owner.scale.x = Interpolate(keys, span, t, 6);
  owner.scale.y = Interpolate(keys, span, t, 7);
  owner.scale.z = Interpolate(keys, span, t, 8);
}

void EvaluateMotion(int keyCount, const MotionKey* keys, double t, Camera& owner) {
  const Span span = FindSpan(keyCount, keys, t);
  if (!EvaluatePosition(keys, span, t, owner.position)) return;
  owner.heading = Interpolate(keys, span, t, 3);
  owner.pitch = Interpolate(keys, span, t, 4);
  owner.bank = Interpolate(keys, span, t, 5);
}

void EvaluateMotion(int keyCount, const MotionKey* keys, double t, Light& owner) {
  EvaluatePosition(keys, FindSpan(keyCount, keys, t), t, owner.position);
}

namespace {

// How many entries of a list lead up to the first start-up room entry: the ones with a path.
template <class Entry>
int32_t WithPaths(const Entry* head) {
  int32_t n = 0;
  for (; head && !head->keyRoom; head = head->next) ++n;
  return n;
}

}  // namespace

// Pairs by position and stops at the shorter list; room entries of the source (made at start-up
// when the timeline switches keys) do not count, so target entries beyond the source's real ones
// keep their own paths.
void Scene::CopyKeysFrom(const Scene& source) {
  for (RenderList Scene::*member : kListOrder) {
    RenderList& target = this->*member;
    const RenderList& from = source.*member;
    // Entries added here carry only a path: no mesh, so they draw nothing.
    for (int32_t n = target.Count(), want = WithPaths(from.head); n < want; ++n) {
      auto* object = new SceneObject;
      object->camera = &camera;
      object->device = device;
      object->textureCache = textureCache;
      target.Append(object);
    }
    SceneObject* t = target.head;
    for (const SceneObject* s = from.head; s && !s->keyRoom && t; s = s->next, t = t->next) {
      t->keyCount = s->keyCount;
      t->keys = s->keys;
      t->keyRoom = false;
    }
  }
  camera.keyCount = source.camera.keyCount;
  camera.keys = source.camera.keys;
  // Lights added here are black: they add nothing to any colour.
  for (int32_t n = lights.Count(), want = WithPaths(source.lights.head); n < want; ++n) {
    auto* light = new Light;
    light->camera = &camera;
    lights.Append(light);
  }
  Light* t = lights.head;
  for (const Light* s = source.lights.head; s && !s->keyRoom && t; s = s->next, t = t->next) {
    t->keyCount = s->keyCount;
    t->keys = s->keys;
    t->keyRoom = false;
  }
}

}  // namespace vt
