// One face (three point indices) or edge (third index -1) of an object's mesh.
#pragma once

#include <cstdint>

namespace vt {

class SceneObject;
struct TextureEntry;

struct Polygon {
  int32_t indices[3] = {0, 0, -1};  // into the owner's point arrays; third -1 for an edge
  uint32_t colour = 0xFFFFFF;       // 0x00RRGGBB of the object's surface
  SceneObject* owner = nullptr;
  double uv[3][2] = {};             // u, v per corner, in the order of `indices`
  TextureEntry* texture = nullptr;  // set by a texture projection; null when untextured

  bool IsEdge() const { return indices[2] == -1; }
};

}  // namespace vt
