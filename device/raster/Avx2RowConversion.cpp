// The same integer widening as the 16-bit targets, so equal to the format tables.
#include "device/raster/Avx2RowConversion.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include "device/raster/Avx2Lanes.h"

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster {

namespace {

// Sixteen codes a step, each channel widened in 16-bit lanes by one multiply for all sixteen (the factors of the 16-bit
// targets); the quarters are reordered first so that unpacking green-blue beside alpha-red gives the pixels in order.
template <bool Six, bool Alpha>
uint32_t ConvertRow(const uint16_t* source, uint32_t* destination, uint32_t width) {
  using namespace avx2::factor16;
  const __m256i field = _mm256_set1_epi16(kField5), factor5 = _mm256_set1_epi16(kWiden5);
  const __m256i greenField = _mm256_set1_epi16(Six ? kField6At5 : kField5At5);
  const __m256i greenFactor = _mm256_set1_epi16(Six ? kWiden6At5 : kWiden5At5);
  const __m256i high = _mm256_set1_epi16(int16_t(0xFF00));
  // Unrolled, on pointers rather than an index: the loop's own steps were a fifth of its instructions.
  const uint32_t steps = width / 16;
  const uint16_t* from = source;
  uint32_t* to = destination;
#pragma GCC unroll 4
  for (uint32_t i = 0; i < steps; ++i, from += 16, to += 16) {
    __m256i p = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), 0xD8);
    __m256i b = _mm256_mulhrs_epi16(_mm256_and_si256(_mm256_slli_epi16(p, 8), field), factor5);
    __m256i r = _mm256_mulhrs_epi16(_mm256_and_si256(_mm256_srli_epi16(p, Six ? 3 : 2), field), factor5);
    __m256i g = _mm256_mulhrs_epi16(_mm256_and_si256(p, greenField), greenFactor);
    // Alpha 255 above red: always, or where A1R5G5B5's top bit is set (an arithmetic shift spreads it).
    __m256i a = Alpha ? _mm256_and_si256(_mm256_srai_epi16(p, 15), high) : high;
    __m256i gb = _mm256_or_si256(b, _mm256_slli_epi16(g, 8)), ar = _mm256_or_si256(r, a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_unpacklo_epi16(gb, ar));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 8), _mm256_unpackhi_epi16(gb, ar));
  }
  return steps * 16;
}

}  // namespace

uint32_t ConvertRow16Avx2(Format format, const uint16_t* source, uint32_t* destination, uint32_t width) {
  switch (format) {
    case Format::R5G6B5:
      return ConvertRow<true, false>(source, destination, width);
    case Format::X1R5G5B5:
      return ConvertRow<false, false>(source, destination, width);
    case Format::A1R5G5B5:
      return ConvertRow<false, true>(source, destination, width);
    default:
      return 0;
  }
}

}  // namespace vt::raster

#include "device/raster/EndTarget.h"

#else

namespace vt::raster {
uint32_t ConvertRow16Avx2(Format, const uint16_t*, uint32_t*, uint32_t) { return 0; }
}  // namespace vt::raster

#endif
