// Eight-lane AVX2 building blocks shared by the vector triangle kernels: sampling, the 8-bit
// colour maths, 16-bit target packing and the blend modes, each the lane-by-lane twin of the
// scalar pipeline's arithmetic. Only for files compiled with the AVX2 target (the functions
// below carry it themselves), and only called after the run-time check.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <cstring>
#include <initializer_list>

#include "device/raster/PixelPipeline.h"
#include "device/raster/TriangleSetup.h"

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster::avx2 {

// Blend: off; SRCALPHA/INVSRCALPHA; ONE/ONE; SRCALPHA/ONE and SRCCOLOR/ONE (glows, flares,
// additive lists); anything else.
enum class Mix { Off, Lerp, Add, AddSrcAlpha, AddSrcColor, Generic };
// The draw's blend as one of the above.
inline Mix MixOf(const DrawState& st) {
  if (!st.blend) return Mix::Off;
  if (st.srcBlend == Blend::SrcAlpha && st.destBlend == Blend::InvSrcAlpha) return Mix::Lerp;
  if (st.srcBlend == Blend::One && st.destBlend == Blend::One) return Mix::Add;
  if (st.srcBlend == Blend::SrcAlpha && st.destBlend == Blend::One) return Mix::AddSrcAlpha;
  if (st.srcBlend == Blend::SrcColor && st.destBlend == Blend::One) return Mix::AddSrcColor;
  return Mix::Generic;
}

// Eight ARGB pixels with blue and red in the 16-bit halves of `even`, green and alpha in `odd`:
// the form the colour maths works in, so one 16-bit multiply treats two channels.
struct Split {
  __m256i even, odd;
};
inline Split SplitOf(__m256i c) {
  return {_mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF)), _mm256_srli_epi16(c, 8)};
}
inline __m256i Joined(Split c) { return _mm256_or_si256(c.even, _mm256_slli_epi16(c.odd, 8)); }

// 16-bit targets (R5G6B5, X1R5G5B5, A1R5G5B5; A4R4G4B4 is never a target): eight pixels widened to ARGB and narrowed
// back with rounding high multiplies ((x * k + 2^14) >> 15, one instruction) whose factors were searched so that every
// value equals the format tables: a 5-bit code placed at bit 8 times 1053 is round(x * 255 / 31), a 6-bit one at bit 5
// times 4145 round(x * 255 / 63), a 5-bit one at bit 5 times 8423; an 8-bit value times 3984 is its nearest 5-bit code,
// times 8095 its nearest 6-bit one, times 128 its top bit. Codes go straight to and from the split form, each half with
// its own factor.
namespace factor16 {
// A 5-bit field at bits 8-12, a 6-bit one or a 5-bit one at bits 5-10 or 5-9, to 0..255.
constexpr int16_t kWiden5 = 1053, kWiden6At5 = 4145, kWiden5At5 = 8423;
// 0..255 to the nearest 5-bit and 6-bit codes.
constexpr int16_t kNarrow5 = 3984, kNarrow6 = 8095;
constexpr int16_t kField5 = 0x1F00, kField6At5 = 0x7E0, kField5At5 = 0x3E0;
}  // namespace factor16
inline __m256i Halves(int lo, int hi) { return _mm256_set1_epi32(int32_t(uint32_t(lo) | uint32_t(hi) << 16)); }
// A constant the compiler may not look into: it keeps one multiply by it as one multiply (rather
// than shifts and adds) and, short of registers, reloads it instead of building it again.
inline __m256i Opaque(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

struct Packing16 {
  Format format;
  __m256i widenBR, widenGA, narrowBR, narrowGA;  // the factors of each half
  __m256i place;  // red's place above green and blue, as a multiply-add of the two halves
  __m256i fieldsBR, fieldsGA, alphaOf16;
  explicit Packing16(Format f) : format(f) {
    bool six = f == Format::R5G6B5;
    // Blue and red each at bit 8 of its half; green at bit 5 and (A1R5G5B5) the alpha bit at bit 8 of the high half.
    using namespace factor16;
    fieldsBR = Halves(kField5, kField5);
    fieldsGA = Halves(six ? kField6At5 : kField5At5, f == Format::A1R5G5B5 ? 0x100 : 0);
    alphaOf16 = Halves(0, 255);
    widenBR = Halves(kWiden5, kWiden5);
    widenGA = Halves(six ? kWiden6At5 : kWiden5At5, f == Format::A1R5G5B5 ? 32640 : 0);  // 256 times 32640 gives 255
    // Alpha of a 5-5-5-1 format is its top bit; R5G6B5 drops it.
    narrowBR = Halves(kNarrow5, kNarrow5);
    narrowGA = Halves(six ? kNarrow6 : kNarrow5, six ? 0 : 128);
    place = Halves(1, six ? 1 << 11 : 1 << 10);
    for (__m256i* v : {&widenBR, &widenGA, &narrowBR, &narrowGA, &place, &fieldsBR, &fieldsGA, &alphaOf16})
      *v = Opaque(*v);
  }
  // Codes (zero-extended into 32-bit lanes) to split ARGB. Without readAlpha, R5G6B5's alpha is left 0: a blend whose
  // result is narrowed again reads the destination's alpha only into the result's, which R5G6B5 drops.
  Split WidenSplit(__m256i p, bool readAlpha = true) const {
    __m256i br, ga;
    switch (format) {
      case Format::R5G6B5:  // red from bit 11 to 24, blue from 0 to 8
        br = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi32(p, 8), _mm256_slli_epi32(p, 13)), fieldsBR);
        ga = _mm256_and_si256(p, fieldsGA);
        break;
      case Format::A1R5G5B5:  // red from bit 10 to 24, and the alpha bit from 15 to 24
        br = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi32(p, 8), _mm256_slli_epi32(p, 14)), fieldsBR);
        ga = _mm256_and_si256(_mm256_blend_epi16(p, _mm256_slli_epi32(p, 9), 0xAA), fieldsGA);
        break;
      default:  // X1R5G5B5
        br = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi32(p, 8), _mm256_slli_epi32(p, 14)), fieldsBR);
        ga = _mm256_and_si256(p, fieldsGA);
        break;
    }
    br = _mm256_mulhrs_epi16(br, widenBR);
    ga = _mm256_mulhrs_epi16(ga, widenGA);
    if (format == Format::X1R5G5B5 || (format == Format::R5G6B5 && readAlpha)) ga = _mm256_or_si256(ga, alphaOf16);
    return {br, ga};
  }
  // Split ARGB (halves 0..255) to codes in the low 16 bits of each 32-bit lane.
  __m256i NarrowSplit(Split c) const {
    __m256i br = _mm256_mulhrs_epi16(c.even, narrowBR);
    __m256i ga = _mm256_mulhrs_epi16(c.odd, narrowGA);
    // Low half: blue, green above it; high half: red, the alpha bit above it (0 for R5G6B5).
    return _mm256_madd_epi16(_mm256_or_si256(br, _mm256_slli_epi32(ga, 5)), place);
  }
  __m256i Widen(__m256i p) const { return Joined(WidenSplit(p)); }
  __m256i Narrow(__m256i c) const { return NarrowSplit(SplitOf(c)); }
};

