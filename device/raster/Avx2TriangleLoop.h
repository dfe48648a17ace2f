// Eight pixels per step in AVX2: attributes from the same planes and in the same operation order
// as the scalar pipeline (no fused multiply-adds), colours in 16-bit lanes with the same integer
// formulas, so every lane equals the scalar result. Compiled for AVX2 by a target pragma; only
// called after a run-time check.
//
// The loop is a template over texture filter, blend, depth format, target width and case; its
// instantiations are many and long, so each filter and width is compiled in a file of its own
// (Avx2Triangles<Filter><Width>.cpp), and Avx2Triangles.cpp picks among them.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <array>
#include <cmath>
#include <type_traits>

#include "device/raster/Avx2Lanes.h"
#include "device/raster/Avx2Pictures.h"
#include "device/raster/Avx2Triangles.h"
#include "device/raster/PixelPipeline.h"
#include "device/raster/SpanStepper.h"

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster::avx2 {

enum class Tex { None, Point, Bilinear };
enum class Out { NoDepth, D16, D24 };

// The loop's parts have internal linkage in each file that compiles them: GCC inlines and
// specialises such functions more freely than ones of external linkage.
namespace {

// A span stepper's three edges in the 64-bit lanes of vector registers (the fourth lane takes
// no part), so that a row's span and the step to the next row are a few vector operations rather
// than loads, tests and stores of each edge in turn; the same spans as SpanStepper's.
struct SpanLanes {
  __m256i bound, rest, d, boundStep, restStep;
  __m256i rising, falling, flat, minX, maxX;
  explicit SpanLanes(const SpanStepper& sp)
      : bound(Lanes(sp.bound)),
        rest(Lanes(sp.rest)),
        d(Lanes(sp.d)),
        boundStep(Lanes(sp.boundStep)),
        restStep(Lanes(sp.restStep)),
        rising(Edges(sp, SpanStepper::Rising)),
        falling(Edges(sp, SpanStepper::Falling)),
        flat(Edges(sp, SpanStepper::Flat)),
        minX(_mm256_set1_epi64x(sp.minX)),
        maxX(_mm256_set1_epi64x(sp.maxX)) {}
  static __m256i Lanes(const int64_t* v) { return _mm256_setr_epi64x(v[0], v[1], v[2], 0); }
  static __m256i Edges(const SpanStepper& sp, SpanStepper::Kind k) {  // all ones where edge is of kind k
    return _mm256_setr_epi64x(-int64_t(sp.kind[0] == k), -int64_t(sp.kind[1] == k), -int64_t(sp.kind[2] == k), 0);
  }
  [[gnu::always_inline]] bool Span(int32_t& x0, int32_t& x1) const {
    if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_and_si256(rest, flat))) != 0) return false;
    __m256i lo = _mm256_blendv_epi8(minX, bound, rising), hi = _mm256_blendv_epi8(maxX, bound, falling);
    lo = Max(lo, _mm256_permute4x64_epi64(lo, 0x4E)), hi = Min(hi, _mm256_permute4x64_epi64(hi, 0x4E));
    lo = Max(lo, _mm256_shuffle_epi32(lo, 0x4E)), hi = Min(hi, _mm256_shuffle_epi32(hi, 0x4E));
    const int64_t l = _mm_cvtsi128_si64(_mm256_castsi256_si128(lo)), h = _mm_cvtsi128_si64(_mm256_castsi256_si128(hi));
    if (l > h) return false;
    x0 = int32_t(l), x1 = int32_t(h);
    return true;
  }
  [[gnu::always_inline]] static __m256i Max(__m256i a, __m256i b) {
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(b, a));
  }
  [[gnu::always_inline]] static __m256i Min(__m256i a, __m256i b) {
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
  }
  [[gnu::always_inline]] void Next() {
    rest = _mm256_sub_epi64(rest, restStep);
    bound = _mm256_add_epi64(bound, boundStep);  // a flat edge's step is 0
    const __m256i carry = _mm256_andnot_si256(flat, _mm256_cmpgt_epi64(_mm256_setzero_si256(), rest));
    rest = _mm256_add_epi64(rest, _mm256_and_si256(carry, d));
    bound = _mm256_sub_epi64(bound, carry);
  }
};

