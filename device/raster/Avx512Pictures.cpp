// The picture loop sixteen pixels at a time in AVX-512 (F, BW, VL) for 32- and 16-bit targets: the AVX2
// loop's arithmetic on twice the lanes, so pixels are identical, with mask registers for the
// row's last step and the run check. Every 128-bit lane holds what the AVX2 loop's does (the
// unpacks and packs stay within them), and the AVX2 sampler serves the steps off the fast path,
// eight lanes at a time. Only called after the run-time check.
// AVX-512 brings fused multiply-adds, and C++ lets a compiler fuse a product and a sum, which
// rounds once where the scalar pipeline rounds twice: the build compiles this file with
// -ffp-contract=off (CMakeLists.txt), headers included. GCC 12's AVX-512 intrinsics pass an
// undefined vector as the unused merge source and warn about it where they are inlined: those
// warnings are off here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "device/raster/Avx2Pictures.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "device/raster/ConstantScale.h"
#include "device/raster/KeptTexelRows.h"
#include "device/raster/PictureStage.h"
#include "device/raster/SpanStepper.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include "device/raster/BeginAvx512Target.h"

namespace vt::raster::avx512 {

namespace {

using avx2::Mix;

// A constant the compiler may not look into (see avx2::Opaque).
inline __m512i Opaque(__m512i v) {
  __asm__("" : "+v"(v));
  return v;
}

struct Split {
  __m512i even, odd;
};
inline Split SplitOf(__m512i c) {
  return {_mm512_and_si512(c, _mm512_set1_epi32(0x00FF00FF)), _mm512_srli_epi16(c, 8)};
}
inline __m512i Joined(Split c) { return _mm512_or_si512(c.even, _mm512_slli_epi16(c.odd, 8)); }

inline __m512i Mul255Lanes(__m512i a, __m512i b) {  // round(a * b / 255), 16-bit lanes of 0..255
  return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}
inline Split Mul255Split(Split a, __m512i even, __m512i odd) {
  return {Mul255Lanes(a.even, even), Mul255Lanes(a.odd, odd)};
}
// Alpha (the high half of `odd`) in both halves.
inline __m512i AlphaOf(Split c) {
  const __m512i pattern = _mm512_broadcast_i32x4(_mm_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15));
  return _mm512_shuffle_epi8(c.odd, pattern);
}

// a: c's alpha in both halves (AlphaOf(c), or the draw's one alpha).
template <Mix B>
[[gnu::always_inline]] inline __m512i Blended(Split c, __m512i d, __m512i a) {
  if constexpr (B == Mix::Off) {
    return Joined(c);
  } else if constexpr (B == Mix::Add) {
    return _mm512_adds_epu8(Joined(c), d);
  } else if constexpr (B == Mix::AddSrcAlpha) {
    return _mm512_adds_epu8(Joined(Mul255Split(c, a, a)), d);
  } else if constexpr (B == Mix::AddSrcColor) {
    return _mm512_adds_epu8(Joined(Mul255Split(c, c.even, c.odd)), d);
  } else {  // Lerp
    __m512i inv = _mm512_xor_si512(a, _mm512_set1_epi16(255));
    return _mm512_adds_epu8(Joined(Mul255Split(c, a, a)), Joined(Mul255Split(SplitOf(d), inv, inv)));
  }
}

// The same blends on a split destination, for 16-bit targets: halves hold 0..255, so a
// saturating byte add is an add and a minimum.
inline __m512i AddSat(__m512i a, __m512i b) { return _mm512_min_epu16(_mm512_add_epi16(a, b), _mm512_set1_epi16(255)); }
inline Split AddSat(Split a, Split b) { return {AddSat(a.even, b.even), AddSat(a.odd, b.odd)}; }

template <Mix B>
[[gnu::always_inline]] inline Split BlendedSplit(Split c, Split d) {
  if constexpr (B == Mix::Off) {
    return c;
  } else if constexpr (B == Mix::Add) {
    return AddSat(c, d);
  } else if constexpr (B == Mix::AddSrcAlpha) {
    __m512i a = AlphaOf(c);
    return AddSat(Mul255Split(c, a, a), d);
  } else if constexpr (B == Mix::AddSrcColor) {
    return AddSat(Mul255Split(c, c.even, c.odd), d);
  } else {  // Lerp
    __m512i a = AlphaOf(c), inv = _mm512_xor_si512(a, _mm512_set1_epi16(255));
    return AddSat(Mul255Split(c, a, a), Mul255Split(d, inv, inv));
  }
}

struct Plane16 {
  __m512 a, dx, dy;
  explicit Plane16(const Plane& p) : a(_mm512_set1_ps(p.a)), dx(_mm512_set1_ps(p.dx)), dy(_mm512_set1_ps(p.dy)) {}
  __m512 At(__m512 x, __m512 y) const {
    return _mm512_add_ps(_mm512_add_ps(a, _mm512_mul_ps(dx, x)), _mm512_mul_ps(dy, y));
  }
};

inline __m512i ToByte16(__m512 v) {
  v = _mm512_max_ps(v, _mm512_setzero_ps());
  v = _mm512_min_ps(v, _mm512_set1_ps(255.0f));
  return _mm512_cvtps_epi32(v);
}
inline __m512 ClampCoord16(__m512 s) {
  s = _mm512_max_ps(s, _mm512_set1_ps(-kCoordLimit));
  return _mm512_min_ps(s, _mm512_set1_ps(kCoordLimit));
}
inline __m512 Floor16(__m512 s) { return _mm512_roundscale_ps(s, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }

inline __m512i Halves(__m256i lo, __m256i hi) { return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1); }
inline __m256i Low(__m512i v) { return _mm512_castsi512_si256(v); }
inline __m256i High(__m512i v) { return _mm512_extracti64x4_epi64(v, 1); }
inline __m256 Low(__m512 v) { return _mm512_castps512_ps256(v); }
inline __m256 High(__m512 v) { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)); }