// n < 8 16-bit values copied in pieces of four, two and one, each a copy of fixed size the
// compiler makes a move: a copy of n values would call the library's memcpy for a few bytes.
[[gnu::always_inline]] inline void CopyFew16(uint16_t* to, const uint16_t* from, int n) {
  if (n & 4) std::memcpy(to, from, 8), to += 4, from += 4;
  if (n & 2) std::memcpy(to, from, 4), to += 2, from += 2;
  if (n & 1) std::memcpy(to, from, 2);
}

// Up to eight 16-bit pixels into 32-bit lanes, and back under a lane mask. Inlined always: a call
// passes its vectors through the stack, which costs more than the copy on the depth path.
// room: the row holds eight pixels from p, so the n of a partial step are one load and one store.
// The lanes past n then hold the row's own pixels, stored back as they were; nothing else writes
// them meanwhile, since one thread draws a whole row of a surface.
[[gnu::always_inline]] inline __m128i Load16x8(const uint16_t* p, int n, bool room = false) {  // in 16-bit lanes
  if (n == 8 || room) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  alignas(16) uint16_t buffer[8] = {};  // cleared only here: the whole load above needs none
  CopyFew16(buffer, p, n);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(buffer));
}
[[gnu::always_inline]] inline __m256i Load16(const uint16_t* p, int n, bool room = false) {
  return _mm256_cvtepu16_epi32(Load16x8(p, n, room));
}
// Eight values in 16-bit lanes, the first n of them (all where room).
[[gnu::always_inline]] inline void Store16x8(uint16_t* p, int n, __m128i values, bool room = false) {
  if (n == 8 || room) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), values);
    return;
  }
  alignas(16) uint16_t buffer[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(buffer), values);
  CopyFew16(p, buffer, n);
}
[[gnu::always_inline]] inline void Store16(uint16_t* p, __m256i values) {  // all eight
  __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}
