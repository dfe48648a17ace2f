#include "device/raster/Avx2Fill.h"

#include <algorithm>

#include "device/raster/ReferenceRasterizer.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster {

void DrawFillAvx2(const FillRect& f, int32_t first, int32_t last) {
  const int32_t y0 = std::max(f.top, first), y1 = std::min(f.bottom - 1, last);
  // A 16-bit value fills both halves of each 32-bit lane; the row's bytes are the same either way.
  const uint32_t word = f.bytesPerPixel == 4 ? f.value : (f.value & 0xFFFFu) * 0x10001u;
  const __m256i value = _mm256_set1_epi32(int32_t(word));
  const size_t rowBytes = size_t(f.right - f.left) * size_t(f.bytesPerPixel);
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* p = f.base + size_t(y) * size_t(f.pitch) + size_t(f.left) * size_t(f.bytesPerPixel);
    size_t i = 0;
    for (; i + 32 <= rowBytes; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), value);
    // The last bytes of the row: a 32-byte store ending at the row's end (rows of 32 bytes or more),
    // else lane by lane.
    if (i < rowBytes && rowBytes >= 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + rowBytes - 32), value);
    } else {
      for (; i + 4 <= rowBytes; i += 4) __builtin_memcpy(p + i, &word, 4);
      if (i < rowBytes) __builtin_memcpy(p + i, &word, 2);
    }
  }
}

}  // namespace vt::raster

#include "device/raster/EndTarget.h"

#else

namespace vt::raster {
void DrawFillAvx2(const FillRect& fill, int32_t first, int32_t last) { DrawFill(fill, first, last); }
}  // namespace vt::raster

#endif