// States a kernel may be compiled for, so that its steps test none of them; -1 leaves one to the
// draw. Nearly every 3-D triangle of the show is drawn in one of a few such cases (Cases).
struct Case {
  // No alpha test, depth `depth`, stage 0 the texture times the diffuse colour with the diffuse
  // alpha, or with the texture's alpha times the diffuse's (textureAlpha; untextured: the diffuse
  // colour), and a texture that wraps on powers of two with a power-of-two pitch.
  bool plain = false;
  int8_t fog = -1, depthWrite = -1;
  // The triangle's own: a triangle that differs is drawn by the kernel of no case.
  int8_t perspective = -1, constColour = -1;
  Compare depth = Compare::LessEqual;
  bool textureAlpha = false;
};

inline bool Known(int8_t known, bool value) { return known < 0 || value == (known > 0); }
inline bool Fixed(int8_t known, bool value) { return known < 0 ? value : known > 0; }

template <Tex T>
bool PlainState(const DrawState& st, const Case& c) {
  const Sampler& t = st.sampler;
  auto powerOfTwo = [](int32_t n) { return n > 0 && (n & (n - 1)) == 0; };
  // The product is the same either way round.
  const bool alphaTimesTexture = (st.alphaA == Operand::Texture && st.alphaB == Operand::Diffuse) ||
                                 (st.alphaA == Operand::Diffuse && st.alphaB == Operand::Texture);
  const bool operands =
      T == Tex::None
          ? st.colourA == Operand::Diffuse && st.colourB == Operand::One && st.alphaA == Operand::Diffuse &&
                st.alphaB == Operand::One
          : st.colourA == Operand::Texture && st.colourB == Operand::Diffuse &&
                (c.textureAlpha ? alphaTimesTexture : st.alphaA == Operand::Diffuse && st.alphaB == Operand::One) &&
                !t.clampU && !t.clampV && powerOfTwo(t.width) && powerOfTwo(t.height) && powerOfTwo(t.pitch);
  return operands && !st.alphaTest && st.depthFunc == c.depth;
}