// stored: Load16(p, n, room) (its lanes past n are kept).
[[gnu::always_inline]] inline void Store16(uint16_t* p, int n, __m256i stored, __m256i values, __m256i mask,
                                           bool room = false) {
  __m256i merged = _mm256_blendv_epi8(stored, values, mask);
  __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(merged), _mm256_extracti128_si256(merged, 1));
  if (n == 8 || room) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
    return;
  }
  alignas(16) uint16_t buffer[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(buffer), packed);
  CopyFew16(p, buffer, n);
}
// The same for two rows of at most four pixels: lanes 0-3 from p0, 4-7 from p1; bits: the lanes'
// mask (movemask), whose halves count each row's pixels; room: each row holds four from its p.
[[gnu::always_inline]] inline __m128i Load16x8Rows(const uint16_t* p0, const uint16_t* p1, int bits, bool room) {
  if (room)
    return _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0))),
                                         reinterpret_cast<const __m64*>(p1)));
  alignas(16) uint16_t buffer[8] = {};
  CopyFew16(buffer, p0, __builtin_popcount(unsigned(bits) & 15));
  CopyFew16(buffer + 4, p1, __builtin_popcount(unsigned(bits) >> 4));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(buffer));
}
[[gnu::always_inline]] inline __m256i Load16Rows(const uint16_t* p0, const uint16_t* p1, int bits, bool room) {
  return _mm256_cvtepu16_epi32(Load16x8Rows(p0, p1, bits, room));
}
// Eight values in 16-bit lanes, lanes 0-3 to p0 and 4-7 to p1, as many to each as its row has.
[[gnu::always_inline]] inline void Store16x8Rows(uint16_t* p0, uint16_t* p1, int bits, bool room, __m128i values) {
  if (room) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p0), values);
    _mm_storeh_pi(reinterpret_cast<__m64*>(p1), _mm_castsi128_ps(values));  // a 64-bit store with no alignment
    return;
  }
  alignas(16) uint16_t buffer[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(buffer), values);
  CopyFew16(p0, buffer, __builtin_popcount(unsigned(bits) & 15));
  CopyFew16(p1, buffer + 4, __builtin_popcount(unsigned(bits) >> 4));
}
// stored: Load16Rows(p0, p1, bits, room).
[[gnu::always_inline]] inline void Store16Rows(uint16_t* p0, uint16_t* p1, int bits, bool room, __m256i stored,
                                               __m256i values, __m256i mask) {
  __m256i merged = _mm256_blendv_epi8(stored, values, mask);
  Store16x8Rows(p0, p1, bits, room,
                _mm_packus_epi32(_mm256_castsi256_si128(merged), _mm256_extracti128_si256(merged, 1)));
}

struct Plane8 {
  __m256 a, dx, dy;
  explicit Plane8(const Plane& p) : a(_mm256_set1_ps(p.a)), dx(_mm256_set1_ps(p.dx)), dy(_mm256_set1_ps(p.dy)) {}
  __m256 At(__m256 x, __m256 y) const {
    return _mm256_add_ps(_mm256_add_ps(a, _mm256_mul_ps(dx, x)), _mm256_mul_ps(dy, y));
  }
};

inline __m256i ToByte8(__m256 v) {
  v = _mm256_max_ps(v, _mm256_setzero_ps());
  v = _mm256_min_ps(v, _mm256_set1_ps(255.0f));
  return _mm256_cvtps_epi32(v);
}

inline __m256 ClampCoord8(__m256 s) {
  s = _mm256_max_ps(s, _mm256_set1_ps(-kCoordLimit));
  return _mm256_min_ps(s, _mm256_set1_ps(kCoordLimit));
}

// (t + (t >> 8)) >> 8 equals (t * 257) >> 16 for every 16-bit t: one high multiply does it.
inline __m256i Div255Lanes(__m256i t) {  // t + 128 already added
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// The constants of the split blends (AddSat's 255, and Mul255Lanes' 128 and 257). By default plain
// constants; a loop short of registers makes them opaque once (Opaque()) and reloads them rather
// than building them again at every step.
struct SplitBlendConsts {
  __m256i max255, bias, factor;
  SplitBlendConsts() : max255(_mm256_set1_epi16(255)), bias(_mm256_set1_epi16(128)), factor(_mm256_set1_epi16(257)) {}
  static SplitBlendConsts Opaque() {
    SplitBlendConsts k;
    for (__m256i* v : {&k.max255, &k.bias, &k.factor}) *v = avx2::Opaque(*v);
    return k;
  }
};

inline __m256i Mul255Lanes(__m256i a, __m256i b) {  // 16-bit lanes holding 0..255
  return Div255Lanes(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128)));
}
inline __m256i Mul255Lanes(__m256i a, __m256i b, const SplitBlendConsts& k) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), k.bias), k.factor);
}

// Per byte of packed ARGB: round(a * b / 255).
inline __m256i Mul255x4(__m256i a, __m256i b) {
  const __m256i m = _mm256_set1_epi32(0x00FF00FF);
  __m256i lo = Mul255Lanes(_mm256_and_si256(a, m), _mm256_and_si256(b, m));
  __m256i hi = Mul255Lanes(_mm256_and_si256(_mm256_srli_epi32(a, 8), m), _mm256_and_si256(_mm256_srli_epi32(b, 8), m));
  return _mm256_or_si256(lo, _mm256_slli_epi32(hi, 8));
}

inline Split Mul255Split(Split a, __m256i even, __m256i odd) {
  return {Mul255Lanes(a.even, even), Mul255Lanes(a.odd, odd)};
}
inline Split Mul255Split(Split a, __m256i even, __m256i odd, const SplitBlendConsts& k) {
  return {Mul255Lanes(a.even, even, k), Mul255Lanes(a.odd, odd, k)};
}
// Alpha (the high half of `odd`) in both halves.
inline __m256i AlphaOf(Split c) {
  const __m256i pattern = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7, 6,
                                           7, 10, 11, 10, 11, 14, 15, 14, 15);
  return _mm256_shuffle_epi8(c.odd, pattern);
}

