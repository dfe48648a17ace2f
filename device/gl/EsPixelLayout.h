// Pixels between our little-endian layouts and what OpenGL ES (WebGL 2) takes and gives: ES has
// no BGRA client format and no reversed 16-bit packings, so uploads go through a repacked copy,
// and reading back is only RGBA bytes, which become our layout again. No GL calls here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/GraphicsDevice.h"

namespace vt::gl {

// `pixels` of `format` from our layout into the layout the ES upload of that format takes
// (RGBA bytes; 5-5-5-1 and 4-4-4-4 with alpha in the low bits; 5-6-5 unchanged).
void ToEsLayout(Format format, const uint8_t* source, uint8_t* destination, size_t pixels);

// `pixels` read back as RGBA bytes into our layout of `format` (each channel rounded to the
// format's bits, which gives back exactly the codes GL stored).
void FromRgbaBytes(Format format, const uint8_t* rgba, uint8_t* destination, size_t pixels);

}  // namespace vt::gl
