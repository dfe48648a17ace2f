// The pre-transformed, pre-lit vertex every writer emits: screen position, depth, rhw, colour,
// fog factor (specular alpha) and texture coordinates. Its layout is the device's 0x1C4 format.
#pragma once

#include <cstdint>

namespace vt {

struct TLVertex {
  float x;            // screen x in pixels
  float y;            // screen y in pixels, growing downwards
  float z;            // depth value 1 - 2 / (d + 2)
  float rhw;          // 1.0 untextured, 1 / d for textured triangles
  uint32_t diffuse;   // ARGB; alpha carries opacity
  uint32_t specular;  // only alpha is used: the fog factor, 255 = no fog
  float u;
  float v;
};
static_assert(sizeof(TLVertex) == 32, "TLVertex must match the device's 32-byte vertex format");

}  // namespace vt
