// A light's lens flare as the flat list draws it: a depth-tested probe of the light's centre,
// the real-time fades that follow what the probe saw, and the camera-facing square.
#pragma once

#include <cstdint>

#include "pipeline/FrameContext.h"

namespace vt {

class FlareObject;

// The flare's size factor at `nowMs`: the running fade's value, else its full size. The
// transform scales the square by it, so call this just before the flare's UpdateTransform.
void UpdateFlareIntensity(FlareObject& flare, uint32_t nowMs);

// Takes the frame's flare size for the fades (they use it from the next UpdateFlareIntensity
// on), then, unless the flare is too near or beyond the fog, probes whether the light's centre
// can be seen and draws both faces of the square when it can (or, with slow flares, while a
// fade still shows it). Leaves the frame unchanged but for the flare, the batch empty, depth
// test and writes on, blending off and no texture. Draws nothing without the frame's
// flareSurface.
void DrawLensFlare(FlareObject& flare, const FrameContext& frame);

}  // namespace vt
