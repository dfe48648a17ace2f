// The per-corner records a caller hands to the emitters: where a corner lies on the screen (with
// its camera-space depth), how it is lit, and where it samples the texture. The emitters only
// read them through the context's pointers, so callers may point straight into their own arrays.
#pragma once

namespace vt {

// Screen pixels (x right, y down, may lie off the target) and camera-space depth; z must be > 0.
struct ScreenPoint {
  double x;
  double y;
  double z;
};

// Lighting of a corner: factors on the context colour (untextured) or intensities, 1.0 = 255
// (textured).
struct Shade {
  double r;
  double g;
  double b;
};

struct TexCoord {
  double u;
  double v;
};

}  // namespace vt
