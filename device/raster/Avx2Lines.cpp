/*
 * Draws untextured lines with AVX2, turning a draw's state once into a function specialised for
 * its blend, depth format and pixel size. SelectLineKernel picks the blend, ByTarget the pixel
 * size and ByDepth the depth format; each choice becomes a template argument of LinesAvx2. For
 * each line that function takes a range of pixels from WalkLine and handles it in steps of eight.
 * A lane mask, pass, narrows through the bounds, alpha and depth tests, and only lanes still set
 * reach memory. Lines and steps run in order, so later pixels blend with and test against what
 * earlier ones wrote.
 */
#include "device/raster/Avx2Lines.h"

#include "device/raster/Avx2Triangles.h"
#include "device/raster/LineWalk.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <cstdint>

#include "device/raster/Avx2Lanes.h"

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster {

namespace {

using namespace avx2;

// None leaves out depth reading and writing altogether. D24 handles its codes as whole 32-bit
// words, D16 as 16-bit ones.
enum class Depth { None, D16, D24 };

// PixelOf for eight floats: ceil(double(c) - 0.5), in doubles as the scalar does.
inline __m256i PixelOf8(__m256 c) {
  const __m256d half = _mm256_set1_pd(0.5);
  auto four = [&](__m128 q) {
    // Exact halves go down: 2.5 gives ceil(2.0) = 2, while 2.75 gives ceil(2.25) = 3.
    return _mm256_cvttpd_epi32(_mm256_round_pd(_mm256_sub_pd(_mm256_cvtps_pd(q), half), _MM_FROUND_TO_POS_INF));
  };
  return _mm256_set_m128i(four(_mm256_extractf128_ps(c, 1)), four(_mm256_castps256_ps128(c)));
}

// a + t (b - a) for each lane's t, as the scalar Lerp.
struct Lerp8 {
  __m256 a, d;
  Lerp8(float from, float to) : a(_mm256_set1_ps(from)), d(_mm256_set1_ps(to - from)) {}
  __m256 At(__m256 t) const { return _mm256_add_ps(a, _mm256_mul_ps(t, d)); }
};

// The 16-bit values at byte offsets `at` (even) from base, in the lanes of `mask` (0 in the
// others): each lane gathers the aligned 32-bit word that holds its value, which lies inside the
// value's row where rows start on four bytes, and shifts its half down.
[[gnu::always_inline]] inline __m256i Gather16(const uint8_t* base, __m256i at, __m256i mask) {
  // For a value at byte offset 6 the word starts at 4, and the shift below is (6 & 2) << 3 = 16,
  // which brings down the upper half. At offset 4 the word is the same and the shift is 0.
  const __m256i words = _mm256_andnot_si256(_mm256_set1_epi32(3), at);
  const __m256i w =
      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base), words, mask, 1);
  const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(at, _mm256_set1_epi32(2)), 3);  // 0 or 16
  return _mm256_and_si256(_mm256_srlv_epi32(w, shift), _mm256_set1_epi32(0xFFFF));
}

bool RowsOnFourBytes(const uint8_t* base, int32_t pitch) {
  // The OR has its two low bits clear only when both the address and the pitch are multiples of
  // four, and then every row start is too. A pitch of 6 fails, since row 1 would start at byte 6.
  return ((reinterpret_cast<uintptr_t>(base) | uintptr_t(uint32_t(pitch))) & 3) == 0;
}

