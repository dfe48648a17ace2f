// The clear scalar rasteriser: every pixel of a triangle's bounds is tested against the edge
// functions and run through the generic pixel pipeline. It defines what the device draws; the
// fast path is checked against it. Points and fills are drawn here by both paths; the fast path
// draws lines with these scalar loops too, band by band, except where its vector line loop
// (Avx2Lines) takes the draw's states.
#pragma once

#include <cstdint>

#include "device/TLVertex.h"
#include "device/raster/DrawState.h"

namespace vt::raster {

// Rows outside [rowBegin, rowEnd) are left alone (so the work can be split by rows).
void DrawTrianglesReference(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount,
                            int32_t rowBegin = 0, int32_t rowEnd = INT32_MAX);
// Only the pixels in rows first..last are drawn (so that lines and points can be drawn band by band).
void DrawLines(const DrawState& state, const TLVertex* vertices, uint32_t lineCount, int32_t first = 0,
               int32_t last = INT32_MAX);
void DrawPoints(const DrawState& state, const TLVertex* vertices, uint32_t pointCount, int32_t first = 0,
                int32_t last = INT32_MAX);
void DrawFill(const FillRect& fill, int32_t first = 0, int32_t last = INT32_MAX);

}  // namespace vt::raster
