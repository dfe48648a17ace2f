// The loop for pictures drawn without perspective (layers, backgrounds, sprites), most often
// magnified and upright or nearly so: when texture coordinate v is constant along each row the
// bilinear rows and weights are found once per row, and when a step's eight pixels read from one
// run of texels in one pair of texel rows the texels come from two unaligned loads per row. Colours stay split in
// 16-bit lanes (blue and red, green and alpha) from the filter through the stage-0 product to the blend. The arithmetic
// is the scalar pipeline's, lane by lane, so pixels are identical.
#pragma once

#include <cstdint>

#include "device/raster/DrawState.h"
#include "device/raster/TriangleSetup.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include "device/raster/Avx2Lanes.h"

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster::avx2 {

// Draws rows first..last of a bilinear triangle without depth test; false, drawing nothing, when
// the triangle or the states are outside this loop's case (perspective, fog, alpha test, a stage 0 other than texture
// or One times diffuse or One).
template <Mix B, bool Narrow>
bool DrawPicture(const DrawState& state, const TriangleSetup& setup, int32_t first, int32_t last);

}  // namespace vt::raster::avx2

#include "device/raster/EndTarget.h"

// The declaration carries the target of its definition, as GCC requires.
#include "device/raster/BeginAvx512Target.h"

namespace vt::raster::avx512 {

// The same loop sixteen pixels at a time (AVX-512 F, BW and VL); false, drawing nothing, where
// DrawPicture would be false or the target's width is not the one asked for.
template <avx2::Mix B, bool Narrow>
bool DrawPicture(const DrawState& state, const TriangleSetup& setup, int32_t first, int32_t last);

}  // namespace vt::raster::avx512

#include "device/raster/EndTarget.h"

#endif
