// The same integer widening as the 16-bit targets, so equal to the format tables.
#include "device/raster/Avx2RowConversion.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include "device/raster/Avx2Lanes.h"

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster {

uint32_t ConvertRow16Avx2(Format format, const uint16_t* source, uint32_t* destination, uint32_t width) {
  if (format != Format::R5G6B5 && format != Format::X1R5G5B5 && format != Format::A1R5G5B5) return 0;
  const avx2::Packing16 packing(format);
  uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m256i codes = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x), packing.Widen(codes));
  }
  return x;
}

}  // namespace vt::raster

#include "device/raster/EndTarget.h"

#else

namespace vt::raster {
uint32_t ConvertRow16Avx2(Format, const uint16_t*, uint32_t*, uint32_t) { return 0; }
}  // namespace vt::raster

#endif