// The same blends on a split destination, for 16-bit targets: halves hold 0..255, so a
// saturating byte add is an add and a minimum.
inline __m256i AddSat(__m256i a, __m256i b) { return _mm256_min_epu16(_mm256_add_epi16(a, b), _mm256_set1_epi16(255)); }
inline Split AddSat(Split a, Split b) { return {AddSat(a.even, b.even), AddSat(a.odd, b.odd)}; }
inline Split AddSat(Split a, Split b, const SplitBlendConsts& k) {
  return {_mm256_min_epu16(_mm256_add_epi16(a.even, b.even), k.max255),
          _mm256_min_epu16(_mm256_add_epi16(a.odd, b.odd), k.max255)};
}

// a: c's alpha in both halves (AlphaOf(c), or a draw's one alpha).
template <Mix B>
[[gnu::always_inline]] inline Split BlendedSplit(Split c, Split d, __m256i a, const SplitBlendConsts& k) {
  if constexpr (B == Mix::Off) {
    return c;
  } else if constexpr (B == Mix::Add) {
    return AddSat(c, d, k);
  } else if constexpr (B == Mix::AddSrcAlpha) {
    return AddSat(Mul255Split(c, a, a, k), d, k);
  } else if constexpr (B == Mix::AddSrcColor) {
    return AddSat(Mul255Split(c, c.even, c.odd, k), d, k);
  } else {  // Lerp
    __m256i inv = _mm256_xor_si256(a, k.max255);
    return AddSat(Mul255Split(c, a, a, k), Mul255Split(d, inv, inv, k), k);
  }
}
template <Mix B>
[[gnu::always_inline]] inline Split BlendedSplit(Split c, Split d, __m256i a) {
  return BlendedSplit<B>(c, d, a, SplitBlendConsts{});
}
template <Mix B>
[[gnu::always_inline]] inline Split BlendedSplit(Split c, Split d, const SplitBlendConsts& k = SplitBlendConsts{}) {
  return BlendedSplit<B>(c, d, AlphaOf(c), k);
}

// The constants of Blend565, made once by its caller: opaque, so that short of registers a loop
// reloads them rather than building them again at every step.
struct Blend565Consts {
  __m256i field5, widen5, field6, widen6, narrow5, narrow6, max255, bias, factor;
  Blend565Consts() {
    using namespace factor16;
    field5 = Opaque(_mm256_set1_epi16(kField5)), widen5 = Opaque(_mm256_set1_epi16(kWiden5));
    field6 = Opaque(_mm256_set1_epi16(kField6At5)), widen6 = Opaque(_mm256_set1_epi16(kWiden6At5));
    narrow5 = Opaque(_mm256_set1_epi16(kNarrow5)), narrow6 = Opaque(_mm256_set1_epi16(kNarrow6));
    max255 = Opaque(_mm256_set1_epi16(255));
    bias = Opaque(_mm256_set1_epi16(128)), factor = Opaque(_mm256_set1_epi16(257));  // Mul255Lanes'
  }
};

// Sixteen R5G6B5 codes p blended under sources one channel to a register (16-bit lanes 0..255 in p's order): the
// arithmetic per channel is BlendedSplit's, widening and narrowing Packing16's, and no work goes to an alpha the
// format drops. a: the sources' alpha; Scaled (SRCALPHA/ONE with one alpha for the draw): the source times that
// alpha is one rounding high multiply by `scale` (ConstantScale.h), a unused. Returns the codes.
template <Mix B, bool Scaled = false>
[[gnu::always_inline]] inline __m256i Blend565(__m256i b, __m256i g, __m256i r, __m256i a, __m256i scale, __m256i p,
                                               const Blend565Consts& k) {
  __m256i inv{};
  if constexpr (B == Mix::Lerp) inv = _mm256_xor_si256(a, k.max255);
  auto add = [&](__m256i x, __m256i y) { return _mm256_min_epu16(_mm256_add_epi16(x, y), k.max255); };
  auto mul = [&](__m256i x, __m256i y) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, y), k.bias), k.factor);
  };
  auto blend = [&](__m256i x, __m256i d) {
    if constexpr (B == Mix::Add) {
      return add(x, d);
    } else if constexpr (B == Mix::AddSrcAlpha) {
      return add(Scaled ? _mm256_mulhrs_epi16(x, scale) : mul(x, a), d);
    } else if constexpr (B == Mix::AddSrcColor) {
      return add(mul(x, x), d);
    } else {  // Lerp
      return add(mul(x, a), mul(d, inv));
    }
  };
  // One channel at a time, from widening to narrowing.
  const __m256i nb = _mm256_mulhrs_epi16(
      blend(b, _mm256_mulhrs_epi16(_mm256_and_si256(_mm256_slli_epi16(p, 8), k.field5), k.widen5)), k.narrow5);
  const __m256i ng =
      _mm256_mulhrs_epi16(blend(g, _mm256_mulhrs_epi16(_mm256_and_si256(p, k.field6), k.widen6)), k.narrow6);
  const __m256i nr = _mm256_mulhrs_epi16(
      blend(r, _mm256_mulhrs_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 3), k.field5), k.widen5)), k.narrow5);
  return _mm256_or_si256(_mm256_or_si256(nb, _mm256_slli_epi16(ng, 5)), _mm256_slli_epi16(nr, 11));
}

