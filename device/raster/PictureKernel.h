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

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace vt::raster::avx2 {

// Draws rows first..last of a bilinear triangle without depth test; false, drawing nothing, when
// the triangle or the states are outside this loop's case (perspective, fog, alpha test, a stage 0 other than texture
// or One times diffuse or One).
template <Mix B, bool Narrow>
bool DrawPicture(const DrawState& state, const TriangleSetup& setup, int32_t first, int32_t last);

}  // namespace vt::raster::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The declaration carries the target of its definition, as GCC requires.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
#endif

namespace vt::raster::avx512 {

// The same loop sixteen pixels at a time for 32-bit targets (AVX-512 F, BW and VL); false, drawing
// nothing, where DrawPicture would be false or the target has 16-bit pixels.
template <avx2::Mix B>
bool DrawPicture(const DrawState& state, const TriangleSetup& setup, int32_t first, int32_t last);

}  // namespace vt::raster::avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
