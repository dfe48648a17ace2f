// One of a scene's five object lists. Objects are linked through their own `next`.
#pragma once

#include <cstdint>
#include <vector>

namespace vt {

class SceneObject;
struct Polygon;

class RenderList {
 public:
  void Append(SceneObject* object);
  int32_t Count() const;
  // polygonIndex of every polygon of every object, in list and object order; sets each
  // polygon's owner.
  void BuildPolygonIndex();

  SceneObject* head = nullptr;
  SceneObject* tail = nullptr;
  std::vector<Polygon*> polygonIndex;  // built at load for flat, smooth and wire lists
  int32_t polygonTotal = 0;
};

}  // namespace vt