// Blend565 on split colours: c0 and c1 are pixels 0..7 and 8..15, a0 and a1 their alphas in both halves (AlphaOf);
// returns the codes. Lanes hold the quarters of pixels 0..3, 8..11, 4..7, 12..15 (the order packing two split
// registers gives), the codes are reordered to match on the way in and back on the way out.
template <Mix B, bool Scaled = false>
[[gnu::always_inline]] inline __m256i Blended565(Split c0, Split c1, __m256i a0, __m256i a1, const uint16_t* codes,
                                                 __m256i scale, const Blend565Consts& k) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  auto lows = [&](__m256i x, __m256i y) {
    return _mm256_packus_epi32(_mm256_and_si256(x, low), _mm256_and_si256(y, low));
  };
  auto highs = [&](__m256i x, __m256i y) {
    return _mm256_packus_epi32(_mm256_srli_epi32(x, 16), _mm256_srli_epi32(y, 16));
  };
  const __m256i b = lows(c0.even, c1.even), r = highs(c0.even, c1.even), g = lows(c0.odd, c1.odd);
  const __m256i p = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes)), 0xD8);
  __m256i a{};
  if constexpr ((B == Mix::AddSrcAlpha && !Scaled) || B == Mix::Lerp) a = lows(a0, a1);
  return _mm256_permute4x64_epi64(Blend565<B, Scaled>(b, g, r, a, scale, p, k), 0xD8);
}

inline __m256i BroadcastAlpha(__m256i c) {
  const __m256i pattern = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                                           7, 11, 11, 11, 11, 15, 15, 15, 15);
  return _mm256_shuffle_epi8(c, pattern);
}

[[gnu::always_inline]] inline __m256i Compare8(Compare f, __m256i a, __m256i b) {  // non-negative 32-bit values
  const __m256i ones = _mm256_set1_epi32(-1);
  switch (f) {
    case Compare::Never:
      return _mm256_setzero_si256();
    case Compare::Less:
      return _mm256_cmpgt_epi32(b, a);
    case Compare::Equal:
      return _mm256_cmpeq_epi32(a, b);
    case Compare::LessEqual:
      return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), ones);
    case Compare::Greater:
      return _mm256_cmpgt_epi32(a, b);
    case Compare::NotEqual:
      return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), ones);
    case Compare::GreaterEqual:
      return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), ones);
    case Compare::Always:
      return ones;
  }
  return ones;
}

// Compare8 on unsigned 16-bit lanes, and'ed with `valid` (a test inverted is an and-not).
[[gnu::always_inline]] inline __m128i Passing16(Compare f, __m128i a, __m128i b, __m128i valid) {
  switch (f) {
    case Compare::Never:
      return _mm_setzero_si128();
    case Compare::Less:  // not a >= b
      return _mm_andnot_si128(_mm_cmpeq_epi16(_mm_max_epu16(a, b), a), valid);
    case Compare::Equal:
      return _mm_and_si128(_mm_cmpeq_epi16(a, b), valid);
    case Compare::LessEqual:
      return _mm_and_si128(_mm_cmpeq_epi16(_mm_min_epu16(a, b), a), valid);
    case Compare::Greater:  // not a <= b
      return _mm_andnot_si128(_mm_cmpeq_epi16(_mm_min_epu16(a, b), a), valid);
    case Compare::NotEqual:
      return _mm_andnot_si128(_mm_cmpeq_epi16(a, b), valid);
    case Compare::GreaterEqual:
      return _mm_and_si128(_mm_cmpeq_epi16(_mm_max_epu16(a, b), a), valid);
    case Compare::Always:
      return valid;
  }
  return valid;
}

struct Axis {
  bool clamp;
  bool modulo;  // wrap on a size that is not a power of two
  __m256i size, andMask, high;
  __m256 invSize;
  // Wrap on a power of two is a mask; clamp is min/max.
  Axis(int32_t n, bool clampToEdge)
      : clamp(clampToEdge),
        modulo(!clampToEdge && (n & (n - 1)) != 0),
        size(_mm256_set1_epi32(n)),
        andMask(_mm256_set1_epi32(n - 1)),
        high(_mm256_set1_epi32(n - 1)),
        invSize(_mm256_set1_ps(n > 0 ? 1.0f / float(n) : 0.0f)) {}  // no texture: size 0
  [[gnu::always_inline]] __m256i Address(__m256i i) const {
    if (modulo) {
      // A quotient estimate off by at most one, then exact corrections into [0, n).
      __m256i q = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(i), invSize)));
      __m256i r = _mm256_sub_epi32(i, _mm256_mullo_epi32(q, size));
      r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), r), size));
      return _mm256_sub_epi32(r, _mm256_andnot_si256(_mm256_cmpgt_epi32(size, r), size));
    }
    if (!clamp) return _mm256_and_si256(i, andMask);
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), high);
  }
};