template <Tex T, Mix B, Out O, bool Narrow, Case C = Case{}>
void TriangleAvx2(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  if constexpr (T == Tex::Bilinear && O == Out::NoDepth && B != Mix::Generic)
    if (DrawPicture<B, Narrow>(st, s, first, last)) return;
  if constexpr (C.perspective >= 0 || C.constColour >= 0)
    if (!Known(C.perspective, s.perspective) || !Known(C.constColour, s.constColour))
      return TriangleAvx2<T, B, O, Narrow>(st, s, first, last);
  const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256d laneLo = _mm256_setr_pd(0, 1, 2, 3), laneHi = _mm256_setr_pd(4, 5, 6, 7);
  const __m256i laneI = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 quadLane = _mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3);
  const __m256i quadLaneI = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  const bool persp = Fixed(C.perspective, s.perspective), constColour = Fixed(C.constColour, s.constColour);
  const bool fogOn = Fixed(C.fog, st.fog), constFog = s.constFog;
  const Plane8 q(s.q), cb(s.channel[0]), cg(s.channel[1]), cr(s.channel[2]), ca(s.channel[3]), fp(s.fogPlane);
  const Plane8 pu(s.u), pv(s.v);
  // An upright picture without perspective has one v along each row (dx * x is a zero, so every
  // lane's v equals the row's): its texel rows and weights are worked out once per row.
  const bool rowV = T == Tex::Bilinear && !persp && s.v.dx == 0.0f;
  // A step's texels lie in runs of eight only where the texture is not shrunk along the rows: not
  // where u moves more than a texel a pixel at the reference pixel, as on most 3-D triangles.
  const float dudx = (s.u.dx * s.q.a - s.u.a * s.q.dx) / (s.q.a * s.q.a);
  const bool runs = !(std::fabs(dudx) * st.sampler.widthF > 1.0f);
  const __m256i colour = _mm256_set1_epi32(int32_t(s.colour)), fog8 = _mm256_set1_epi32(int32_t(s.fog));
  SamplerConsts sampler(T == Tex::None ? Sampler{} : st.sampler);
  StageOperands operands(st);
  if constexpr (C.plain) {
    // What the case fixes, as constants the compiler folds into every step.
    sampler.u.clamp = sampler.u.modulo = sampler.v.clamp = sampler.v.modulo = false;
    sampler.shiftRows = true;
    operands.colourA = T == Tex::None ? Operand::Diffuse : Operand::Texture;
    operands.colourB = T == Tex::None ? Operand::One : Operand::Diffuse;
    operands.alphaA = Operand::Diffuse, operands.alphaB = Operand::One, operands.same = T == Tex::None;
  }
  const FogColour fogColour(st.fogColour);
  // Made once and opaque: short of registers, the steps reload them rather than build them again.
  const BilinearConsts bilinear = BilinearConsts::Opaque();
  const SplitBlendConsts blend = SplitBlendConsts::Opaque();
  auto mul255 = [&](__m256i a, __m256i b) {  // Mul255Lanes
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), blend.bias), blend.factor);
  };
  const bool alphaTest = !C.plain && st.alphaTest;
  const Packing16 packing(Narrow && !C.plain ? st.target.format : Format::R5G6B5);  // see ByCase
  const __m256i alphaRef = _mm256_set1_epi32(int32_t(st.alphaRef));
  const bool depthWrite = Fixed(C.depthWrite, st.depthWrite);
  const Compare depthFunc = C.plain ? C.depth : st.depthFunc;
  const __m256d za = _mm256_set1_pd(s.z.a), zdx = _mm256_set1_pd(s.z.dx), zdy = _mm256_set1_pd(s.z.dy);
  const __m256d maxCode = _mm256_set1_pd(st.maxDepthCode);
  const __m256i dstOr =
      _mm256_set1_epi32(st.target.format == Format::X8R8G8B8 ? int32_t(0xFF000000u) : 0);  // X reads alpha 1

  const __m256 eight = _mm256_set1_ps(8.0f);
  const __m256d eightD = _mm256_set1_pd(8.0);
  constexpr bool depth = O == Out::D16 || O == Out::D24;

  // Rows of at most four pixels go two to a step (lanes 0-3 one row, 4-7 another), each half one
  // masked load or store (32-bit) or one 64-bit one (16-bit, where the row holds four pixels from
  // the half's first): most rows of small triangles are that narrow. Every lane still takes its
  // own (x, y) through the same operations.
  constexpr int colourBytes = Narrow ? 2 : 4, depthBytes = O == Out::D16 ? 2 : 4;

  // Eight pixels at offsets (fx, fy) from the reference pixel (fxLo, fxHi: fx in doubles; zyLo,
  // zyHi: depth's dy * y for lanes 0-3 and 4-7), `valid` the lanes inside the span. One row:
  // pixels from cp and zp on (n of them, or 8 when full). Two rows: lanes 0-3 from cp, zp and
  // lanes 4-7 from cp1, zp1. room: each row holds eight pixels (four for two rows) from its first,
  // so 16-bit pixels of a partial step are loaded and stored whole (see Load16).
  auto step = [&](auto full, auto two, __m256 fx, __m256 fy, __m256d fxLo, __m256d fxHi, __m256d zyLo, __m256d zyHi,
                  __m256i valid, int n, auto room, uint8_t* cp, uint8_t* zp, uint8_t* cp1, uint8_t* zp1,
                  const BilinearRows& rows) __attribute__((always_inline)) {
    constexpr bool Full = decltype(full)::value, Two = decltype(two)::value;
    if constexpr (Full) n = 8;
    __m256i pass = valid;
    // D16 with depth writes: the pass mask in 16-bit lanes too, as the depth test leaves it.
    constexpr bool depth16 = O == Out::D16 && C.depthWrite != 0;
    __m128i pass16 = _mm_setzero_si128();
    // 16-bit lanes (R5G6B5 and the like, or D16) from memory, and back under a mask.
    const int validBits = Two ? _mm256_movemask_ps(_mm256_castsi256_ps(valid)) : 0;
    auto load16 = [&](uint8_t * p, uint8_t * p1) __attribute__((always_inline)) {
      uint16_t *p16 = reinterpret_cast<uint16_t*>(p), *p16b = reinterpret_cast<uint16_t*>(p1);
      return Two ? Load16Rows(p16, p16b, validBits, room) : Load16(p16, n, room);
    };
    auto store16 = [&](uint8_t * p, uint8_t * p1, __m256i stored, __m256i values, __m256i mask, bool all)
        __attribute__((always_inline)) {
      uint16_t *p16 = reinterpret_cast<uint16_t*>(p), *p16b = reinterpret_cast<uint16_t*>(p1);
      if constexpr (Two)
        Store16Rows(p16, p16b, validBits, room, stored, values, mask);
      else if (all)
        Store16(p16, values);
      else
        Store16(p16, n, stored, values, mask, room);
    };
    // The same values in the 16-bit lanes of one register, as they are stored, and back.
    auto load16x8 = [&](uint8_t * p, uint8_t * p1) __attribute__((always_inline)) {
      uint16_t *p16 = reinterpret_cast<uint16_t*>(p), *p16b = reinterpret_cast<uint16_t*>(p1);
      return Two ? Load16x8Rows(p16, p16b, validBits, room) : Load16x8(p16, n, room);
    };
    auto store16x8 = [&](uint8_t * p, uint8_t * p1, __m128i values) __attribute__((always_inline)) {
      uint16_t *p16 = reinterpret_cast<uint16_t*>(p), *p16b = reinterpret_cast<uint16_t*>(p1);
      if constexpr (Two)
        Store16x8Rows(p16, p16b, validBits, room, values);
      else
        Store16x8(p16, n, values, room);
    };
    // valid in 16-bit lanes.
    auto valid16 = [&]() __attribute__((always_inline)) {
      if constexpr (Full)
        return _mm_set1_epi32(-1);
      else if constexpr (Two)
        return _mm_packs_epi32(_mm256_castsi256_si128(valid), _mm256_extracti128_si256(valid, 1));
      else
        return _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(n)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    };
    // 32-bit lanes from memory under a mask, and back.
    auto load32 = [&](uint8_t * p, uint8_t * p1) __attribute__((always_inline)) {
      if constexpr (Two)
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_maskload_epi32(reinterpret_cast<int*>(p), _mm256_castsi256_si128(valid))),
            _mm_maskload_epi32(reinterpret_cast<int*>(p1), _mm256_extracti128_si256(valid, 1)), 1);
      else if constexpr (Full)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      else
        return _mm256_maskload_epi32(reinterpret_cast<int*>(p), valid);
    };
    auto store32 = [&](uint8_t * p, uint8_t * p1, __m256i mask, __m256i values, bool all)
        __attribute__((always_inline)) {
      if constexpr (Two) {
        _mm_maskstore_epi32(reinterpret_cast<int*>(p), _mm256_castsi256_si128(mask), _mm256_castsi256_si128(values));
        _mm_maskstore_epi32(reinterpret_cast<int*>(p1), _mm256_extracti128_si256(mask, 1),
                            _mm256_extracti128_si256(values, 1));
      } else if (all) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), values);
      } else {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, values);
      }
    };

    // Depth test and write; without an alpha test it comes first, and a step whose pixels are
    // all hidden is done. Returns whether any pixel passes.
    auto depthTest = [&]() __attribute__((always_inline)) {
      auto code = [&](__m256d fxd, __m256d zy) {
        __m256d z = _mm256_add_pd(_mm256_add_pd(za, _mm256_mul_pd(zdx, fxd)), zy);
        z = _mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), _mm256_set1_pd(1.0));
        return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(z, maxCode), _mm256_set1_pd(0.5)));
      };
      const __m128i codesLo = code(fxLo, zyLo), codesHi = code(fxHi, zyHi);
      if constexpr (!depth16) {  // D16 without writes: its codes widened
        const __m256i codes = _mm256_set_m128i(codesHi, codesLo);
        __m256i stored = O == Out::D24 ? load32(zp, zp1) : load16(zp, zp1);
        pass = _mm256_and_si256(pass, Compare8(depthFunc, codes, stored));
        if (O == Out::D24 && depthWrite) store32(zp, zp1, pass, codes, false);
        return !_mm256_testz_si256(pass, pass);
      } else {
        // Compared in 16-bit lanes as they are stored. Kept lanes are the stored codes, loaded
        // whole: a step that writes all eight blends as cheaply as it would test for that, and one
        // whose pixels are all hidden (most hidden steps) writes nothing back.
        const __m128i codes16 = _mm_packus_epi32(codesLo, codesHi);
        const __m128i stored = load16x8(zp, zp1);
        pass16 = Passing16(
            depthFunc, codes16, stored,
            alphaTest ? _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1)) : valid16());
        const bool any = !_mm_testz_si128(pass16, pass16);
        if (depthWrite && any) store16x8(zp, zp1, _mm_blendv_epi8(stored, codes16, pass16));
        pass = _mm256_cvtepi16_epi32(pass16);
        return any;
      }
    };
    if constexpr (depth)
      if (!alphaTest && !depthTest()) return;

    __m256 w = _mm256_set1_ps(1.0f);
    if (persp) w = _mm256_div_ps(_mm256_set1_ps(1.0f), q.At(fx, fy));
    auto attribute = [&](const Plane8& p) {
      __m256 value = p.At(fx, fy);
      return persp ? _mm256_mul_ps(value, w) : value;
    };

    __m256i c;
    Split split{};  // c split, in a plain case
    if constexpr (C.plain) {
      // The colour stays split from the diffuse planes to the blend.
      split = SplitOf(colour);
      if (!constColour)
        split = {_mm256_or_si256(ToByte8(attribute(cb)), _mm256_slli_epi32(ToByte8(attribute(cr)), 16)),
                 _mm256_or_si256(ToByte8(attribute(cg)), _mm256_slli_epi32(ToByte8(attribute(ca)), 16))};
      if constexpr (T != Tex::None) {  // the texture's colour times the diffuse's, the diffuse alpha
        const Split t =
            T == Tex::Point
                ? SplitOf(SamplePoint8(sampler, attribute(pu), attribute(pv)))
                : SampleBilinearSplit8(sampler, attribute(pu),
                                       rowV && !Two ? rows : RowsOf(sampler, attribute(pv), bilinear), runs, bilinear);
        const __m256i odd = mul255(t.odd, split.odd);
        split = {mul255(t.even, split.even), C.textureAlpha ? odd : _mm256_blend_epi16(odd, split.odd, 0xAA)};
      }
      if (fogOn) split = FoggedSplit(split, constFog ? fog8 : ToByte8(attribute(fp)), fogColour);
      c = Joined(split);
    } else {
      __m256i diffuse = colour;
      if (!constColour)
        diffuse = _mm256_or_si256(_mm256_or_si256(ToByte8(attribute(cb)), _mm256_slli_epi32(ToByte8(attribute(cg)), 8)),
                                  _mm256_or_si256(_mm256_slli_epi32(ToByte8(attribute(cr)), 16),
                                                  _mm256_slli_epi32(ToByte8(attribute(ca)), 24)));
      __m256i texel = _mm256_set1_epi32(-1);
      if constexpr (T == Tex::Point)
        texel = SamplePoint8(sampler, attribute(pu), attribute(pv));
      else if constexpr (T == Tex::Bilinear)
        texel = SampleBilinear8(sampler, attribute(pu), rowV && !Two ? rows : RowsOf(sampler, attribute(pv)));
      c = Stage0(operands, diffuse, texel);
      if (fogOn) c = Fogged(c, constFog ? fog8 : ToByte8(attribute(fp)), fogColour);
    }

    if (alphaTest) {
      pass = _mm256_and_si256(pass, Compare8(st.alphaFunc, _mm256_srli_epi32(c, 24), alphaRef));
      if constexpr (depth) depthTest();
    }

    const int passBits = depth16 ? _mm_movemask_epi8(pass16) : _mm256_movemask_ps(_mm256_castsi256_ps(pass));
    if (passBits == 0) return;
    const bool all = passBits == (depth16 ? 0xFFFF : 0xFF);
    if constexpr (Narrow && depth16 && B == Mix::Off) {
      // Kept under the depth test's 16-bit mask: every lane passing, the old pixels are not read.
      const __m256i wide = packing.NarrowSplit(C.plain ? split : SplitOf(c));
      const __m128i codes = _mm_packus_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
      if (all)
        store16x8(cp, cp1, codes);
      else
        store16x8(cp, cp1, _mm_blendv_epi8(load16x8(cp, cp1), codes, pass16));
      return;
    } else if constexpr (Narrow) {
      // Every lane passing: nothing of the old pixels is kept, and unblended they are not read.
      const __m256i stored = B == Mix::Off && all ? _mm256_setzero_si256() : load16(cp, cp1);
      __m256i codes;
      const Split cs = C.plain ? split : SplitOf(c);  // a plain case's colour is split already
      if constexpr (B == Mix::Generic) {
        codes = packing.Narrow(Mixed<B>(st, c, packing.Widen(stored)));
      } else if constexpr (B == Mix::Off) {
        codes = packing.NarrowSplit(cs);
      } else {  // blended as the colours stay split from widening to narrowing
        codes = packing.NarrowSplit(BlendedSplit<B>(cs, packing.WidenSplit(stored, false), blend));
      }
      store16(cp, cp1, stored, codes, pass, all);
      return;
    }
    if constexpr (B == Mix::Off)
      store32(cp, cp1, pass, c, all);
    else if constexpr (C.plain && B == Mix::AddSrcColor)
      store32(cp, cp1, pass,
              _mm256_adds_epu8(Joined({mul255(split.even, split.even), mul255(split.odd, split.odd)}),
                               _mm256_or_si256(load32(cp, cp1), dstOr)),
              all);
    else
      store32(cp, cp1, pass, Mixed<B>(st, c, _mm256_or_si256(load32(cp, cp1), dstOr)), all);
  };

  // The target's fields and the reference pixel, copied: every store of a pixel might alias them
  // (bytes alias anything), so read where they are they would be loaded again at every step.
  uint8_t* const colourBase = st.target.colour;
  uint8_t* const depthBase = depth ? st.target.depth : nullptr;
  const size_t pitch = size_t(st.target.pitch), depthPitch = size_t(st.target.depthPitch);
  const int32_t width = st.target.width, refX = s.refX, refY = s.refY;
  auto colourRow = [&](int32_t y) { return colourBase + size_t(y) * pitch; };
  // Pixel x of row y in the depth buffer (none without depth).
  auto depthAt = [&](int32_t y, int32_t x) -> uint8_t* {
    return depth ? depthBase + size_t(y) * depthPitch + size_t(x) * depthBytes : nullptr;
  };
  auto oneRow = [&](int32_t y, int32_t xa, int32_t xb) __attribute__((always_inline)) {
    const __m256 fy = _mm256_set1_ps(float(y - refY));
    // Depth's dy * y, once for the row.
    const __m256d zy = _mm256_mul_pd(zdy, _mm256_set1_pd(double(y - refY)));
    BilinearRows rows{};
    if (rowV) rows = RowsOf(sampler, pv.At(_mm256_set1_ps(float(xa - refX)), fy));
    uint8_t* row = colourRow(y);
    // The offsets stepped: whole numbers far below 2^24, so every sum is exact.
    __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(xa - refX)), lane);
    __m256d fxLo = _mm256_add_pd(_mm256_set1_pd(double(xa - refX)), laneLo);
    __m256d fxHi = _mm256_add_pd(_mm256_set1_pd(double(xa - refX)), laneHi);
    int32_t x = xa;
    for (; x + 7 <= xb; x += 8) {
      step(std::true_type{}, std::false_type{}, fx, fy, fxLo, fxHi, zy, zy, _mm256_set1_epi32(-1), 8, true,
           row + x * colourBytes, depthAt(y, x), nullptr, nullptr, rows);
      fx = _mm256_add_ps(fx, eight), fxLo = _mm256_add_pd(fxLo, eightD), fxHi = _mm256_add_pd(fxHi, eightD);
    }
    if (x <= xb) {
      const int n = xb - x + 1;
      const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneI);
      auto last = [&](auto room) __attribute__((always_inline)) {
        step(std::false_type{}, std::false_type{}, fx, fy, fxLo, fxHi, zy, zy, valid, n, room, row + x * colourBytes,
             depthAt(y, x), nullptr, nullptr, rows);
      };
      // 16-bit pixels of a last step the row has room for are one load and one store: such
      // steps are compiled apart from those at the right edge, so neither tests which it is.
      if constexpr (Narrow || O == Out::D16) {
        if (x + 8 <= width)
          last(std::true_type{});
        else
          last(std::false_type{});
      } else {
        last(false);
      }
    }
  };
  // Rows y0 (n0 pixels from x0) and y1 (n1 from x1), n0 and n1 at most four.
  auto twoRows = [&](int32_t y0, int32_t x0, int n0, int32_t y1, int32_t x1, int n1) __attribute__((always_inline)) {
    const __m256 fy = _mm256_set_m128(_mm_set1_ps(float(y1 - refY)), _mm_set1_ps(float(y0 - refY)));
    const __m256d zy0 = _mm256_mul_pd(zdy, _mm256_set1_pd(double(y0 - refY)));
    const __m256d zy1 = _mm256_mul_pd(zdy, _mm256_set1_pd(double(y1 - refY)));
    const __m256 fx =
        _mm256_add_ps(_mm256_set_m128(_mm_set1_ps(float(x1 - refX)), _mm_set1_ps(float(x0 - refX))), quadLane);
    const __m256d fxLo = _mm256_add_pd(_mm256_set1_pd(double(x0 - refX)), laneLo);
    const __m256d fxHi = _mm256_add_pd(_mm256_set1_pd(double(x1 - refX)), laneLo);
    const __m256i valid = _mm256_cmpgt_epi32(_mm256_set_m128i(_mm_set1_epi32(n1), _mm_set1_epi32(n0)), quadLaneI);
    const BilinearRows rows{};
    const bool room = x0 + 4 <= width && x1 + 4 <= width;
    auto both = [&](auto room) __attribute__((always_inline)) {
      step(std::false_type{}, std::true_type{}, fx, fy, fxLo, fxHi, zy0, zy1, valid, 4, room,
           colourRow(y0) + x0 * colourBytes, depthAt(y0, x0), colourRow(y1) + x1 * colourBytes, depthAt(y1, x1), rows);
    };
    if constexpr (Narrow || O == Out::D16) {  // as a row's last step
      if (room)
        both(std::true_type{});
      else
        both(std::false_type{});
    } else {
      both(room);
    }
  };

  const int32_t yStart = s.minY > first ? s.minY : first, yEnd = s.maxY < last ? s.maxY : last;
  SpanLanes spans{SpanStepper(s, yStart)};
  // A row of at most four pixels waits for the next such row, to share its step.
  int32_t heldY = 0, heldX = 0;
  int heldN = 0;
  for (int32_t y = yStart; y <= yEnd; ++y, spans.Next()) {
    int32_t xa, xb;
    if (!spans.Span(xa, xb)) continue;
    if (xb - xa < 4) {
      if (heldN == 0) {
        heldY = y, heldX = xa, heldN = xb - xa + 1;
      } else {
        twoRows(heldY, heldX, heldN, y, xa, xb - xa + 1);
        heldN = 0;
      }
      continue;
    }
    oneRow(y, xa, xb);
  }
  if (heldN != 0) oneRow(heldY, heldX, heldX + heldN - 1);
}