inline __m512i RowBlend(__m512i a, __m512i b, __m512i wa, __m512i wb) {
  return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a, wa), _mm512_mullo_epi16(b, wb)), 1);
}
inline __m512i Column(__m512i h0, __m512i h1, __m512i wLo, __m512i wHi, __m512i round) {
  __m512i lo = _mm512_madd_epi16(_mm512_unpacklo_epi16(h0, h1), wLo);
  __m512i hi = _mm512_madd_epi16(_mm512_unpackhi_epi16(h0, h1), wHi);
  lo = _mm512_srli_epi32(_mm512_add_epi32(lo, round), 15);
  hi = _mm512_srli_epi32(_mm512_add_epi32(hi, round), 15);
  return _mm512_packs_epi32(lo, hi);
}

// The stage 0 the loop is compiled for (see PictureStage.h).
using Stage = PictureStage;

// The widest triangle whose rows' blends along the texel rows are kept (the widest target).
constexpr int32_t kMaxKept = 4096;
// The most texel rows a turned step's lanes are fetched from as runs of sixteen.
constexpr int kMaxRowsPerStep = 6;

template <Mix B, Stage S, bool Narrow, bool Upright>
void PictureRows(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  const __m512 lane = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i m16 = Opaque(_mm512_set1_epi32(0x00FF00FF));
  const __m512i notRun = _mm512_set1_epi32(~15);
  const avx2::SamplerConsts sampler(st.sampler);
  const Plane16 pu(s.u), pv(s.v), cb(s.channel[0]), cg(s.channel[1]), cr(s.channel[2]), ca(s.channel[3]);
  // Formats without alpha read alpha 255, and a filtered 255 stays 255: forced after the filter.
  const __m512i alphaOr = st.sampler.orMask ? _mm512_set1_epi32(0x00FF0000) : _mm512_setzero_si512();
  const bool constColour = s.constColour;
  const __m512i colour = _mm512_set1_epi32(int32_t(s.colour));
  // Lanes whose operands lack the texture or the diffuse colour take 255 (One) in its place.
  const Split noTexture = SplitOf(_mm512_set1_epi32(int32_t(OneWhere(st, Operand::Texture))));
  const Split noDiffuse = SplitOf(_mm512_set1_epi32(int32_t(OneWhere(st, Operand::Diffuse))));
  const __m512i colourEven = _mm512_or_si512(_mm512_and_si512(colour, m16), noDiffuse.even);
  const __m512i colourOdd = _mm512_or_si512(_mm512_srli_epi16(colour, 8), noDiffuse.odd);
  const __m512i dstOr = _mm512_set1_epi32(st.target.format == Format::X8R8G8B8 ? int32_t(0xFF000000u) : 0);
  // 16-bit targets: codes widen to and narrow from the split form eight lanes at a time, with
  // the AVX2 loop's formulas.
  const avx2::Packing16 packing(Narrow ? st.target.format : Format::R5G6B5);
  const __m512i w256 = _mm512_set1_epi16(256), round = Opaque(_mm512_set1_epi32(16384));
  const __m512i oddOr = _mm512_or_si512(alphaOr, noTexture.odd);
  // The draw's one alpha (ConstAlpha), in the high halves of the odd lanes and in both halves.
  const int32_t oneAlpha = int32_t((s.colour | OneWhere(st, Operand::Diffuse)) >> 24);
  // SRCALPHA/ONE with the draw's one alpha, as in the AVX2 loop: each channel is scaled by one
  // rounding high multiply, and on targets without alpha the odd halves carry 255 for it.
  constexpr bool kScaled = B == Mix::AddSrcAlpha && S == Stage::ConstAlpha && !Narrow;
  const int32_t laneAlpha = kScaled && st.target.format == Format::X8R8G8B8 ? 255 : oneAlpha;
  const __m512i oneAlphaOdd = _mm512_set1_epi32(laneAlpha << 16), oneAlphaBoth = _mm512_set1_epi16(int16_t(oneAlpha));
  const __m512i scaleEven = _mm512_set1_epi16(kConstantScale[size_t(oneAlpha)]);
  const __m512i scaleOdd = _mm512_set1_epi32(int32_t(uint32_t(uint16_t(kConstantScale[size_t(oneAlpha)])) |
                                                     uint32_t(kConstantScale[size_t(laneAlpha)]) << 16));
  // The same alpha as kept blends along the row carry it.
  const __m512i keptAlphaOdd = _mm512_set1_epi32(laneAlpha << 23);
  // A filtered odd half as the stage takes it on.
  auto StageOdd = [&](__m512i odd) {
    if constexpr (S == Stage::ConstAlpha) return _mm512_mask_blend_epi16(__mmask32(0xAAAAAAAAu), odd, oneAlphaOdd);
    return _mm512_or_si512(odd, S == Stage::Product ? oddOr : alphaOr);
  };
  const __m512 sixteen = _mm512_set1_ps(16.0f);
  const __m512 width = _mm512_set1_ps(st.sampler.widthF), height = _mm512_set1_ps(st.sampler.heightF);
  // Lane 0's texel column as the sampler addresses it.
  const int32_t widthI = st.sampler.width, heightI = st.sampler.height;
  const bool clampU = sampler.u.clamp, moduloU = sampler.u.modulo;
  auto AddressOf = [&](int32_t i) { return clampU ? i : moduloU ? Address(i, widthI, false) : i & (widthI - 1); };
  // Turned: as in the AVX2 loop, a step's lowest texel column and row are lane 0's or lane 15's
  // (u and v are each monotonic along the row), and its lanes' rows may lie on up to rowsPerStep
  // texel rows from the lowest (a step spans 15 |dv/dx| texel rows; a picture turned so little
  // that few steps cross a row takes one).
  const __m512i lowestU = _mm512_set1_epi32(s.u.dx >= 0.0f ? 0 : 15),
                lowestV = _mm512_set1_epi32(s.v.dx >= 0.0f ? 0 : 15);
  const float rowsSpanned = 15.0f * std::fabs(s.v.dx * st.sampler.heightF);
  const int rowsPerStep = Upright || rowsSpanned < 0.125f ? 1 : std::min(int(rowsSpanned) + 2, kMaxRowsPerStep);
  const __m512i lastRow = _mm512_set1_epi32(rowsPerStep - 1);
  const int32_t pitchI = st.sampler.pitch;

  // Upright, not turned and magnified downwards: as in the AVX2 loop, each texel row's blends
  // along the row are found once per pixel and kept, and the rows that share a pair of texel rows
  // only blend the kept pair down the column; moving down one texel row keeps the lower row's.
  const bool keep =
      Upright && s.u.dy == 0.0f && std::fabs(s.v.dy * st.sampler.heightF) <= 0.75f && s.maxX - s.minX < kMaxKept;
  constexpr int32_t kKept = Upright ? kMaxKept + 16 : 16;
  int keptEven[2][kKept], keptOdd[2][kKept];
  KeptTexelRows kept;
  // As in the AVX2 loop, what the kept blends need of each step of sixteen pixels from minX,
  // found once per step: the weights along the row, lane 0's addressed texel column (-1 off one
  // run) and each lane's place in that run (off the run, its own texel column).
  constexpr int32_t kColumns = Upright ? kMaxKept / 16 + 1 : 1;
  __m512i columnWsb[kColumns], columnRel[kColumns];
  int32_t columnIa0[kColumns];
  KeptSteps columns;
  auto FindColumns = [&](int32_t g, int32_t x) {
    const __m512 fx = _mm512_add_ps(_mm512_set1_ps(float(x - s.refX)), lane);
    const __m512 u = _mm512_add_ps(pu.a, _mm512_mul_ps(pu.dx, fx));  // u's last term, dy times y, is 0
    const __m512 su = ClampCoord16(_mm512_sub_ps(_mm512_mul_ps(u, width), _mm512_set1_ps(0.5f)));
    const __m512 fu = Floor16(su);
    const __m512i i0 = _mm512_cvttps_epi32(fu);
    const __m512i fs = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(su, fu), _mm512_set1_ps(256.0f)));
    const int32_t i00 = _mm_cvtsi128_si32(_mm512_castsi512_si128(i0)), ia0 = AddressOf(i00);
    const __m512i rel = _mm512_sub_epi32(i0, _mm512_set1_epi32(i00));
    const bool inRun = ia0 >= 0 && ia0 + 16 < widthI && _mm512_test_epi32_mask(rel, notRun) == 0;
    _mm512_store_si512(&columnWsb[g], _mm512_or_si512(fs, _mm512_slli_epi32(fs, 16)));
    _mm512_store_si512(&columnRel[g], inRun ? rel : i0);
    columnIa0[g] = inRun ? ia0 : -1;
  };

  const int32_t yStart = s.minY > first ? s.minY : first, yEnd = s.maxY < last ? s.maxY : last;
  SpanStepper spans(s, yStart);
  for (int32_t y = yStart; y <= yEnd; ++y, spans.Next()) {
    int32_t xa, xb;
    if (!spans.Span(xa, xb)) continue;
    const __m512 fy = _mm512_set1_ps(float(y - s.refY));
    avx2::BilinearRows rows8{};
    __m512i wLo{}, wHi{};
    if constexpr (Upright) {  // v, so the texel rows and weights, the same along the row
      rows8 = avx2::RowsOf(sampler, Low(pv.At(_mm512_set1_ps(float(xa - s.refX)), fy)));
      __m256i w = _mm256_unpacklo_epi16(rows8.wta, rows8.wtb);
      wLo = wHi = Halves(w, w);
    }
    const __m512 uy = _mm512_mul_ps(pu.dy, fy);
    if (keep) {
      const int32_t rowA = _mm256_cvtsi256_si32(rows8.ra), rowB = _mm256_cvtsi256_si32(rows8.rb);
      // Pixels x0..x1 of the upper and lower rows' kept blends, in the steps of sixteen from minX
      // (as in the AVX2 loop: a step's blends past x0 or x1 are those pixels' own).
      auto keepPixels = [&](int32_t x0, int32_t x1, bool upperRow, bool lowerRow) {
        int *evenA = keptEven[kept.upper], *oddA = keptOdd[kept.upper];
        int *evenB = keptEven[kept.upper ^ 1], *oddB = keptOdd[kept.upper ^ 1];
        const int32_t g0 = (x0 - s.minX) >> 4, g1 = (x1 - s.minX) >> 4;
        columns.Cover(g0, g1, [&](int32_t g) { FindColumns(g, s.minX + 16 * g); });
        // Copies in registers, as in the AVX2 loop: the stores below could alias what this
        // lambda reaches by reference.
        const __m512i *const wsbs = columnWsb, *const rels = columnRel;
        const int32_t* const ia0s = columnIa0;
        const int* const texels = sampler.texels;
        const __m512i mask = m16, w = w256, alpha = keptAlphaOdd;
        for (int32_t g = g0; g <= g1; ++g) {
          const __m512i wsb = _mm512_load_si512(wsbs + g), wsa = _mm512_sub_epi16(w, wsb);
          const __m512i rel = _mm512_load_si512(rels + g);  // off the run, each lane's texel column
          const int32_t ia0 = ia0s[g];
          const bool inRun = ia0 >= 0;
          __m512i ia{}, ib{};
          if (!inRun) {  // a seam or a wide step: each lane's own addresses
            const __m512i i1 = _mm512_add_epi32(rel, _mm512_set1_epi32(1));
            ia = Halves(sampler.u.Address(Low(rel)), sampler.u.Address(High(rel)));
            ib = Halves(sampler.u.Address(Low(i1)), sampler.u.Address(High(i1)));
          }
          const int32_t at = 16 * g;
          auto blendRow = [&](int32_t texelRow, int* even, int* odd) {
            __m512i t0, t1;
            if (inRun) {
              const int* p = texels + texelRow + ia0;
              t0 = _mm512_permutexvar_epi32(rel, _mm512_loadu_si512(p));
              t1 = _mm512_permutexvar_epi32(rel, _mm512_loadu_si512(p + 1));
            } else {
              t0 = _mm512_i32gather_epi32(ia, texels + texelRow, 4);
              t1 = _mm512_i32gather_epi32(ib, texels + texelRow, 4);
            }
            _mm512_storeu_si512(even + at, RowBlend(_mm512_and_si512(t0, mask), _mm512_and_si512(t1, mask), wsa, wsb));
            __m512i oddBlend = RowBlend(_mm512_srli_epi16(t0, 8), _mm512_srli_epi16(t1, 8), wsa, wsb);
            // The stage's alpha goes in once here rather than on every row below.
            if constexpr (S == Stage::ConstAlpha)
              oddBlend = _mm512_mask_blend_epi16(__mmask32(0xAAAAAAAAu), oddBlend, alpha);
            _mm512_storeu_si512(odd + at, oddBlend);
          };
          if (upperRow) blendRow(rowA, evenA, oddA);
          if (lowerRow) blendRow(rowB, evenB, oddB);
        }
      };
      kept.Cover(rowA, rowB, xa, xb, keepPixels);
    }
    uint8_t* row = st.target.colour + size_t(y) * size_t(st.target.pitch);
    const int *evenUpper = keptEven[kept.upper], *evenLower = keptEven[kept.upper ^ 1];
    const int *oddUpper = keptOdd[kept.upper], *oddLower = keptOdd[kept.upper ^ 1];
    const int32_t minX = s.minX;
    // Sixteen pixels from x (fx: x - refX + lane), or the n < 16 of the row's last step.
    auto step = [&](auto full, int32_t x, __m512 fx, int n) __attribute__((always_inline)) {
      constexpr bool Full = decltype(full)::value;
      const __mmask16 valid = Full ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1);
      Split tex;
      if (keep) {
        const int32_t at = x - minX;
        tex.even = Column(_mm512_loadu_si512(evenUpper + at), _mm512_loadu_si512(evenLower + at), wLo, wHi, round);
        tex.odd = Column(_mm512_loadu_si512(oddUpper + at), _mm512_loadu_si512(oddLower + at), wLo, wHi, round);
        if constexpr (S != Stage::ConstAlpha) tex.odd = StageOdd(tex.odd);  // kept with the stage's alpha
      } else {
        const __m512 u = _mm512_add_ps(_mm512_add_ps(pu.a, _mm512_mul_ps(pu.dx, fx)), uy);
        __m512 v{};
        __m512 sv{}, fv{};
        bool onRows = true;
        int32_t rowA = 0, rowB = 0;
        __m512i relRow{};
        if constexpr (Upright) {
          rowA = _mm256_cvtsi256_si32(rows8.ra), rowB = _mm256_cvtsi256_si32(rows8.rb);
        } else {  // each lane's v: the loads below need the lanes' rows in the rowsPerStep from the lowest
          v = pv.At(fx, fy);
          sv = ClampCoord16(_mm512_sub_ps(_mm512_mul_ps(v, height), _mm512_set1_ps(0.5f)));
          fv = Floor16(sv);
          const __m512i j0 = _mm512_cvttps_epi32(fv), r0 = _mm512_permutexvar_epi32(lowestV, j0);
          const int32_t j00 = _mm_cvtsi128_si32(_mm512_castsi512_si128(r0));
          relRow = _mm512_sub_epi32(j0, r0);
          // Those rows and the one below them inside the texture, with no clamp or wrap seam.
          const int32_t ja0 = st.sampler.clampV ? j00 : Address(j00, heightI, false);
          onRows = ja0 >= 0 && ja0 + rowsPerStep < heightI && _mm512_test_epi32_mask(relRow, notRun) == 0 &&
                   _mm512_cmpgt_epi32_mask(relRow, lastRow) == 0;
          rowA = ja0 * pitchI, rowB = rowA + pitchI;
        }
        __m512 su = ClampCoord16(_mm512_sub_ps(_mm512_mul_ps(u, width), _mm512_set1_ps(0.5f)));
        __m512 fu = Floor16(su);
        __m512i i0 = _mm512_cvttps_epi32(fu);
        const __m512i c0 =
            Upright ? _mm512_broadcastd_epi32(_mm512_castsi512_si128(i0)) : _mm512_permutexvar_epi32(lowestU, i0);
        const int32_t i00 = _mm_cvtsi128_si32(_mm512_castsi512_si128(c0)), ia0 = AddressOf(i00);
        const __m512i rel = _mm512_sub_epi32(i0, c0);
        // As in the AVX2 loop: every lane's pair is the run's texels rel and rel + 1 (0 <= rel <= 15,
        // the run and the texel after it inside the texture row), from one pair of texel rows, or
        // (turned) from the runs of the rows it lies on.
        if (onRows && ia0 >= 0 && ia0 + 16 < widthI && _mm512_test_epi32_mask(rel, notRun) == 0) {
          __m512i fs = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(su, fu), _mm512_set1_ps(256.0f)));
          __m512i wsb = _mm512_or_si512(fs, _mm512_slli_epi32(fs, 16)), wsa = _mm512_sub_epi16(w256, wsb);
          if constexpr (!Upright) {
            __m512i ft = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(sv, fv), _mm512_set1_ps(256.0f)));
            __m512i wtb = _mm512_or_si512(ft, _mm512_slli_epi32(ft, 16)), wta = _mm512_sub_epi16(w256, wtb);
            wLo = _mm512_unpacklo_epi16(wta, wtb), wHi = _mm512_unpackhi_epi16(wta, wtb);
          }
          auto run = [&](const int* p) { return _mm512_permutexvar_epi32(rel, _mm512_loadu_si512(p)); };
          const int* a = sampler.texels + rowA + ia0;
          const int* b = sampler.texels + rowB + ia0;
          __m512i t00 = run(a), t10 = run(a + 1), t01 = run(b), t11 = run(b + 1);
          if constexpr (!Upright)  // lanes on row k + 1 or below take its texels, and the row below's
            for (int k = 0; k + 1 < rowsPerStep; ++k) {
              const __mmask16 on = _mm512_cmpgt_epi32_mask(relRow, _mm512_set1_epi32(k));
              const int* next = b + ptrdiff_t(k + 1) * pitchI;
              const __m512i next0 = run(next), next1 = run(next + 1);
              t00 = _mm512_mask_mov_epi32(t00, on, t01), t10 = _mm512_mask_mov_epi32(t10, on, t11);
              t01 = _mm512_mask_mov_epi32(t01, on, next0), t11 = _mm512_mask_mov_epi32(t11, on, next1);
            }
          __m512i even =
              Column(RowBlend(_mm512_and_si512(t00, m16), _mm512_and_si512(t10, m16), wsa, wsb),
                     RowBlend(_mm512_and_si512(t01, m16), _mm512_and_si512(t11, m16), wsa, wsb), wLo, wHi, round);
          __m512i odd =
              Column(RowBlend(_mm512_srli_epi16(t00, 8), _mm512_srli_epi16(t10, 8), wsa, wsb),
                     RowBlend(_mm512_srli_epi16(t01, 8), _mm512_srli_epi16(t11, 8), wsa, wsb), wLo, wHi, round);
          tex = {even, StageOdd(odd)};
        } else {  // the AVX2 sampler, eight lanes at a time
          __m256i lo, hi;
          if constexpr (Upright) {
            lo = avx2::SampleBilinear8(sampler, Low(u), rows8);
            hi = avx2::SampleBilinear8(sampler, High(u), rows8);
          } else {
            lo = avx2::SampleBilinear8(sampler, Low(u), avx2::RowsOf(sampler, Low(v)));
            hi = avx2::SampleBilinear8(sampler, High(u), avx2::RowsOf(sampler, High(v)));
          }
          tex = SplitOf(Halves(lo, hi));
          if constexpr (S == Stage::Product) tex.odd = _mm512_or_si512(tex.odd, noTexture.odd);
          if constexpr (S == Stage::ConstAlpha) tex.odd = StageOdd(tex.odd);
        }
      }

      Split c = tex;
      if constexpr (S == Stage::Product) {
        Split texOr = {_mm512_or_si512(tex.even, noTexture.even), tex.odd};
        if (constColour) {
          c = Mul255Split(texOr, colourEven, colourOdd);
        } else {
          __m512i diffuse =
              _mm512_or_si512(_mm512_or_si512(ToByte16(cb.At(fx, fy)), _mm512_slli_epi32(ToByte16(cg.At(fx, fy)), 8)),
                              _mm512_or_si512(_mm512_slli_epi32(ToByte16(cr.At(fx, fy)), 16),
                                              _mm512_slli_epi32(ToByte16(ca.At(fx, fy)), 24)));
          Split d = SplitOf(diffuse);
          c = Mul255Split(texOr, _mm512_or_si512(d.even, noDiffuse.even), _mm512_or_si512(d.odd, noDiffuse.odd));
        }
      }

      if constexpr (Narrow) {
        uint16_t* cp = reinterpret_cast<uint16_t*>(row) + x;
        // A full step replaces all sixteen pixels: an unblended one need not read them.
        __m512i stored = _mm512_setzero_si512();
        if (B != Mix::Off || !Full)
          stored = _mm512_cvtepu16_epi32(Full ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cp))
                                              : _mm256_maskz_loadu_epi16(valid, cp));
        Split out = c;
        if constexpr (B != Mix::Off) {
          avx2::Split lo = packing.WidenSplit(Low(stored)), hi = packing.WidenSplit(High(stored));
          out = BlendedSplit<B>(c, Split{Halves(lo.even, hi.even), Halves(lo.odd, hi.odd)});
        }
        __m512i codes = Halves(packing.NarrowSplit(avx2::Split{Low(out.even), Low(out.odd)}),
                               packing.NarrowSplit(avx2::Split{High(out.even), High(out.odd)}));
        if constexpr (Full)
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(cp), _mm512_cvtepi32_epi16(codes));
        else
          _mm256_mask_storeu_epi16(cp, valid, _mm512_cvtepi32_epi16(codes));
        return;
      }
      int* cp = reinterpret_cast<int*>(row) + x;
      __m512i out;
      if constexpr (B == Mix::Off) {
        out = Joined(c);
      } else {
        __m512i dst = Full ? _mm512_loadu_si512(cp) : _mm512_maskz_loadu_epi32(valid, cp);
        if constexpr (kScaled)
          out = _mm512_adds_epu8(Joined({_mm512_mulhrs_epi16(c.even, scaleEven), _mm512_mulhrs_epi16(c.odd, scaleOdd)}),
                                 dst);
        else
          out = Blended<B>(c, _mm512_or_si512(dst, dstOr), S == Stage::ConstAlpha ? oneAlphaBoth : AlphaOf(c));
      }
      if constexpr (Full)
        _mm512_storeu_si512(cp, out);
      else
        _mm512_mask_storeu_epi32(cp, valid, out);
    };
    // fx stepped: whole numbers far below 2^24, so every sum is exact.
    __m512 fx = _mm512_add_ps(_mm512_set1_ps(float(xa - s.refX)), lane);
    int32_t x = xa;
    for (; x + 15 <= xb; x += 16, fx = _mm512_add_ps(fx, sixteen)) step(std::true_type{}, x, fx, 16);
    if (x <= xb) step(std::false_type{}, x, fx, xb - x + 1);
  }
}