// The integer constants of a bilinear sample. Short of registers, a loop builds each again at
// every step (a move, a move to a vector, a broadcast); a loop that makes them opaque once
// (Opaque()) reloads them instead. By default they are plain constants.
struct BilinearConsts {
  __m256i one, seven, m16, w256, round;
  BilinearConsts()
      : one(_mm256_set1_epi32(1)),
        seven(_mm256_set1_epi32(7)),
        m16(_mm256_set1_epi32(0x00FF00FF)),
        w256(_mm256_set1_epi16(256)),
        round(_mm256_set1_epi32(16384)) {}
  static BilinearConsts Opaque() {
    BilinearConsts k;
    for (__m256i* v : {&k.one, &k.seven, &k.m16, &k.w256, &k.round}) *v = avx2::Opaque(*v);
    return k;
  }
};

struct SamplerConsts {
  const int* texels;
  __m256i pitch, orMask;
  __m128i pitchShift;
  bool shiftRows;
  int32_t widthI;
  __m256 width, height;
  Axis u, v;
  explicit SamplerConsts(const Sampler& s)
      : texels(reinterpret_cast<const int*>(s.texels)),
        pitch(_mm256_set1_epi32(s.pitch)),
        orMask(_mm256_set1_epi32(int32_t(s.orMask))),
        pitchShift(_mm_cvtsi32_si128(s.pitch > 0 ? __builtin_ctz(unsigned(s.pitch)) : 0)),
        shiftRows(s.pitch > 0 && (s.pitch & (s.pitch - 1)) == 0),
        widthI(s.width),
        width(_mm256_set1_ps(s.widthF)),
        height(_mm256_set1_ps(s.heightF)),
        u(s.width, s.clampU),
        v(s.height, s.clampV) {}
  __m256i RowStart(__m256i j) const {
    return shiftRows ? _mm256_sll_epi32(j, pitchShift) : _mm256_mullo_epi32(j, pitch);
  }
  __m256i Fetch(__m256i offsets) const { return _mm256_or_si256(_mm256_i32gather_epi32(texels, offsets, 4), orMask); }
  // When every lane's offset lies in the eight texels from lane 0's, their places in that run
  // (rel): true for a texture drawn at its own size or magnified along the row. The caller
  // makes sure the run (plus the texel after it, for bilinear) stays inside the row.
  [[gnu::always_inline]] static bool InRun(__m256i offsets, __m256i& rel, __m256i seven = _mm256_set1_epi32(7)) {
    rel = _mm256_sub_epi32(offsets, _mm256_broadcastd_epi32(_mm256_castsi256_si128(offsets)));
    __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), rel), _mm256_cmpgt_epi32(rel, seven));
    return _mm256_testz_si256(outside, outside);
  }
  // The texels at rel in the run from lane 0's offset plus skip: one load and one permute.
  __m256i FromRun(__m256i offsets, __m256i rel, int skip = 0) const {
    const int* at = texels + _mm256_cvtsi256_si32(offsets) + skip;
    __m256i run = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_or_si256(_mm256_permutevar8x32_epi32(run, rel), orMask);
  }
  // The texels at offsets and offsets + 1, for eight lanes.
  [[gnu::always_inline]] void FetchPairs(__m256i offsets, __m256i& first, __m256i& second) const {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    auto pair = [&](int a, int b) __attribute__((always_inline)) {  // two lanes' pairs in one 128-bit register
      __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at[a]));
      return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(texels + at[b])));
    };
    __m256i l = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(0, 1)), pair(4, 5), 1);
    __m256i h = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(2, 3)), pair(6, 7), 1);
    __m256 lf = _mm256_castsi256_ps(l), hf = _mm256_castsi256_ps(h);
    first = _mm256_or_si256(_mm256_castps_si256(_mm256_shuffle_ps(lf, hf, _MM_SHUFFLE(2, 0, 2, 0))), orMask);
    second = _mm256_or_si256(_mm256_castps_si256(_mm256_shuffle_ps(lf, hf, _MM_SHUFFLE(3, 1, 3, 1))), orMask);
  }
};

[[gnu::always_inline]] inline __m256i SamplePoint8(const SamplerConsts& s, __m256 u, __m256 v) {
  __m256i i = _mm256_cvttps_epi32(_mm256_floor_ps(ClampCoord8(_mm256_mul_ps(u, s.width))));
  __m256i j = _mm256_cvttps_epi32(_mm256_floor_ps(ClampCoord8(_mm256_mul_ps(v, s.height))));
  __m256i ia = s.u.Address(i), at = _mm256_add_epi32(s.RowStart(s.v.Address(j)), ia), rel;
  if (_mm256_cvtsi256_si32(ia) + 7 < s.widthI && SamplerConsts::InRun(at, rel)) return s.FromRun(at, rel);
  return s.Fetch(at);
}

// Horizontal blend of one row for the B,R (or G,A) 16-bit lanes, halved to 15 bits.
inline __m256i RowBlend(__m256i a, __m256i b, __m256i wa, __m256i wb) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb)), 1);
}
// Vertical blend of two rows' 15-bit lanes with one rounding.
inline __m256i ColumnBlend(__m256i h0, __m256i h1, __m256i wa, __m256i wb, __m256i round = _mm256_set1_epi32(16384)) {
  __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(h0, h1), _mm256_unpacklo_epi16(wa, wb));
  __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(h0, h1), _mm256_unpackhi_epi16(wa, wb));
  lo = _mm256_srli_epi32(_mm256_add_epi32(lo, round), 15);
  hi = _mm256_srli_epi32(_mm256_add_epi32(hi, round), 15);
  return _mm256_packs_epi32(lo, hi);
}

