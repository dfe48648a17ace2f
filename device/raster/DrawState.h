// Everything one draw call needs from the device, gathered once per call so the rasterisers
// never look at render states per pixel: the target, the sampler and the normalised
// fixed-function states.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"

namespace vt::raster {

// Operands of the stage-0 combine after normalisation: result = A x B per channel
// (SELECTARG1 becomes arg1 x One).
enum class Operand : uint8_t { Diffuse, Texture, One };

struct Sampler {
  const uint32_t* texels = nullptr;  // ARGB rows of level 0
  int32_t pitch = 0;                 // in texels
  int32_t width = 0;
  int32_t height = 0;
  float widthF = 0;
  float heightF = 0;
  uint32_t orMask = 0;  // 0xFF000000 for formats without alpha
  bool bilinear = false;
  bool clampU = false;
  bool clampV = false;
};

struct Target {
  uint8_t* colour = nullptr;
  int32_t pitch = 0;  // bytes
  Format format = Format::X8R8G8B8;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* depth = nullptr;  // null: no depth buffer
  int32_t depthPitch = 0;    // bytes
  Format depthFormat = Format::D24S8;
};

struct DrawState {
  Target target;
  bool textured = false;  // some operand reads the texture
  Sampler sampler;
  Operand colourA = Operand::Diffuse, colourB = Operand::One;
  Operand alphaA = Operand::Diffuse, alphaB = Operand::One;
  bool fog = false;
  uint32_t fogColour = 0;
  bool alphaTest = false;
  Compare alphaFunc = Compare::Always;
  uint32_t alphaRef = 0;
  bool depthTest = false;  // also false without a depth buffer
  bool depthWrite = false;
  Compare depthFunc = Compare::LessEqual;
  double maxDepthCode = 0xFFFFFF;
  bool blend = false;
  Blend srcBlend = Blend::One;
  Blend destBlend = Blend::Zero;
  bool flat = false;
  Cull cull = Cull::CounterClockwise;
  bool lastPixel = true;
};

// A rectangle of a surface filled with one value (a clear), kept in order with the draws.
struct FillRect {
  uint8_t* base = nullptr;    // the surface's first row
  int32_t pitch = 0;          // bytes
  int32_t bytesPerPixel = 4;  // 2 or 4
  uint32_t value = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive, inside the surface
};

// The interpolated inputs of one pixel, before the texture stage.
struct Fragment {
  uint32_t diffuse;  // ARGB
  uint32_t fog;      // 0..255, 255 = no fog
  float u, v;
  double z;
};

}  // namespace vt::raster