// Upright (v the same along each row, so the texel rows and their weights are too) or turned.
template <Mix B, Stage S, bool Narrow>
void PictureOf(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  if (s.v.dx == 0.0f)
    PictureRows<B, S, Narrow, true>(st, s, first, last);
  else
    PictureRows<B, S, Narrow, false>(st, s, first, last);
}

}  // namespace

template <Mix B, bool Narrow>
bool DrawPicture(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  const bool wide = st.target.format == Format::A8R8G8B8 || st.target.format == Format::X8R8G8B8;
  if (wide == Narrow) return false;
  switch (PictureStageOf(st, s, !Narrow)) {
    case PictureStage::None:
      return false;
    case PictureStage::Texture:
      PictureOf<B, Stage::Texture, Narrow>(st, s, first, last);
      return true;
    case PictureStage::Product:
      PictureOf<B, Stage::Product, Narrow>(st, s, first, last);
      return true;
    case PictureStage::ConstAlpha:  // 32-bit targets only
      if constexpr (!Narrow) PictureOf<B, Stage::ConstAlpha, Narrow>(st, s, first, last);
      return !Narrow;
  }
  return false;
}

template bool DrawPicture<Mix::Off, false>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Off, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Lerp, false>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Lerp, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Add, false>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::Add, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::AddSrcAlpha, false>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::AddSrcAlpha, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::AddSrcColor, false>(const DrawState&, const TriangleSetup&, int32_t, int32_t);
template bool DrawPicture<Mix::AddSrcColor, true>(const DrawState&, const TriangleSetup&, int32_t, int32_t);

}  // namespace vt::raster::avx512

#include "device/raster/EndTarget.h"

#endif