// The vertical half of a bilinear sample: the two texel rows' starts and their weights.
struct BilinearRows {
  __m256i ra, rb, wta, wtb;
};

[[gnu::always_inline]] inline BilinearRows RowsOf(const SamplerConsts& s, __m256 v,
                                                  const BilinearConsts& k = BilinearConsts{}) {
  __m256 sv = ClampCoord8(_mm256_sub_ps(_mm256_mul_ps(v, s.height), _mm256_set1_ps(0.5f)));
  __m256 fv = _mm256_floor_ps(sv);
  __m256i j0 = _mm256_cvttps_epi32(fv);
  __m256i ft = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(sv, fv), _mm256_set1_ps(256.0f)));
  BilinearRows r;
  r.ra = s.RowStart(s.v.Address(j0));
  r.rb = s.RowStart(s.v.Address(_mm256_add_epi32(j0, k.one)));
  r.wtb = _mm256_or_si256(ft, _mm256_slli_epi32(ft, 16));
  r.wta = _mm256_sub_epi16(k.w256, r.wtb);
  return r;
}

// rows: RowsOf(v) for these lanes' v (the caller computes it once per row when v is constant
// along the row). The texels come out split, as the blend leaves them. runs: whether to look for
// the lanes' texels in runs of eight, which only a texture drawn at its size or larger gives.
[[gnu::always_inline]] inline Split SampleBilinearSplit8(const SamplerConsts& s, __m256 u, const BilinearRows& rows,
                                                         bool runs = true, const BilinearConsts& k = BilinearConsts{}) {
  __m256 su = ClampCoord8(_mm256_sub_ps(_mm256_mul_ps(u, s.width), _mm256_set1_ps(0.5f)));
  __m256 fu = _mm256_floor_ps(su);
  __m256i i0 = _mm256_cvttps_epi32(fu);
  __m256i fs = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(su, fu), _mm256_set1_ps(256.0f)));
  const __m256i one = k.one;
  __m256i ia = s.u.Address(i0), ib = s.u.Address(_mm256_add_epi32(i0, one));
  const __m256i ra = rows.ra, rb = rows.rb, wta = rows.wta, wtb = rows.wtb;
  __m256i t00, t10, t01, t11;
  __m256i at = _mm256_add_epi32(ra, ia), bt = _mm256_add_epi32(rb, ia);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(ib, _mm256_add_epi32(ia, one))) == -1) {
    // No lane on a wrap or clamp seam: each row's two texels are neighbours in memory, so one
    // 64-bit load per row and lane replaces four gathers (slow on some CPUs).
    __m256i relA, relB;
    if (runs && _mm256_cvtsi256_si32(ia) + 8 < s.widthI && s.InRun(at, relA, k.seven) && s.InRun(bt, relB, k.seven)) {
      // A picture at its own size or magnified: each row's texels come from two overlapping
      // runs of eight.
      t00 = s.FromRun(at, relA), t10 = s.FromRun(at, relA, 1);
      t01 = s.FromRun(bt, relB), t11 = s.FromRun(bt, relB, 1);
    } else {
      s.FetchPairs(at, t00, t10);
      s.FetchPairs(bt, t01, t11);
    }
  } else {
    t00 = s.Fetch(at), t10 = s.Fetch(_mm256_add_epi32(ra, ib));
    t01 = s.Fetch(bt), t11 = s.Fetch(_mm256_add_epi32(rb, ib));
  }
  const __m256i m = k.m16;
  __m256i wsb = _mm256_or_si256(fs, _mm256_slli_epi32(fs, 16)), wsa = _mm256_sub_epi16(k.w256, wsb);
  __m256i lo = ColumnBlend(RowBlend(_mm256_and_si256(t00, m), _mm256_and_si256(t10, m), wsa, wsb),
                           RowBlend(_mm256_and_si256(t01, m), _mm256_and_si256(t11, m), wsa, wsb), wta, wtb, k.round);
  auto odd = [&](__m256i t) { return _mm256_and_si256(_mm256_srli_epi32(t, 8), m); };
  __m256i hi =
      ColumnBlend(RowBlend(odd(t00), odd(t10), wsa, wsb), RowBlend(odd(t01), odd(t11), wsa, wsb), wta, wtb, k.round);
  return {lo, hi};
}
[[gnu::always_inline]] inline __m256i SampleBilinear8(const SamplerConsts& s, __m256 u, const BilinearRows& rows) {
  const Split c = SampleBilinearSplit8(s, u, rows);
  return _mm256_or_si256(c.even, _mm256_slli_epi32(c.odd, 8));
}

