// The AVX2 picture loop (see Avx2Pictures.h), a template over blend, stage, target width and
// orientation. Its instantiations are long, so each target width is compiled in a file of its
// own (Avx2Pictures32.cpp, Avx2Pictures16.cpp).
#pragma once

#include "device/raster/Avx2Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "device/raster/ConstantScale.h"
#include "device/raster/KeptTexelRows.h"
#include "device/raster/PictureStage.h"
#include "device/raster/SpanStepper.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include "device/raster/BeginAvx2Target.h"

namespace vt::raster::avx2 {

// Internal to each width's file, as the loop's parts were when one file held them all: GCC inlines and
// specialises functions of internal linkage more freely (at 16 bits, 6 % more instructions else).
namespace {

// The stage 0 the loop is compiled for (see PictureStage.h).
using Stage = PictureStage;

// The loops' own filters: blends along the row carry a bias of 64, and the blend down the column
// (BiasedColumn, or KeptColumn) adds no rounding: the weights down the column sum to 256, so the
// bias adds the 16384 that ColumnBlend adds to round.
constexpr int16_t kBias = 64;
// RowBlend plus the bias: the sum halved and 64 added is the rounding average of the sum and 127
// (the sum is below 65536, as 16-bit lanes take it). k127: 127 in every 16-bit lane.
inline __m256i BiasedRowBlend(__m256i a, __m256i b, __m256i wa, __m256i wb, __m256i k127) {
  return _mm256_avg_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb)), k127);
}
// The blend down the column of two biased blends h0 (upper) and h1 (lower), (h0 wta + h1 wtb) >> 15, in one high
// multiply. The sum is 256 h0 + (h1 - h0) wtb; a multiple of 256 plus less than 256, floored over 32768, is that
// multiple's 256th floored over 128, so the blend is (h0 + floor((h1 - h0) wtb / 256)) >> 7, the floor a signed high
// multiply by wtb << 8 gives (the blends are at most 32640 and the bias, so their difference fits 16 bits). From wtb
// 128 the factor wraps to (wtb - 256) << 8 and gives floor((h0 - h1) wta / 256): the same sum taken from h1. So
// factor: wtb << 8 in 16 bits, and top: h0 below 128, h1 from 128 (a kept pair loads it from its own row, the loop
// choosing which once per row).
inline __m256i KeptColumn(__m256i h0, __m256i h1, __m256i top, __m256i factor) {
  return _mm256_srli_epi16(_mm256_add_epi16(top, _mm256_mulhi_epi16(_mm256_sub_epi16(h1, h0), factor)), 7);
}
// The same picking each lane's top: lowerTop is all ones in the 16-bit lanes whose wtb is 128 or more.
inline __m256i BiasedColumn(__m256i h0, __m256i h1, __m256i factor, __m256i lowerTop) {
  return KeptColumn(h0, h1, _mm256_blendv_epi8(h0, h1, lowerTop), factor);
}

// b's lanes where `on` (all ones or zero per 32-bit lane), a's elsewhere.
inline __m256i Select(__m256i a, __m256i b, __m256i on) {
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _mm256_castsi256_ps(on)));
}

// Mul255Lanes with its constants (128 and 257 in every 16-bit lane) from the caller, which keeps
// them opaque: short of registers, the loop reloads them rather than building them again.
struct Mul255Consts {
  __m256i bias, factor;
};
inline __m256i Mul255By(__m256i a, __m256i b, const Mul255Consts& k) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), k.bias), k.factor);
}
inline Split Mul255By(Split a, __m256i even, __m256i odd, const Mul255Consts& k) {
  return {Mul255By(a.even, even, k), Mul255By(a.odd, odd, k)};
}

// a: c's alpha in both halves (AlphaOf(c), or the draw's one alpha).
template <Mix B>
[[gnu::always_inline]] inline __m256i Blended(Split c, __m256i d, __m256i a, const Mul255Consts& k) {
  if constexpr (B == Mix::Off) {
    return Joined(c);
  } else if constexpr (B == Mix::Add) {
    return _mm256_adds_epu8(Joined(c), d);
  } else if constexpr (B == Mix::AddSrcAlpha) {
    return _mm256_adds_epu8(Joined(Mul255By(c, a, a, k)), d);
  } else if constexpr (B == Mix::AddSrcColor) {
    return _mm256_adds_epu8(Joined(Mul255By(c, c.even, c.odd, k)), d);
  } else {  // Lerp
    __m256i inv = _mm256_xor_si256(a, _mm256_set1_epi16(255));
    return _mm256_adds_epu8(Joined(Mul255By(c, a, a, k)), Joined(Mul255By(SplitOf(d), inv, inv, k)));
  }
}

// How a picture loop finds a row's part along the texel rows: for each step, once per call for
// each pixel, or from the kept blends.
enum class Along { Each, Once, Kept };

// The widest triangle whose rows' blends along the texel rows are kept (the widest target).
constexpr int32_t kMaxKept = 4096;
// The most texel rows a turned step's lanes are fetched from as runs of eight.
constexpr int kMaxRowsPerStep = 4;
// How a turned picture's row loop is compiled: how many texel rows a step's lanes may lie on
// (kRows), and whether the draw is known to stay inside the coordinate limits and no wider
// than kMaxKept (inside: no clamp is needed, and u's and v's terms along the row are found once
// per call for every pixel).
template <int kRowsOf, bool kInside>
struct TurnedLoop {
  static constexpr int kRows = kRowsOf;
  static constexpr bool inside = kInside;
};