// Pictures sixteen pixels a step; the AVX2 loop for what that loop does not take.
template <Mix B, bool Narrow>
void Picture512(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  if (!avx512::DrawPicture<B, Narrow>(st, s, first, last))
    TriangleAvx2<Tex::Bilinear, B, Out::NoDepth, Narrow>(st, s, first, last);
}

// The cases each kind of draw is compiled for, most common first (none for the rest).
template <Tex T, Mix B>
constexpr auto Cases() {
  constexpr Case litTexture{true, 0, 1, 1, 0}, fogged{true, 1, 1, 0, -1};
  constexpr Case glow{true, 0, 0, 0, -1}, foggedGlow{true, 1, 0, 0, -1};
  // A texture modulating colour and alpha, depth Less, one colour a triangle: textured scenes as
  // GL programs draw them.
  constexpr Case modulated{true, 0, 1, 1, 1, Compare::Less, true};
  constexpr Case modulatedAdd{true, 0, 0, 1, 1, Compare::Less, true};
  if constexpr (T == Tex::Bilinear && B == Mix::Off)
    return std::array{litTexture, modulated};
  else if constexpr (T == Tex::Bilinear && B == Mix::Add)
    return std::array{modulatedAdd};
  else if constexpr (T == Tex::None && B == Mix::Off)
    return std::array{fogged};
  else if constexpr (T == Tex::None && B == Mix::AddSrcColor)
    return std::array{glow, foggedGlow};
  else
    return std::array<Case, 0>{};
}

