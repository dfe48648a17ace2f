// The conversions every writer uses to turn a corner's double-precision values into TLVertex
// fields, so triangles, lines and the flare test point agree to the bit.
#pragma once

#include <cstdint>

#include "scene/ColourChannel.h"

namespace vt {

// Truncation towards zero as the processor's truncating conversion does it: a value outside the
// 32-bit range (or not a number) gives 0x80000000 instead of undefined behaviour.
inline int32_t TruncateToInt(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Depth-buffer value of a camera-space depth d: 0.2 at the near plane (0.5), towards 1 far away.
inline float DepthValue(double d) { return static_cast<float>(1.0 - 2.0 / (d + 2.0)); }

// Fog factor 255 - trunc(255 / range * d); falls linearly from 255 at depth 0 to 0 at the range
// and goes negative beyond it. 32-bit arithmetic: a depth too far to convert stays negative.
inline int32_t FogFactor(double fogRange, double d) {
  return int32_t(255u - uint32_t(TruncateToInt((kChannelMax / fogRange) * d)));
}

// The specular word carrying a fog factor: its alpha byte only, 0 once the factor is negative.
inline uint32_t FogSpecular(int32_t factor) { return factor < 0 ? 0u : uint32_t(factor) << 24; }

// trunc(R*r)*65536 + trunc(G*g)*256 + trunc(B*b) with the bytes of 0x00RRGGBB; unclamped, so
// factors above 1 spill into the neighbouring byte as plain 32-bit sums do.
inline uint32_t ShadedColour(uint32_t colour, double r, double g, double b) {
  const double red = double((colour >> 16) & 0xFF);
  const double green = double((colour >> 8) & 0xFF);
  const double blue = double(colour & 0xFF);
  return uint32_t(TruncateToInt(red * r)) * 65536u + uint32_t(TruncateToInt(green * g)) * 256u +
         uint32_t(TruncateToInt(blue * b));
}

// Textured corners carry their intensities directly, 1.0 meaning 255.
inline uint32_t IntensityColour(double r, double g, double b) {
  return uint32_t(TruncateToInt(kChannelMax * r)) * 65536u + uint32_t(TruncateToInt(kChannelMax * g)) * 256u +
         uint32_t(TruncateToInt(kChannelMax * b));
}

// Alpha word for a transparency 0..255 (0 opaque): the complement shifted into the top byte.
inline uint32_t OpacityAlpha(int32_t transparency) { return uint32_t(~transparency) << 24; }

}  // namespace vt