inline __m256i FactorOf(Blend b, __m256i src, __m256i dst) {
  const __m256i ones = _mm256_set1_epi32(-1);
  switch (b) {
    case Blend::Zero:
      return _mm256_setzero_si256();
    case Blend::One:
      return ones;
    case Blend::SrcColor:
      return src;
    case Blend::InvSrcColor:
      return _mm256_xor_si256(src, ones);
    case Blend::SrcAlpha:
      return BroadcastAlpha(src);
    case Blend::InvSrcAlpha:
      return _mm256_xor_si256(BroadcastAlpha(src), ones);
    case Blend::DestAlpha:
      return BroadcastAlpha(dst);
    case Blend::InvDestAlpha:
      return _mm256_xor_si256(BroadcastAlpha(dst), ones);
    case Blend::DestColor:
      return dst;
    case Blend::InvDestColor:
      return _mm256_xor_si256(dst, ones);
  }
  return ones;
}

inline __m256i OperandOf(Operand o, __m256i diffuse, __m256i texel) {
  return o == Operand::Diffuse ? diffuse : o == Operand::Texture ? texel : _mm256_set1_epi32(-1);
}

// Stage 0 for eight pixels: rgb = A x B and alpha = A x B on the draw's operands (One as B leaves
// A exact), as the scalar Combine.
struct StageOperands {
  Operand colourA, colourB, alphaA, alphaB;
  bool same;  // alpha takes the colour's operands
  explicit StageOperands(const DrawState& st)
      : colourA(st.colourA),
        colourB(st.colourB),
        alphaA(st.alphaA),
        alphaB(st.alphaB),
        same(st.colourA == st.alphaA && st.colourB == st.alphaB) {}
};
[[gnu::always_inline]] inline __m256i Stage0(const StageOperands& o, __m256i diffuse, __m256i texel) {
  __m256i rgb = OperandOf(o.colourA, diffuse, texel);
  if (o.colourB != Operand::One) rgb = Mul255x4(rgb, OperandOf(o.colourB, diffuse, texel));
  if (o.same) return rgb;
  __m256i alpha = OperandOf(o.alphaA, diffuse, texel);
  if (o.alphaB != Operand::One) alpha = Mul255x4(alpha, OperandOf(o.alphaB, diffuse, texel));
  return _mm256_or_si256(_mm256_and_si256(rgb, _mm256_set1_epi32(0x00FFFFFF)),
                         _mm256_and_si256(alpha, _mm256_set1_epi32(int32_t(0xFF000000u))));
}

// Fog for eight pixels: rgb' = round((f rgb + (255 - f) fog rgb) / 255) with f 0..255 per lane,
// alpha kept, as the scalar ApplyFog.
struct FogColour {
  __m256i lo, hi;  // blue and red, green (and 0) of the fog colour in 16-bit halves
  // The blend's constants (255, and Mul255Lanes' 128 and 257), opaque: short of registers, a loop
  // reloads them rather than building them again at every step.
  __m256i max255, bias, factor;
  explicit FogColour(uint32_t argb)
      : lo(_mm256_and_si256(_mm256_set1_epi32(int32_t(argb)), _mm256_set1_epi32(0x00FF00FF))),
        hi(_mm256_and_si256(_mm256_set1_epi32(int32_t(argb >> 8)), _mm256_set1_epi32(0x00FF00FF))),
        max255(Opaque(_mm256_set1_epi16(255))),
        bias(Opaque(_mm256_set1_epi16(128))),
        factor(Opaque(_mm256_set1_epi16(257))) {}
};
// Fogged on split colours, alpha kept (it sits in the odd high halves, which the blend leaves).
[[gnu::always_inline]] inline Split FoggedSplit(Split c, __m256i f, const FogColour& fog) {
  __m256i fw = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
  __m256i gw = _mm256_sub_epi16(fog.max255, fw);
  auto mix = [&](__m256i ch, __m256i fc) {
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(ch, fw), _mm256_mullo_epi16(fc, gw));
    return _mm256_mulhi_epu16(_mm256_add_epi16(sum, fog.bias), fog.factor);  // Div255Lanes
  };
  return {mix(c.even, fog.lo), _mm256_blend_epi16(mix(c.odd, fog.hi), c.odd, 0xAA)};
}
[[gnu::always_inline]] inline __m256i Fogged(__m256i c, __m256i f, const FogColour& fog) {
  return Joined(FoggedSplit(SplitOf(c), f, fog));
}

// The blend of source c over destination d (ARGB).
template <Mix B>
[[gnu::always_inline]] inline __m256i Mixed(const DrawState& st, __m256i c, __m256i d) {
  if constexpr (B == Mix::Add) {
    return _mm256_adds_epu8(c, d);
  } else if constexpr (B == Mix::AddSrcAlpha) {  // d x ONE is d exactly
    return _mm256_adds_epu8(Mul255x4(c, BroadcastAlpha(c)), d);
  } else if constexpr (B == Mix::AddSrcColor) {
    return _mm256_adds_epu8(Mul255x4(c, c), d);
  } else if constexpr (B == Mix::Lerp) {
    __m256i a = BroadcastAlpha(c);
    return _mm256_adds_epu8(Mul255x4(c, a), Mul255x4(d, _mm256_xor_si256(a, _mm256_set1_epi32(-1))));
  } else {
    return _mm256_adds_epu8(Mul255x4(c, FactorOf(st.srcBlend, c, d)), Mul255x4(d, FactorOf(st.destBlend, c, d)));
  }
}

}  // namespace vt::raster::avx2

#include "device/raster/EndTarget.h"

#endif