template <Mix B, Stage S, bool Narrow, bool Upright>
void PictureRows(const DrawState& st, const TriangleSetup& s, int32_t first, int32_t last) {
  const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i laneI = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i m16 = Opaque(_mm256_set1_epi32(0x00FF00FF));
  const __m256i notRun = Opaque(_mm256_set1_epi32(~7));
  const SamplerConsts sampler(st.sampler);
  const int32_t minX = s.minX;
  const Plane8 pu(s.u), pv(s.v), cb(s.channel[0]), cg(s.channel[1]), cr(s.channel[2]), ca(s.channel[3]);
  // Formats without alpha read alpha 255, and a filtered 255 stays 255: forced after the filter.
  const __m256i alphaOr = st.sampler.orMask ? _mm256_set1_epi32(0x00FF0000) : _mm256_setzero_si256();
  const bool constColour = s.constColour;
  const __m256i colour = _mm256_set1_epi32(int32_t(s.colour));
  // Lanes whose operands lack the texture or the diffuse colour take 255 (One) in its place.
  const Split noTexture = SplitOf(_mm256_set1_epi32(int32_t(OneWhere(st, Operand::Texture))));
  const Split noDiffuse = SplitOf(_mm256_set1_epi32(int32_t(OneWhere(st, Operand::Diffuse))));
  const __m256i colourEven = _mm256_or_si256(_mm256_and_si256(colour, m16), noDiffuse.even);
  const __m256i colourOdd = _mm256_or_si256(_mm256_srli_epi16(colour, 8), noDiffuse.odd);
  const Packing16 packing(Narrow ? st.target.format : Format::R5G6B5);
  const __m256i dstOr = _mm256_set1_epi32(st.target.format == Format::X8R8G8B8 ? int32_t(0xFF000000u) : 0);
  const __m256i w256 = Opaque(_mm256_set1_epi16(256)), k127 = Opaque(_mm256_set1_epi16(2 * kBias - 1));
  const Mul255Consts mul255{Opaque(_mm256_set1_epi16(128)), Opaque(_mm256_set1_epi16(257))};
  const Blend565Consts consts565;
  // Filtered odd halves take alpha 255 from formats without it, and 255 where the operands lack the texture.
  const __m256i oddOr = _mm256_or_si256(alphaOr, noTexture.odd);
  // The draw's one alpha (ConstAlpha), in the high halves of the odd lanes and in both halves.
  const int32_t oneAlpha = int32_t((s.colour | OneWhere(st, Operand::Diffuse)) >> 24);
  // SRCALPHA/ONE with the draw's one alpha: every channel times that alpha is one rounding high
  // multiply by its factor (ConstantScale.h). On targets without alpha the odd halves carry 255
  // for the alpha, scaled by the factor of 255 to 255: the sum is 255 whatever the destination
  // holds, as when the destination's alpha is read as 255.
  constexpr bool kScaled = B == Mix::AddSrcAlpha && S == Stage::ConstAlpha;
  const bool noTargetAlpha = st.target.format == Format::X8R8G8B8;
  const int32_t laneAlpha = kScaled && noTargetAlpha ? 255 : oneAlpha;
  const __m256i oneAlphaOdd = _mm256_set1_epi32(laneAlpha << 16), oneAlphaBoth = _mm256_set1_epi16(int16_t(oneAlpha));
  const __m256i scaleEven = _mm256_set1_epi16(kConstantScale[size_t(oneAlpha)]);
  const __m256i scaleOdd = Halves(kConstantScale[size_t(oneAlpha)], kConstantScale[size_t(laneAlpha)]);
  // The same alpha as kept blends along the row carry it (a blend of two equal values, halved,
  // and the kept bias).
  const __m256i keptAlphaOdd = _mm256_set1_epi32((laneAlpha << 23) + (kBias << 16));
  // A filtered odd half as the stage takes it on.
  auto StageOdd = [&](__m256i odd) {
    if constexpr (S == Stage::ConstAlpha) return _mm256_blend_epi16(odd, oneAlphaOdd, 0xAA);
    return _mm256_or_si256(odd, S == Stage::Product ? oddOr : alphaOr);
  };
  // A stage's alpha in both halves, for the blend: the draw's one alpha or the colour's own.
  auto SourceAlpha = [&](Split c) __attribute__((always_inline)) {
    return S == Stage::ConstAlpha ? oneAlphaBoth : AlphaOf(c);
  };
  // The filter of each lane's texel pairs (t00, t10 on the upper row, t01, t11 on the lower),
  // with the weights along the rows (wsa, wsb) and down the column (as BiasedColumn takes them).
  auto Filtered = [&](__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wsa, __m256i wsb, __m256i factor,
                      __m256i lowerTop) __attribute__((always_inline)) {
    __m256i even = BiasedColumn(BiasedRowBlend(_mm256_and_si256(t00, m16), _mm256_and_si256(t10, m16), wsa, wsb, k127),
                                BiasedRowBlend(_mm256_and_si256(t01, m16), _mm256_and_si256(t11, m16), wsa, wsb, k127),
                                factor, lowerTop);
    __m256i odd = BiasedColumn(BiasedRowBlend(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), wsa, wsb, k127),
                               BiasedRowBlend(_mm256_srli_epi16(t01, 8), _mm256_srli_epi16(t11, 8), wsa, wsb, k127),
                               factor, lowerTop);
    return Split{even, StageOdd(odd)};
  };
  const __m256 eight = _mm256_set1_ps(8.0f), sixteen = _mm256_set1_ps(16.0f);
  const bool six = st.target.format == Format::R5G6B5;
  // How the sampler addresses a texel column.
  const int32_t widthI = st.sampler.width, widthMask = widthI - 1;
  const bool clampU = sampler.u.clamp, moduloU = sampler.u.modulo;
  // Turned: a texel column's and row's addressed index with one mask (all ones when clamped: a
  // run is then taken only where no lane is clamped) unless modulo, and the lane whose column
  // and row are a step's lowest (u and v are each monotonic along the row).
  const int32_t heightI = st.sampler.height, pitchI = st.sampler.pitch;
  const int32_t columnMask = clampU ? -1 : widthMask, rowMask = sampler.v.clamp ? -1 : heightI - 1;
  const bool moduloV = sampler.v.modulo;
  auto TurnedColumn = [&](int32_t i) { return moduloU ? Address(i, widthI, false) : i & columnMask; };
  auto TurnedRow = [&](int32_t j) { return moduloV ? Address(j, heightI, false) : j & rowMask; };
  const __m256i lowestU = _mm256_set1_epi32(s.u.dx >= 0.0f ? 0 : 7),
                lowestV = _mm256_set1_epi32(s.v.dx >= 0.0f ? 0 : 7);
  // Where a run of eight texels and the one after it may start in a texel row.
  const uint32_t runsBelow = uint32_t(std::max(widthI - 8, 0));
  // How many texel rows a turned step's lanes may lie on: a step spans 7 |dv/dx| texel rows,
  // so its lanes' rows (each rounded down) are at most that plus one apart. A step on more is
  // fetched lane by lane; a picture turned so little that few steps cross a row takes one.
  const float rowsSpanned = 7.0f * std::fabs(s.v.dx * st.sampler.heightF);
  const int rowsPerStep = rowsSpanned < 0.125f ? 1 : std::min(int(rowsSpanned) + 2, kMaxRowsPerStep);
  // Where the rows and the one below them may start, for the loops that take rowsPerStep.
  const uint32_t rowsBelow = uint32_t(std::max(heightI - rowsPerStep, 0));
  const __m256i lastRow = Opaque(_mm256_set1_epi32(rowsPerStep - 1));
  // u and v are monotonic in x and in y, so the texel coordinates of every lane of the draw lie
  // between those at the corners of its box (lanes up to seven past maxX): at most half the
  // limit there (finite), the clamps change nothing. (Inside also leaves out the modulo wraps,
  // so that its loops address the lowest texel column and row with a mask alone.)
  const bool inside = [&] {
    if (Upright || moduloU || moduloV || s.maxX - s.minX >= kMaxKept) return false;
    for (int32_t x : {s.minX, s.maxX + 7})
      for (int32_t y : {s.minY, s.maxY}) {
        const float fx = float(x - s.refX), fy = float(y - s.refY);
        const float su = s.u.At(fx, fy) * st.sampler.widthF - 0.5f, sv = s.v.At(fx, fy) * st.sampler.heightF - 0.5f;
        if (!(std::fabs(su) < 0.5f * kCoordLimit && std::fabs(sv) < 0.5f * kCoordLimit)) return false;
      }
    return true;
  }();
  // Inside: u's and v's terms along the row (a + dx x) of each pixel from minX.
  constexpr int32_t kAlong = Upright ? 8 : kMaxKept + 8;
  float alongU[kAlong], alongV[kAlong];
  // Found for the steps a band's rows reach (their last up to seven past the row), once each.
  KeptSteps along;
  auto FindAlong = [&](int32_t a, int32_t b) {
    float *const us = alongU, *const vs = alongV;
    const __m256 au = pu.a, du = pu.dx, av = pv.a, dv = pv.dx, step = _mm256_set1_ps(8.0f);
    // Whole numbers far below 2^24, so every sum is exact.
    __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(s.minX + 8 * a - s.refX)), lane);
    for (int32_t g = a; g <= b; ++g, fx = _mm256_add_ps(fx, step)) {
      _mm256_storeu_ps(us + 8 * g, _mm256_add_ps(au, _mm256_mul_ps(du, fx)));
      _mm256_storeu_ps(vs + 8 * g, _mm256_add_ps(av, _mm256_mul_ps(dv, fx)));
    }
  };
  const __m256 half = _mm256_set1_ps(0.5f), w256f = _mm256_set1_ps(256.0f);
  // A weight (0..255, the low byte of each 32-bit lane) into both 16-bit halves, one shuffle.
  const __m256i inBothHalves = _mm256_setr_epi8(0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1, 0, -1, 0, -1,
                                                4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1);
  // Upright, not turned (u the same down each column) and magnified downwards: a pixel blends
  // the same texels along the texel rows with the same weights as the pixel above it, and rows
  // in a row share their pair of texel rows. So each pair's blends along the rows (the 15-bit
  // halves before the blend down the column, plus kBias) are found once, kept per pixel, and
  // the rows below only blend the kept pair down the column.
  const bool keep =
      Upright && s.u.dy == 0.0f && std::fabs(s.v.dy * st.sampler.heightF) <= 0.75f && s.maxX - s.minX < kMaxKept;
  // Moving down one texel row, the lower row of the old pair is the upper row of the new one:
  // its blends are kept, and only the new lower row is blended along.
  constexpr int32_t kKept = Upright ? kMaxKept + 16 : 8;
  int keptEven[2][kKept], keptOdd[2][kKept];
  KeptTexelRows kept;
  // On R5G6B5 targets with the draw's one alpha, the kept blends are one channel to a row of
  // 16-bit values (blue, then red at kKept, in keptEven; green in keptOdd): sixteen pixels load
  // each channel in order, as the blend takes it, and the alpha the format drops is not kept.
  constexpr bool kPlanar = Narrow && Upright && S == Stage::ConstAlpha && B != Mix::Off;
  const bool planar = kPlanar && st.target.format == Format::R5G6B5;
  // What the kept blends need of each step of eight pixels from minX along the row, the same for
  // every texel row (u is the same down each column), so found once per step: the weights along
  // the row, lane 0's addressed texel column (-1 where the step is off one run: a seam or a wide
  // step) and each lane's place in that run (off the run, its own texel column).
  constexpr int32_t kColumns = Upright ? kMaxKept / 8 + 1 : 1;
  __m256i columnWsb[kColumns], columnRel[kColumns];
  int32_t columnIa0[kColumns];
  KeptSteps columns;
  // The texel columns (i0) and weights along the row (wsb) of the steps of eight pixels a..b
  // from minX, where u's last term, dy times y, is 0: each step's through at(g, i0, wsb). With
  // copies in registers: this is called, not inlined, and at's stores could alias what it reaches
  // by reference, which the loop would otherwise load again at every step.
  auto ColumnsOf = [&](int32_t a, int32_t b, auto at) __attribute__((always_inline)) {
    const __m256 du = pu.dx, u0 = pu.a, width = sampler.width, halfF = _mm256_set1_ps(0.5f),
                 scale = _mm256_set1_ps(256.0f), step = _mm256_set1_ps(8.0f);
    // Whole numbers far below 2^24, so every sum is exact.
    __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(minX + 8 * a - s.refX)), lane);
    for (int32_t g = a; g <= b; ++g, fx = _mm256_add_ps(fx, step)) {
      const __m256 u = _mm256_add_ps(u0, _mm256_mul_ps(du, fx));
      const __m256 su = ClampCoord8(_mm256_sub_ps(_mm256_mul_ps(u, width), halfF));
      const __m256 fu = _mm256_floor_ps(su);
      const __m256i i0 = _mm256_cvttps_epi32(fu);
      const __m256i fs = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(su, fu), scale));
      at(g, i0, _mm256_or_si256(fs, _mm256_slli_epi32(fs, 16)));
    }
  };
  auto FindColumns = [&](int32_t a, int32_t b) {
    __m256i *const wsbs = columnWsb, *const rels = columnRel;
    int32_t* const ia0s = columnIa0;
    const bool clamp = clampU, modulo = moduloU;
    const int32_t width = widthI, mask = widthMask;
    const __m256i outside = notRun;
    ColumnsOf(
        a, b, [&](int32_t g, __m256i i0, __m256i wsb) __attribute__((always_inline)) {
          // Lane 0's texel column, as the sampler addresses it.
          const int32_t i00 = _mm256_cvtsi256_si32(i0);
          const int32_t ia0 = clamp ? i00 : modulo ? Address(i00, width, false) : i00 & mask;
          const __m256i rel = _mm256_sub_epi32(i0, _mm256_broadcastd_epi32(_mm256_castsi256_si128(i0)));
          const bool inRun = ia0 >= 0 && ia0 + 8 < width && _mm256_testz_si256(rel, outside);
          _mm256_store_si256(wsbs + g, wsb);
          _mm256_store_si256(rels + g, inRun ? rel : i0);
          ia0s[g] = inRun ? ia0 : -1;
        });
  };
  // Upright and not turned but not kept (shrunk downwards): u is still the same down each column,
  // so each pixel's texel column and weights along the row are found once, kept per pixel from
  // minX (the rows' spans start at different x, so not per step), and every row's steps load
  // them. The kept blends' buffers are free to hold them.
  const bool alongOnce = Upright && !keep && s.u.dy == 0.0f && s.maxX - s.minX < kMaxKept;
  int* const pixelI0 = keptEven[0];
  int* const pixelWsb = keptEven[1];
  auto FindPixels = [&](int32_t a, int32_t b) {
    int *const i0s = pixelI0, *const wsbs = pixelWsb;
    ColumnsOf(
        a, b, [&](int32_t g, __m256i i0, __m256i wsb) __attribute__((always_inline)) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(i0s + 8 * g), i0);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(wsbs + 8 * g), wsb);
        });
  };

  const int32_t yStart = s.minY > first ? s.minY : first, yEnd = s.maxY < last ? s.maxY : last;
  SpanStepper spans(s, yStart);
  for (int32_t y = yStart; y <= yEnd; ++y, spans.Next()) {
    int32_t xa, xb;
    if (!spans.Span(xa, xb)) continue;
    const __m256 fy = _mm256_set1_ps(float(y - s.refY));
    BilinearRows rows{};
    // The row's weight down the column as KeptColumn and BiasedColumn take it.
    __m256i keptFactor{}, rowLowerTop{};
    bool topLower = false;
    if constexpr (Upright) {
      rows = RowsOf(sampler, pv.At(_mm256_set1_ps(float(xa - s.refX)), fy));
      const int wtb = _mm256_cvtsi256_si32(rows.wtb) & 0xFFFF;
      keptFactor = _mm256_set1_epi16(int16_t(wtb << 8)), topLower = wtb >= 128;
      rowLowerTop = _mm256_set1_epi16(int16_t(topLower ? -1 : 0));
    }
    const __m256 uy = _mm256_mul_ps(pu.dy, fy);  // the last term of u, the same for the whole row
    const __m256 vy = _mm256_mul_ps(pv.dy, fy);
    if (keep) {
      const int rowA = _mm256_cvtsi256_si32(rows.ra), rowB = _mm256_cvtsi256_si32(rows.rb);
      // Pixels x0..x1 of the upper and lower rows' kept blends, in the steps of eight from minX
      // (a step may start up to seven before x0 and end up to seven past x1: the blends there are
      // the same pixels' own, so rewriting kept ones changes nothing).
      auto keepPixels = [&](int32_t x0, int32_t x1, bool upperRow, bool lowerRow) {
        const int32_t g0 = (x0 - minX) >> 3, g1 = (x1 - minX) >> 3;
        columns.CoverRuns(g0, g1, FindColumns);
        // Copies in registers: this is called, not inlined, and its stores could alias what it
        // reaches by reference, which the loop would otherwise load again at every step.
        const __m256i *const wsbs = columnWsb, *const rels = columnRel;
        const int32_t* const ia0s = columnIa0;
        const int* const texels = sampler.texels;
        const __m256i mask = m16, w = w256, alpha = keptAlphaOdd, bias = k127;
        // The 16-bit halves of eight pixels' lanes, low halves first, then high, each pair in order.
        const __m256i halves = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9,
                                                12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
        // One texel row's blends along the row, each lane exactly as the sampler and the run below form it.
        auto blendRow = [&](int texelRow, int* even, int* odd, auto split) __attribute__((always_inline)) {
          const int* const texelRowAt = texels + texelRow;
          auto blendStep = [&](int32_t g) __attribute__((always_inline)) {
            const __m256i wsb = _mm256_load_si256(wsbs + g), wsa = _mm256_sub_epi16(w, wsb);
            const __m256i relOrI0 = _mm256_load_si256(rels + g);
            const int32_t ia0 = ia0s[g];
            __m256i t0, t1;
            if (ia0 >= 0) {
              auto run = [&](const int* p) {
                return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), relOrI0);
              };
              t0 = run(texelRowAt + ia0), t1 = run(texelRowAt + ia0 + 1);
            } else {  // a seam or a wide step: each lane's own addresses
              t0 = _mm256_i32gather_epi32(texelRowAt, sampler.u.Address(relOrI0), 4);
              t1 = _mm256_i32gather_epi32(texelRowAt,
                                          sampler.u.Address(_mm256_add_epi32(relOrI0, _mm256_set1_epi32(1))), 4);
            }
            auto put = [&](int* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8 * g), v); };
            const __m256i evenBlend =
                BiasedRowBlend(_mm256_and_si256(t0, mask), _mm256_and_si256(t1, mask), wsa, wsb, bias);
            __m256i oddBlend = BiasedRowBlend(_mm256_srli_epi16(t0, 8), _mm256_srli_epi16(t1, 8), wsa, wsb, bias);
            if constexpr (decltype(split)::value) {  // blue and red, green: each its own row
              auto part = [&](int* p, int32_t at, __m128i v) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<int16_t*>(p) + at + 8 * g), v);
              };
              const __m256i br = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(evenBlend, halves), 0xD8);
              part(even, 0, _mm256_castsi256_si128(br)), part(even, kKept, _mm256_extracti128_si256(br, 1));
              part(odd, 0,
                   _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(oddBlend, halves), 0x08)));
              return;
            }
            // The stage's alpha goes in once here rather than on every row below.
            if constexpr (S == Stage::ConstAlpha) oddBlend = _mm256_blend_epi16(oddBlend, alpha, 0xAA);
            put(even, evenBlend);
            put(odd, oddBlend);
          };
          // Two steps a turn, for the loop's own count and bound.
          int32_t g = g0;
          for (; g < g1; g += 2) blendStep(g), blendStep(g + 1);
          if (g == g1) blendStep(g);
        };
        const int upper = kept.upper;
        auto blendRows = [&](auto split) __attribute__((always_inline)) {
          if (upperRow) blendRow(rowA, keptEven[upper], keptOdd[upper], split);
          if (lowerRow) blendRow(rowB, keptEven[upper ^ 1], keptOdd[upper ^ 1], split);
        };
        if (kPlanar && planar)
          blendRows(std::bool_constant<kPlanar>{});
        else
          blendRows(std::false_type{});
      };
      kept.Cover(rowA, rowB, xa, xb, keepPixels);
    } else if (alongOnce) {  // every step's eight pixels, the last one's up to seven past xb too
      columns.CoverRuns((xa - s.minX) >> 3, (xb + 7 - s.minX) >> 3, FindPixels);
    } else if (!Upright && inside) {
      along.CoverRuns((xa - s.minX) >> 3, (xb + 7 - s.minX) >> 3, FindAlong);
    }
    uint8_t* row = st.target.colour + size_t(y) * size_t(st.target.pitch);
    const int *evenUpper = keptEven[kept.upper], *evenLower = keptEven[kept.upper ^ 1];
    const int *oddUpper = keptOdd[kept.upper], *oddLower = keptOdd[kept.upper ^ 1];
    const int *evenTop = topLower ? evenLower : evenUpper, *oddTop = topLower ? oddLower : oddUpper;
    // Copies for the upright steps that find their texels themselves (once or each), declared after
    // what is called rather than inlined: they stay in registers, not loaded again at every step.
    const int *const i0Row = pixelI0, *const wsbRow = pixelWsb;
    const int32_t minXRow = minX;
    const int* const upperTexels = sampler.texels + (Upright ? _mm256_cvtsi256_si32(rows.ra) : 0);
    const int* const lowerTexels = sampler.texels + (Upright ? _mm256_cvtsi256_si32(rows.rb) : 0);
    const uint32_t runsBefore = uint32_t(std::max(sampler.widthI - 8, 0));  // where a run and the texel after it fit
    const bool clampRow = clampU, moduloRow = moduloU;
    const int32_t widthRow = widthI, maskRow = widthMask;
    // Turned: the texture's filtered colours of eight pixels from x, whose lanes may lie on
    // different texel rows. loop: a TurnedLoop, kRows counting each lane's upper texel row
    // before addressing.
    auto turnedAt = [&](int32_t x, __m256 fx, auto loop) __attribute__((always_inline)) {
      constexpr int kRows = decltype(loop)::kRows;
      constexpr bool kInside = decltype(loop)::inside;
      auto clamped = [&](__m256 c) { return kInside ? c : ClampCoord8(c); };
      __m256 u, v;
      if constexpr (kInside) {
        u = _mm256_add_ps(_mm256_loadu_ps(alongU + (x - minX)), uy);
        v = _mm256_add_ps(_mm256_loadu_ps(alongV + (x - minX)), vy);
      } else {
        u = _mm256_add_ps(_mm256_add_ps(pu.a, _mm256_mul_ps(pu.dx, fx)), uy);
        v = _mm256_add_ps(_mm256_add_ps(pv.a, _mm256_mul_ps(pv.dx, fx)), vy);
      }
      const __m256 sv = clamped(_mm256_sub_ps(_mm256_mul_ps(v, sampler.height), half));
      const __m256 fv = _mm256_floor_ps(sv);
      const __m256i j0 = _mm256_cvttps_epi32(fv);
      const __m256i ft = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(sv, fv), w256f));
      const __m256i wtb = _mm256_shuffle_epi8(ft, inBothHalves), wta = _mm256_sub_epi16(w256, wtb);
      const __m256 su = clamped(_mm256_sub_ps(_mm256_mul_ps(u, sampler.width), half));
      const __m256 fu = _mm256_floor_ps(su);
      const __m256i i0 = _mm256_cvttps_epi32(fu);
      const __m256i fs = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(su, fu), w256f));
      const __m256i wsb = _mm256_shuffle_epi8(fs, inBothHalves), wsa = _mm256_sub_epi16(w256, wsb);
      auto filtered = [&](__m256i t00, __m256i t10, __m256i t01, __m256i t11) {
        return Filtered(t00, t10, t01, t11, wsa, wsb, _mm256_slli_epi16(wtb, 8), _mm256_cmpgt_epi16(wtb, k127));
      };
      // u and v are each monotonic along the row, so the step's lowest texel column and row are
      // lane 0's or lane 7's. When every lane's column lies in the eight from the lowest (the
      // addressed run of eight and the texel after it inside the texture row, as upright) and
      // its row in the kRows from the lowest (those rows and the one below them inside the
      // texture), each lane's four texels are in the runs of those rows and the row below:
      // each row's run is permuted to the lanes' columns, and each lane takes its own rows'.
      const __m256i c0 = _mm256_permutevar8x32_epi32(i0, lowestU), r0 = _mm256_permutevar8x32_epi32(j0, lowestV);
      const __m256i rel = _mm256_sub_epi32(i0, c0), relRow = _mm256_sub_epi32(j0, r0);
      const int32_t i00 = _mm256_cvtsi256_si32(c0), j00 = _mm256_cvtsi256_si32(r0);
      const int32_t ia0 = kInside ? i00 & columnMask : TurnedColumn(i00),
                    ja0 = kInside ? j00 & rowMask : TurnedRow(j00);
      const __m256i outside = _mm256_or_si256(
          _mm256_or_si256(rel, relRow), _mm256_cmpgt_epi32(relRow, kInside ? lastRow : _mm256_set1_epi32(kRows - 1)));
      const uint32_t below = kInside ? rowsBelow : uint32_t(std::max(heightI - kRows, 0));
      if (uint32_t(ia0) < runsBelow && uint32_t(ja0) < below && _mm256_testz_si256(outside, notRun)) {
        const int* run = sampler.texels + ptrdiff_t(ja0) * pitchI + ia0;
        auto at = [&](int k, int skip) {
          return _mm256_permutevar8x32_epi32(
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + ptrdiff_t(k) * pitchI + skip)), rel);
        };
        __m256i t00 = at(0, 0), t10 = at(0, 1), below0 = at(1, 0), below1 = at(1, 1), t01 = below0, t11 = below1;
        // Lanes on row k + 1 or below take its texels, and the row below's.
        for (int k = 0; k + 1 < kRows; ++k) {
          const __m256i on = _mm256_cmpgt_epi32(relRow, _mm256_set1_epi32(k));
          const __m256i next0 = at(k + 2, 0), next1 = at(k + 2, 1);
          t00 = Select(t00, below0, on), t10 = Select(t10, below1, on);
          t01 = Select(t01, next0, on), t11 = Select(t11, next1, on);
          below0 = next0, below1 = next1;
        }
        return filtered(t00, t10, t01, t11);
      }
      // Off the runs: each lane's own texel rows, as the sampler finds them.
      BilinearRows own;
      own.ra = sampler.RowStart(sampler.v.Address(j0));
      own.rb = sampler.RowStart(sampler.v.Address(_mm256_add_epi32(j0, _mm256_set1_epi32(1))));
      own.wta = wta, own.wtb = wtb;
      // With no lane's pair on a seam, each pair is two neighbours in memory, fetched as the
      // sampler does (its own checks for a run would fail as the one above did).
      const __m256i ia = sampler.u.Address(i0), ib = sampler.u.Address(_mm256_add_epi32(i0, _mm256_set1_epi32(1)));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(ib, _mm256_add_epi32(ia, _mm256_set1_epi32(1)))) == -1) {
        __m256i t00, t10, t01, t11;
        sampler.FetchPairs(_mm256_add_epi32(own.ra, ia), t00, t10);
        sampler.FetchPairs(_mm256_add_epi32(own.rb, ia), t01, t11);
        return filtered(t00, t10, t01, t11);
      }
      Split tex = SplitOf(SampleBilinear8(sampler, u, own));
      if constexpr (S == Stage::Product) tex.odd = _mm256_or_si256(tex.odd, noTexture.odd);
      if constexpr (S == Stage::ConstAlpha) tex.odd = StageOdd(tex.odd);
      return tex;
    };
    // The colours of eight pixels from x (fx: x - refX + lane).
    // along: how the row's part along the texel rows is found (keep, alongOnce or neither), known
    // when compiled.
    auto colourAt = [&](int32_t x, __m256 fx, auto along, auto turned) __attribute__((always_inline)) {
      constexpr bool kOnce = decltype(along)::value == Along::Once;
      Split tex;
      if constexpr (!Upright) {
        tex = turnedAt(x, fx, turned);
      } else if constexpr (decltype(along)::value == Along::Kept) {
        auto load = [&](const int* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
        const int32_t at = x - minX;
        tex.even = KeptColumn(load(evenUpper + at), load(evenLower + at), load(evenTop + at), keptFactor);
        tex.odd = KeptColumn(load(oddUpper + at), load(oddLower + at), load(oddTop + at), keptFactor);
        if constexpr (S != Stage::ConstAlpha) tex.odd = StageOdd(tex.odd);  // kept with the stage's alpha
      } else {
        // Found once, only the steps off a run need u: fx found again there (the same whole
        // numbers) is not stepped along the row by every step.
        auto uAt = [&] {
          const __m256 f = kOnce ? _mm256_add_ps(_mm256_set1_ps(float(x - s.refX)), lane) : fx;
          return _mm256_add_ps(_mm256_add_ps(pu.a, _mm256_mul_ps(pu.dx, f)), uy);
        };
        auto loadAt = [&](const int* p) {
          return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + (x - minXRow)));
        };

        __m256 su{}, fu{};
        __m256i i0;
        if constexpr (kOnce) {
          i0 = loadAt(i0Row);
        } else {
          su = ClampCoord8(_mm256_sub_ps(_mm256_mul_ps(uAt(), sampler.width), _mm256_set1_ps(0.5f)));
          fu = _mm256_floor_ps(su);
          i0 = _mm256_cvttps_epi32(fu);
        }
        const int32_t i00 = _mm256_cvtsi256_si32(i0);
        const int32_t ia0 = clampRow ? i00 : moduloRow ? Address(i00, widthRow, false) : i00 & maskRow;
        __m256i rel = _mm256_sub_epi32(i0, _mm256_broadcastd_epi32(_mm256_castsi256_si128(i0)));
        // Every lane's texel index lies in the eight from lane 0's (0 <= rel <= 7), lane 0's
        // addressed index starts a run that, with the texel after it, lies inside the texture row
        // (clamped, lane 0's own index must be): so every lane's pair is the run's texels rel and
        // rel + 1, with no wrap or clamp seam between them.
        // The filter of each lane's texel pairs (t00, t10 on the upper row, t01, t11 on the lower).
        auto filtered = [&](__m256i t00, __m256i t10, __m256i t01, __m256i t11) {
          __m256i wsb;
          if constexpr (kOnce) {
            wsb = loadAt(wsbRow);
          } else {
            __m256i fs = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(su, fu), _mm256_set1_ps(256.0f)));
            wsb = _mm256_or_si256(fs, _mm256_slli_epi32(fs, 16));
          }
          const __m256i wsa = _mm256_sub_epi16(w256, wsb);
          __m256i even =
              BiasedColumn(BiasedRowBlend(_mm256_and_si256(t00, m16), _mm256_and_si256(t10, m16), wsa, wsb, k127),
                           BiasedRowBlend(_mm256_and_si256(t01, m16), _mm256_and_si256(t11, m16), wsa, wsb, k127),
                           keptFactor, rowLowerTop);
          __m256i odd =
              BiasedColumn(BiasedRowBlend(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), wsa, wsb, k127),
                           BiasedRowBlend(_mm256_srli_epi16(t01, 8), _mm256_srli_epi16(t11, 8), wsa, wsb, k127),
                           keptFactor, rowLowerTop);
          return Split{even, StageOdd(odd)};
        };
        if (uint32_t(ia0) < runsBefore && _mm256_testz_si256(rel, notRun)) {
          auto run = [&](const int* p) {
            return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), rel);
          };
          const int *rowA = upperTexels + ia0, *rowB = lowerTexels + ia0;
          tex = filtered(run(rowA), run(rowA + 1), run(rowB), run(rowB + 1));
        } else {
          tex = SplitOf(SampleBilinear8(sampler, uAt(), rows));
          if constexpr (S == Stage::Product) tex.odd = _mm256_or_si256(tex.odd, noTexture.odd);
          if constexpr (S == Stage::ConstAlpha) tex.odd = StageOdd(tex.odd);
        }
      }

      Split c = tex;
      if constexpr (S == Stage::Product) {
        Split texOr = {_mm256_or_si256(tex.even, noTexture.even), tex.odd};
        if (constColour) {
          c = Mul255By(texOr, colourEven, colourOdd, mul255);
        } else {
          __m256i diffuse =
              _mm256_or_si256(_mm256_or_si256(ToByte8(cb.At(fx, fy)), _mm256_slli_epi32(ToByte8(cg.At(fx, fy)), 8)),
                              _mm256_or_si256(_mm256_slli_epi32(ToByte8(cr.At(fx, fy)), 16),
                                              _mm256_slli_epi32(ToByte8(ca.At(fx, fy)), 24)));
          Split d = SplitOf(diffuse);
          c = Mul255By(texOr, _mm256_or_si256(d.even, noDiffuse.even), _mm256_or_si256(d.odd, noDiffuse.odd), mul255);
        }
      }
      return c;
    };
    // Eight pixels from x, or the n < 8 of the row's last step.
    auto step = [&](auto full, auto along, auto turned, int32_t x, __m256 fx, int n) __attribute__((always_inline)) {
      if constexpr (decltype(full)::value) n = 8;
      const Split c = colourAt(x, fx, along, turned);

      // The lanes of a row's last, partial step.
      auto valid = [&] { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneI); };
      if constexpr (Narrow) {
        uint16_t* cp = reinterpret_cast<uint16_t*>(row) + x;
        // A full step replaces all eight pixels: an unblended one need not read them.
        const bool room = x + 8 <= st.target.width;
        const __m256i stored = B == Mix::Off && n == 8 ? _mm256_setzero_si256() : Load16(cp, n, room);
        const Split d = B == Mix::Off ? c : packing.WidenSplit(stored, false);
        const __m256i codes = packing.NarrowSplit(
            kScaled ? AddSat(Split{_mm256_mulhrs_epi16(c.even, scaleEven), _mm256_mulhrs_epi16(c.odd, scaleOdd)}, d)
                    : BlendedSplit<B>(c, d, SourceAlpha(c)));
        if (n == 8)
          Store16(cp, codes);
        else
          Store16(cp, n, stored, codes, valid(), room);
        return;
      }
      int* cp = reinterpret_cast<int*>(row) + x;
      __m256i out;
      if constexpr (B == Mix::Off) {
        out = Joined(c);
      } else {
        __m256i dst =
            n == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cp)) : _mm256_maskload_epi32(cp, valid());
        if constexpr (kScaled)
          out = _mm256_adds_epu8(Joined({_mm256_mulhrs_epi16(c.even, scaleEven), _mm256_mulhrs_epi16(c.odd, scaleOdd)}),
                                 dst);
        else
          out = Blended<B>(c, _mm256_or_si256(dst, dstOr), SourceAlpha(c), mul255);
      }
      if (n == 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cp), out);
      else
        _mm256_maskstore_epi32(cp, valid(), out);
    };
    // The row from the kept blends one channel to a register, sixteen pixels a step (planar).
    auto planarRow = [&] {
      auto channel = [&](const int* upper, const int* lower, const int* top, int32_t at) {
        auto load = [&](const int* p) {
          return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reinterpret_cast<const int16_t*>(p) + at));
        };
        return KeptColumn(load(upper), load(lower), load(top), keptFactor);
      };
      auto codesAt = [&](int32_t x, const __m256i& p) {
        const int32_t at = x - minX;
        const __m256i b = channel(evenUpper, evenLower, evenTop, at);
        const __m256i r = channel(evenUpper, evenLower, evenTop, at + kKept);
        const __m256i g = channel(oddUpper, oddLower, oddTop, at);
        return Blend565<B, kScaled>(b, g, r, oneAlphaBoth, scaleEven, p, consts565);
      };
      uint16_t* const codes = reinterpret_cast<uint16_t*>(row);
      int32_t x = xa;
      for (; x + 15 <= xb; x += 16) {
        __m256i* const cp = reinterpret_cast<__m256i*>(codes + x);
        _mm256_storeu_si256(cp, codesAt(x, _mm256_loadu_si256(cp)));
      }
      if (x > xb) return;
      // The last n < 16: whole where the row holds sixteen from x (see Load16), else through a copy.
      const int n = xb - x + 1;
      const bool room = x + 16 <= st.target.width;
      alignas(32) uint16_t buffer[16] = {};
      uint16_t* const at = room ? codes + x : buffer;
      auto copy = [&](uint16_t* to, const uint16_t* from) {
        if (n & 8) std::memcpy(to, from, 16), to += 8, from += 8;
        CopyFew16(to, from, n & 7);
      };
      if (!room) copy(buffer, codes + x);
      const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i valid = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(n)),
                                               _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(stored, codesAt(x, stored), valid));
      if (!room) copy(codes + x, buffer);
    };
    auto drawRow = [&](auto along, auto turned) __attribute__((always_inline)) {
      if constexpr (kPlanar && decltype(along)::value == Along::Kept)
        if (planar) return planarRow();
      // fx stepped: whole numbers far below 2^24, so every sum is exact.
      __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(xa - s.refX)), lane);
      int32_t x = xa;
      if constexpr (Narrow && B != Mix::Off)
        if (six)  // sixteen pixels a step, one channel to a register
          for (; x + 15 <= xb; x += 16, fx = _mm256_add_ps(fx, sixteen)) {
            const Split c0 = colourAt(x, fx, along, turned);
            const Split c1 = colourAt(x + 8, _mm256_add_ps(fx, eight), along, turned);
            uint16_t* cp = reinterpret_cast<uint16_t*>(row) + x;
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(cp),
                Blended565<B, kScaled>(c0, c1, SourceAlpha(c0), SourceAlpha(c1), cp, scaleEven, consts565));
          }
      // Kept on 32-bit targets: two steps a turn, for the loop's own count and bound.
      if constexpr (!Narrow && decltype(along)::value == Along::Kept)
        for (; x + 15 <= xb; x += 16, fx = _mm256_add_ps(fx, sixteen)) {
          step(std::true_type{}, along, turned, x, fx, 8);
          step(std::true_type{}, along, turned, x + 8, _mm256_add_ps(fx, eight), 8);
        }
      for (; x + 7 <= xb; x += 8, fx = _mm256_add_ps(fx, eight)) step(std::true_type{}, along, turned, x, fx, 8);
      if (x <= xb) step(std::false_type{}, along, turned, x, fx, xb - x + 1);
    };
    // Each row's loop compiled for how it finds that part, so none tests it per step (turned
    // pictures are neither kept nor found once).
    using Kept = std::integral_constant<Along, Upright ? Along::Kept : Along::Each>;
    using Once = std::integral_constant<Along, Upright ? Along::Once : Along::Each>;
    using Each = std::integral_constant<Along, Along::Each>;
    if constexpr (!Upright) {
      if (!inside) {
        drawRow(Each{}, TurnedLoop<1, false>{});
      } else {
        switch (rowsPerStep) {
          case 1:
            drawRow(Each{}, TurnedLoop<1, true>{});
            break;
          case 2:
            drawRow(Each{}, TurnedLoop<2, true>{});
            break;
          case 3:
            drawRow(Each{}, TurnedLoop<3, true>{});
            break;
          default:
            drawRow(Each{}, TurnedLoop<kMaxRowsPerStep, true>{});
            break;
        }
      }
    } else if (keep) {
      drawRow(Kept{}, TurnedLoop<1, false>{});
    } else if (alongOnce) {
      drawRow(Once{}, TurnedLoop<1, false>{});
    } else {
      drawRow(Each{}, TurnedLoop<1, false>{});
    }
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
  switch (PictureStageOf(st, s, true)) {
    case PictureStage::None:
      return false;
    case PictureStage::Texture:
      PictureOf<B, PictureStage::Texture, Narrow>(st, s, first, last);
      return true;
    case PictureStage::Product:
      PictureOf<B, PictureStage::Product, Narrow>(st, s, first, last);
      return true;
    case PictureStage::ConstAlpha:
      PictureOf<B, PictureStage::ConstAlpha, Narrow>(st, s, first, last);
      return true;
  }
  return false;
}

}  // namespace vt::raster::avx2

#include "device/raster/EndTarget.h"

#endif
