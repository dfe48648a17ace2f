// 32-bit frames (B, G, R, X bytes, as X8R8G8B8 and A8R8G8B8 lie in memory) to planar YUV 4:2:0,
// the layout the video encoder takes, so the frames go down the pipe at 1.5 bytes a pixel and
// ffmpeg converts nothing. Limited range with the BT.601 matrix, as ffmpeg converts RGB by
// default: Y 16 to 235, Cb and Cr 16 to 240 around 128, each chroma sample from the mean of its
// 2x2 pixels; alpha is ignored. Integer arithmetic, so the AVX2 loop gives the scalar loop's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::tool {

enum class Yuv420Loop { Scalar, Avx2 };

// AVX2 when the CPU runs it and the drawing's kernel family is not scalar (VELTURNA_KERNELS=scalar
// gives the scalar loop here too); decided once.
Yuv420Loop BestYuv420Loop();

// The Y plane (width x height), then Cb and Cr (width/2 x height/2 each).
inline size_t Yuv420Bytes(uint32_t width, uint32_t height) { return size_t(width) * height * 3 / 2; }

// `pixels` holds `height` rows of `width` pixels, packed; width and height are even. `loop` Avx2
// on a CPU without it converts with the scalar loop.
void ConvertToYuv420(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* out, Yuv420Loop loop);

}  // namespace vt::tool
