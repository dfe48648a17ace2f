#include "tools/render/Yuv420.h"

#include "device/raster/Avx2Triangles.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vt::tool {
namespace {

// ffmpeg's own BT.601 limited-range weights in 15 bits: (219 or 224) / 255 x the matrix.
constexpr int32_t kYr = 8414, kYg = 16519, kYb = 3208;
constexpr int32_t kUr = -4857, kUg = -9535, kUb = 14392;
constexpr int32_t kVr = 14392, kVg = -12052, kVb = -2340;
// Offsets with the rounding half: Y from one pixel (15 bits), chroma from a sum of four (17).
constexpr int32_t kYBias = (16 << 15) + (1 << 14);
constexpr int32_t kCBias = (128 << 17) + (1 << 16);

inline uint8_t Luma(const uint8_t* p) { return uint8_t((kYb * p[0] + kYg * p[1] + kYr * p[2] + kYBias) >> 15); }

// Pixels [first, width) of rows 2j and 2j + 1 into Y rows 2j, 2j + 1 and chroma row j.
void BlockRowsScalar(const uint8_t* top, const uint8_t* bottom, uint32_t first, uint32_t width, uint8_t* yTop,
                     uint8_t* yBottom, uint8_t* u, uint8_t* v) {
  for (uint32_t x = first; x < width; x += 2) {
    const uint8_t* a = top + 4 * x;
    const uint8_t* b = bottom + 4 * x;
    yTop[x] = Luma(a);
    yTop[x + 1] = Luma(a + 4);
    yBottom[x] = Luma(b);
    yBottom[x + 1] = Luma(b + 4);
    const int32_t sb = a[0] + a[4] + b[0] + b[4], sg = a[1] + a[5] + b[1] + b[5], sr = a[2] + a[6] + b[2] + b[6];
    u[x / 2] = uint8_t((kUb * sb + kUg * sg + kUr * sr + kCBias) >> 17);
    v[x / 2] = uint8_t((kVb * sb + kVg * sg + kVr * sr + kCBias) >> 17);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)

#include "device/raster/BeginAvx2Target.h"

// The weights of one pixel's four 16-bit channels (B, G, R, X) for vpmaddwd.
inline __m256i Weights(int32_t b, int32_t g, int32_t r) {
  return _mm256_setr_epi16(int16_t(b), int16_t(g), int16_t(r), 0, int16_t(b), int16_t(g), int16_t(r), 0, int16_t(b),
                           int16_t(g), int16_t(r), 0, int16_t(b), int16_t(g), int16_t(r), 0);
}

// The weighted sums of eight pixels whose channels are widened in `lo` (pixels 0, 1 and 4, 5) and
// `hi` (2, 3 and 6, 7): one 32-bit sum a pixel, in pixel order.
inline __m256i Sums(__m256i lo, __m256i hi, __m256i weights) {
  return _mm256_hadd_epi32(_mm256_madd_epi16(lo, weights), _mm256_madd_epi16(hi, weights));
}

// 32 pixels a step: Y from each pixel; each pair of rows summed in 16 bits, then pairs of pixels
// summed by a second horizontal add, for 16 Cb and 16 Cr. Returns where the scalar loop goes on.
uint32_t BlockRowsAvx2(const uint8_t* top, const uint8_t* bottom, uint32_t width, uint8_t* yTop, uint8_t* yBottom,
                       uint8_t* u, uint8_t* v) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wy = Weights(kYb, kYg, kYr), wu = Weights(kUb, kUg, kUr), wv = Weights(kVb, kVg, kVr);
  const __m256i yBias = _mm256_set1_epi32(kYBias), cBias = _mm256_set1_epi32(kCBias);
  // After the two packs, 4-pixel groups stand in the order 0 2 4 6 1 3 5 7.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    __m256i yA[4], yB[4], cu[4], cv[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * (x + 8 * k)));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * (x + 8 * k)));
      const __m256i aLo = _mm256_unpacklo_epi8(a, zero), aHi = _mm256_unpackhi_epi8(a, zero);
      const __m256i bLo = _mm256_unpacklo_epi8(b, zero), bHi = _mm256_unpackhi_epi8(b, zero);
      yA[k] = _mm256_srai_epi32(_mm256_add_epi32(Sums(aLo, aHi, wy), yBias), 15);
      yB[k] = _mm256_srai_epi32(_mm256_add_epi32(Sums(bLo, bHi, wy), yBias), 15);
      const __m256i sLo = _mm256_add_epi16(aLo, bLo), sHi = _mm256_add_epi16(aHi, bHi);
      cu[k] = Sums(sLo, sHi, wu);
      cv[k] = Sums(sLo, sHi, wv);
    }
    auto packY = [&](const __m256i* y, uint8_t* row) {
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(y[0], y[1]), _mm256_packs_epi32(y[2], y[3]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_permutevar8x32_epi32(bytes, order));
    };
    packY(yA, yTop);
    packY(yB, yBottom);
    // Neighbours summed: blocks (2x2 pixels) 0 to 15 of these 32 pixels; the shift leaves 16 to
    // 240, so the packs saturate nothing.
    auto packC = [&](const __m256i* c, uint8_t* row) {
      const __m256i c01 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(c[0], c[1]), cBias), 17);
      const __m256i c23 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(c[2], c[3]), cBias), 17);
      // c01 holds blocks 0 1 4 5 | 2 3 6 7, c23 blocks 8 9 12 13 | 10 11 14 15.
      const __m256i words = _mm256_packs_epi32(c01, c23);
      // Bytes: blocks 0 1 4 5 8 9 12 13 2 3 6 7 10 11 14 15, put in order.
      const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
      const __m128i fix = _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x / 2), _mm_shuffle_epi8(bytes, fix));
    };
    packC(cu, u);
    packC(cv, v);
  }
  return x;
}

#include "device/raster/EndTarget.h"

#else

uint32_t BlockRowsAvx2(const uint8_t*, const uint8_t*, uint32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*) { return 0; }

#endif

}  // namespace

Yuv420Loop BestYuv420Loop() {
  // Every vector family runs AVX2.
  return raster::BestKernelFamily() != raster::KernelFamily::Scalar ? Yuv420Loop::Avx2 : Yuv420Loop::Scalar;
}

void ConvertToYuv420(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* out, Yuv420Loop loop) {
  const bool vector = loop == Yuv420Loop::Avx2 && raster::Supports(raster::KernelFamily::Avx2);
  const size_t stride = size_t(width) * 4;
  uint8_t* u = out + size_t(width) * height;
  uint8_t* v = u + size_t(width / 2) * (height / 2);
  for (uint32_t j = 0; j < height / 2; ++j) {
    const uint8_t* top = pixels + 2 * j * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* yTop = out + size_t(2 * j) * width;
    uint8_t* yBottom = yTop + width;
    uint8_t* uRow = u + size_t(j) * (width / 2);
    uint8_t* vRow = v + size_t(j) * (width / 2);
    const uint32_t first = vector ? BlockRowsAvx2(top, bottom, width, yTop, yBottom, uRow, vRow) : 0;
    BlockRowsScalar(top, bottom, first, width, yTop, yBottom, uRow, vRow);
  }
}

}  // namespace vt::tool