// The kernel of the first of Cases the draw's states hold, else the kernel of no case.
template <Tex T, Mix B, Out O, bool Narrow, size_t I = 0>
TriangleKernel ByCase(const DrawState& st) {
  constexpr auto cases = Cases<T, B>();
  if constexpr (O == Out::NoDepth || I == cases.size()) {
    return TriangleAvx2<T, B, O, Narrow>;
  } else {
    constexpr Case c = cases[I];
    // On 16-bit targets the cases are compiled for R5G6B5, so their blends test no format.
    if (PlainState<T>(st, c) && Known(c.fog, st.fog) && Known(c.depthWrite, st.depthWrite) &&
        (!Narrow || st.target.format == Format::R5G6B5))
      return TriangleAvx2<T, B, O, Narrow, c>;
    return ByCase<T, B, O, Narrow, I + 1>(st);
  }
}

template <Tex T, Mix B, bool Narrow>
TriangleKernel ByOutput(Out o, const DrawState& st) {
  switch (o) {
    case Out::NoDepth:
      return TriangleAvx2<T, B, Out::NoDepth, Narrow>;
    case Out::D16:
      return ByCase<T, B, Out::D16, Narrow>(st);
    case Out::D24:
      return ByCase<T, B, Out::D24, Narrow>(st);
  }
  return TriangleAvx2<T, B, Out::D24, Narrow>;
}

}  // namespace