// Must run with the state it was selected for: B, D and Narrow fix how target memory is read and
// written, and are not checked again here.
template <Mix B, Depth D, bool Narrow>
void LinesAvx2(const DrawState& st, const TLVertex* vertices, uint32_t lineCount, int32_t rowFirst, int32_t rowLast) {
  const __m256i laneI = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i texel = _mm256_set1_epi32(-1);  // untextured: a texture operand reads white
  const StageOperands operands(st);
  const FogColour fogColour(st.fogColour);
  const __m256i alphaRef = _mm256_set1_epi32(int32_t(st.alphaRef));
  const __m256d maxCode = _mm256_set1_pd(st.maxDepthCode);
  const __m256i dstOr = _mm256_set1_epi32(st.target.format == Format::X8R8G8B8 ? int32_t(0xFF000000u) : 0);
  // Rows and columns a pixel may take: the target, cut to the rows asked for.
  const __m256i xBelow = _mm256_set1_epi32(-1), xAbove = _mm256_set1_epi32(st.target.width);
  // The lane comparisons are strict, so the bounds sit one outside the permitted rows: rowFirst 0
  // gives yBelow -1, and row 0 passes.
  const __m256i yBelow = _mm256_set1_epi32(std::max(rowFirst, 0) - 1);
  // The sum is taken in 64 bits so that a rowLast at the top of the int32_t range does not
  // overflow before the target height cuts it.
  const __m256i yAbove = _mm256_set1_epi32(int32_t(std::min<int64_t>(int64_t(rowLast) + 1, st.target.height)));
  const __m256i pitch = _mm256_set1_epi32(st.target.pitch), depthPitch = _mm256_set1_epi32(st.target.depthPitch);
  const Packing16 packing(Narrow ? st.target.format : Format::R5G6B5);
  // 16-bit values are gathered where every row starts on four bytes, else read a lane at a time.
  const bool gatherColour = RowsOnFourBytes(st.target.colour, st.target.pitch);
  const bool gatherDepth = D == Depth::D16 && RowsOnFourBytes(st.target.depth, st.target.depthPitch);
  alignas(32) int32_t colourAt[8], depthAt[8];
  alignas(32) uint32_t values[8];

  for (uint32_t l = 0; l < lineCount; ++l) {
    const TLVertex& p0 = vertices[size_t(l) * 2];
    const TLVertex& p1 = vertices[size_t(l) * 2 + 1];
    // Most lines a band is given lie wholly above or below its rows: those cost no walk call.
    if (LineMissesRows(p0, p1, rowFirst, rowLast)) continue;
    LineWalk w;
    if (!WalkLine(st, p0, p1, rowFirst, rowLast, w)) continue;
    // A line of one pixel goes through the scalar fragment path with its attributes taken at t =
    // 0, the first vertex.
    if (w.single) {
      ShadeFragment(st, int32_t(w.x), int32_t(w.y), LineFragment(st, p0, p1, 0.0f));
      continue;
    }
    const __m256 major0 = _mm256_set1_ps(w.major0), dMajor = _mm256_set1_ps(w.dMajor);
    const __m256 minor0 = _mm256_set1_ps(w.minor0), dMinor = _mm256_set1_ps(w.dMinor);
    auto channel = [&](int shift) {
      return Lerp8(float((p0.diffuse >> shift) & 255), float((p1.diffuse >> shift) & 255));
    };
    const Lerp8 blue = channel(0), green = channel(8), red = channel(16), alpha = channel(24);
    const Lerp8 fog(float(p0.specular >> 24), float(p1.specular >> 24));
    const __m256d za = _mm256_set1_pd(double(p0.z)), dz = _mm256_set1_pd(double(p1.z) - double(p0.z));

    // The counter is 64-bit, so stepping past w.hi cannot overflow. With lo 3 and hi 13, the steps
    // start at 3 and 11.
    for (int64_t m0 = w.lo; m0 <= w.hi; m0 += 8) {
      const __m256i m = _mm256_add_epi32(_mm256_set1_epi32(int32_t(m0)), laneI);
      // Lanes past the line's end are off from the start: in the step at 11 with hi 13, min(13 -
      // 11 + 1, 8) = 3 lanes are valid.
      const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(std::min<int64_t>(w.hi - m0 + 1, 8))), laneI);
      // Each lane's t comes from its own pixel index rather than from a running sum, so rounding
      // errors do not build up along the line.
      const __m256 t = _mm256_div_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(m), major0), dMajor);
      const __m256i minor = PixelOf8(_mm256_add_ps(minor0, _mm256_mul_ps(t, dMinor)));
      const __m256i x = w.xMajor ? m : minor, y = w.xMajor ? minor : m;
      // The walk bounds the major axis only by lo and hi here; both coordinates are still tested,
      // because the minor one is computed per lane and may fall outside the target or the band.
      __m256i pass = _mm256_and_si256(
          valid, _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x, xBelow), _mm256_cmpgt_epi32(xAbove, x)),
                                  _mm256_and_si256(_mm256_cmpgt_epi32(y, yBelow), _mm256_cmpgt_epi32(yAbove, y))));
      if (_mm256_testz_si256(pass, pass)) continue;
      // Position above uses t as it is, but colour, fog and depth use it clamped, so a pixel
      // slightly beyond an end takes that vertex's values instead of extrapolating.
      const __m256 clamped = _mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));

      // Flat shading keeps the first vertex's colour for the whole line; fog is interpolated
      // either way.
      __m256i diffuse = _mm256_set1_epi32(int32_t(p0.diffuse));
      if (!st.flat)
        diffuse = _mm256_or_si256(
            _mm256_or_si256(ToByte8(blue.At(clamped)), _mm256_slli_epi32(ToByte8(green.At(clamped)), 8)),
            _mm256_or_si256(_mm256_slli_epi32(ToByte8(red.At(clamped)), 16),
                            _mm256_slli_epi32(ToByte8(alpha.At(clamped)), 24)));

      __m256i c = Stage0(operands, diffuse, texel);
      if (st.fog) c = Fogged(c, ToByte8(fog.At(clamped)), fogColour);
      // The alpha test comes before the depth block, so a rejected pixel writes neither depth nor
      // colour.
      if (st.alphaTest) pass = _mm256_and_si256(pass, Compare8(st.alphaFunc, _mm256_srli_epi32(c, 24), alphaRef));

      if constexpr (D != Depth::None) {
        auto code = [&](__m128 half) {
          __m256d z = _mm256_add_pd(za, _mm256_mul_pd(_mm256_cvtps_pd(half), dz));
          z = _mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), _mm256_set1_pd(1.0));
          // Adding 0.5 before truncating rounds to the nearest code: with a maxDepthCode of 65535,
          // z = 0.5 gives 32767.5 + 0.5 = 32768.
          return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(z, maxCode), _mm256_set1_pd(0.5)));
        };
        const __m256i codes =
            _mm256_set_m128i(code(_mm256_extractf128_ps(clamped, 1)), code(_mm256_castps256_ps128(clamped)));
        const int bytes = D == Depth::D16 ? 2 : 4;
        // The column shift is bytes / 2: 1 for two-byte depth and 2 for four-byte depth. Offsets
        // are in bytes, hence the gather scale of 1.
        const __m256i zAt = _mm256_add_epi32(_mm256_mullo_epi32(y, depthPitch), _mm256_slli_epi32(x, bytes / 2));
        _mm256_store_si256(reinterpret_cast<__m256i*>(depthAt), zAt);
        __m256i stored;
        if constexpr (D == Depth::D24) {
          // The mask matters for more than the result: lanes that failed the bounds test can hold
          // offsets outside the buffer, and a masked gather does not touch memory for them.
          stored = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(st.target.depth),
                                               zAt, pass, 1);
        } else if (gatherDepth) {
          stored = Gather16(st.target.depth, zAt, pass);
        } else {
          alignas(32) uint32_t depth16[8] = {};
          // Visits the set lanes only, lowest first; bits &= bits - 1 clears the one just handled.
          // The other lanes keep 0, which is harmless because the comparison is ANDed with pass.
          for (int bits = _mm256_movemask_ps(_mm256_castsi256_ps(pass)); bits; bits &= bits - 1) {
            int i = __builtin_ctz(unsigned(bits));
            depth16[i] = *reinterpret_cast<const uint16_t*>(st.target.depth + depthAt[i]);
          }
          stored = _mm256_load_si256(reinterpret_cast<const __m256i*>(depth16));
        }
        pass = _mm256_and_si256(pass, Compare8(st.depthFunc, codes, stored));
        if (st.depthWrite) {
          _mm256_store_si256(reinterpret_cast<__m256i*>(values), codes);
          // AVX2 has no scatter store, so lanes are written singly. Two lanes never share a pixel,
          // as each has its own major coordinate, so their order does not matter.
          for (int bits = _mm256_movemask_ps(_mm256_castsi256_ps(pass)); bits; bits &= bits - 1) {
            int i = __builtin_ctz(unsigned(bits));
            if constexpr (D == Depth::D16)
              *reinterpret_cast<uint16_t*>(st.target.depth + depthAt[i]) = uint16_t(values[i]);
            else
              *reinterpret_cast<uint32_t*>(st.target.depth + depthAt[i]) = values[i];
          }
        }
      }

      const int passBits = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
      // Checked again because the alpha and depth tests may have cleared the last lanes; depth
      // writes are already done by now.
      if (passBits == 0) continue;
      const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_slli_epi32(x, Narrow ? 1 : 2));
      _mm256_store_si256(reinterpret_cast<__m256i*>(colourAt), at);
      __m256i out = c;
      if constexpr (Narrow) {
        if constexpr (B != Mix::Off) {
          __m256i stored;
          if (gatherColour) {
            stored = Gather16(st.target.colour, at, pass);
          } else {
            alignas(32) uint32_t codes[8] = {};
            for (int bits = passBits; bits; bits &= bits - 1) {
              int i = __builtin_ctz(unsigned(bits));
              codes[i] = *reinterpret_cast<const uint16_t*>(st.target.colour + colourAt[i]);
            }
            stored = _mm256_load_si256(reinterpret_cast<const __m256i*>(codes));
          }
          // Blending works on 8-bit channels, so the stored 16-bit pixels are widened first and
          // the result is packed again below.
          out = Mixed<B>(st, c, packing.Widen(stored));
        }
        out = packing.Narrow(out);
      } else if constexpr (B != Mix::Off) {
        __m256i dst = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                                  reinterpret_cast<const int*>(st.target.colour), at, pass, 1);
        // X8R8G8B8 has no alpha of its own, so dstOr makes the destination's read as 255 for
        // blends that use it.
        out = Mixed<B>(st, c, _mm256_or_si256(dst, dstOr));
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(values), out);
      for (int bits = passBits; bits; bits &= bits - 1) {
        int i = __builtin_ctz(unsigned(bits));
        if constexpr (Narrow)
          *reinterpret_cast<uint16_t*>(st.target.colour + colourAt[i]) = uint16_t(values[i]);
        else
          *reinterpret_cast<uint32_t*>(st.target.colour + colourAt[i]) = values[i];
      }
    }
  }
}

