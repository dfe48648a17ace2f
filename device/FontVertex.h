// The loading font's vertex: a TLVertex without the specular colour, so it carries no fog.
// Its layout is the device's 28-byte font format.
#pragma once

#include <cstdint>

namespace vt {

struct FontVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(FontVertex) == 28, "FontVertex must match the device's 28-byte font format");

}  // namespace vt