// The kernel for a draw of filter T on a target of width Narrow. picture512: upright pictures go
// to the AVX-512 picture loop first.
template <Tex T, bool Narrow>
TriangleKernel KernelOf(Mix m, Out o, const DrawState& st, bool picture512) {
  if constexpr (T == Tex::Bilinear)
    if (picture512 && o == Out::NoDepth) switch (m) {
        case Mix::Off:
          return Picture512<Mix::Off, Narrow>;
        case Mix::Lerp:
          return Picture512<Mix::Lerp, Narrow>;
        case Mix::Add:
          return Picture512<Mix::Add, Narrow>;
        case Mix::AddSrcAlpha:
          return Picture512<Mix::AddSrcAlpha, Narrow>;
        case Mix::AddSrcColor:
          return Picture512<Mix::AddSrcColor, Narrow>;
        case Mix::Generic:
          break;
      }
  switch (m) {
    case Mix::Off:
      return ByOutput<T, Mix::Off, Narrow>(o, st);
    case Mix::Lerp:
      return ByOutput<T, Mix::Lerp, Narrow>(o, st);
    case Mix::Add:
      return ByOutput<T, Mix::Add, Narrow>(o, st);
    case Mix::AddSrcAlpha:
      return ByOutput<T, Mix::AddSrcAlpha, Narrow>(o, st);
    case Mix::AddSrcColor:
      return ByOutput<T, Mix::AddSrcColor, Narrow>(o, st);
    case Mix::Generic:
      return ByOutput<T, Mix::Generic, Narrow>(o, st);
  }
  return ByOutput<T, Mix::Generic, Narrow>(o, st);
}

// Compiled in their own files.
extern template TriangleKernel KernelOf<Tex::None, false>(Mix, Out, const DrawState&, bool);
extern template TriangleKernel KernelOf<Tex::None, true>(Mix, Out, const DrawState&, bool);
extern template TriangleKernel KernelOf<Tex::Point, false>(Mix, Out, const DrawState&, bool);
extern template TriangleKernel KernelOf<Tex::Point, true>(Mix, Out, const DrawState&, bool);
extern template TriangleKernel KernelOf<Tex::Bilinear, false>(Mix, Out, const DrawState&, bool);
extern template TriangleKernel KernelOf<Tex::Bilinear, true>(Mix, Out, const DrawState&, bool);

}  // namespace vt::raster::avx2

#include "device/raster/EndTarget.h"

#endif