template <Mix B, bool Narrow>
LineKernel ByDepth(const DrawState& st) {
  // Without a depth test the depth buffer is not written either, even if depthWrite is set.
  if (!st.depthTest) return LinesAvx2<B, Depth::None, Narrow>;
  return st.target.depthFormat == Format::D16 ? LinesAvx2<B, Depth::D16, Narrow> : LinesAvx2<B, Depth::D24, Narrow>;
}

template <Mix B>
LineKernel ByTarget(const DrawState& st) {
  // Every format but these two is handled as 16 bits a pixel.
  bool wide = st.target.format == Format::X8R8G8B8 || st.target.format == Format::A8R8G8B8;
  return wide ? ByDepth<B, false>(st) : ByDepth<B, true>(st);
}

}  // namespace

LineKernel SelectLineKernel(const DrawState& st) {
  // Textured draws are refused because the loop feeds stage 0 a constant white texel and never
  // samples.
  if (!Supports(KernelFamily::Avx2) || st.textured) return nullptr;
  switch (MixOf(st)) {
    case Mix::Off:
      return ByTarget<Mix::Off>(st);
    case Mix::Lerp:
      return ByTarget<Mix::Lerp>(st);
    case Mix::Add:
      return ByTarget<Mix::Add>(st);
    case Mix::AddSrcAlpha:
      return ByTarget<Mix::AddSrcAlpha>(st);
    case Mix::AddSrcColor:
      return ByTarget<Mix::AddSrcColor>(st);
    case Mix::Generic:
      return ByTarget<Mix::Generic>(st);
  }
  return nullptr;
}

}  // namespace vt::raster

#include "device/raster/EndTarget.h"

#else

namespace vt::raster {
// Other platforms and compilers still get a definition, so callers need no conditional code and
// simply receive null.
LineKernel SelectLineKernel(const DrawState&) { return nullptr; }
}  // namespace vt::raster

#endif
