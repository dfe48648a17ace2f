// The per-pixel pipeline in 8-bit integer colour maths: sampling, stage-0 combine, fog, alpha
// test, depth test and write, blend, store. This scalar code defines the device's results; the
// vector path reproduces the same arithmetic lane by lane, so the two agree to the bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/raster/DrawState.h"
#include "device/raster/PixelFormat.h"

namespace vt::raster {

// round(a * b / 255) for a, b in 0..255.
constexpr uint32_t Mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}
// round(t / 255) for t in 0..65025.
inline uint32_t Div255(uint32_t t) {
  t += 128;
  return (t + (t >> 8)) >> 8;
}
// A 0..255 float to a byte: clamped (NaN to 0), rounded to nearest even.
inline uint32_t ToByte(float v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  return uint32_t(int32_t(std::nearbyint(v)));
}
// Texture coordinates in texels are limited so integer conversion stays defined (NaN: low end).
constexpr float kCoordLimit = 1048576.0f;
inline float ClampCoord(float s) {
  s = s > -kCoordLimit ? s : -kCoordLimit;
  return s < kCoordLimit ? s : kCoordLimit;
}

inline bool Test(Compare f, uint32_t a, uint32_t b) {
  switch (f) {
    case Compare::Never:
      return false;
    case Compare::Less:
      return a < b;
    case Compare::Equal:
      return a == b;
    case Compare::LessEqual:
      return a <= b;
    case Compare::Greater:
      return a > b;
    case Compare::NotEqual:
      return a != b;
    case Compare::GreaterEqual:
      return a >= b;
    case Compare::Always:
      return true;
  }
  return true;
}

inline int32_t Address(int32_t i, int32_t size, bool clamp) {
  if (clamp) return i < 0 ? 0 : (i >= size ? size - 1 : i);
  i %= size;
  return i < 0 ? i + size : i;
}

inline uint32_t Texel(const Sampler& s, int32_t i, int32_t j) {
  return s.texels[size_t(j) * size_t(s.pitch) + size_t(i)] | s.orMask;
}

inline uint32_t SamplePoint(const Sampler& s, float u, float v) {
  float su = ClampCoord(u * s.widthF), sv = ClampCoord(v * s.heightF);
  int32_t i = int32_t(std::floor(su)), j = int32_t(std::floor(sv));
  return Texel(s, Address(i, s.width, s.clampU), Address(j, s.height, s.clampV));
}

// Bilinear weights are quantised to 1/256, as hardware of the time did. Each row's blend keeps
// 15 bits (h <= 32640) so the vector path can finish with 16-bit multiply-adds; the sum is
// rounded once. Texel centres (weight 0) reproduce texels exactly.
inline uint32_t BilinearChannel(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fs, uint32_t ft) {
  uint32_t h0 = (c00 * (256 - fs) + c10 * fs) >> 1, h1 = (c01 * (256 - fs) + c11 * fs) >> 1;
  return (h0 * (256 - ft) + h1 * ft + 16384) >> 15;
}

inline uint32_t SampleBilinear(const Sampler& s, float u, float v) {
  float su = ClampCoord(u * s.widthF - 0.5f), sv = ClampCoord(v * s.heightF - 0.5f);
  float fu = std::floor(su), fv = std::floor(sv);
  int32_t i0 = int32_t(fu), j0 = int32_t(fv);
  uint32_t fs = uint32_t(int32_t((su - fu) * 256.0f)), ft = uint32_t(int32_t((sv - fv) * 256.0f));
  int32_t ia = Address(i0, s.width, s.clampU), ib = Address(i0 + 1, s.width, s.clampU);
  int32_t ja = Address(j0, s.height, s.clampV), jb = Address(j0 + 1, s.height, s.clampV);
  uint32_t t00 = Texel(s, ia, ja), t10 = Texel(s, ib, ja), t01 = Texel(s, ia, jb), t11 = Texel(s, ib, jb);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |=
        BilinearChannel((t00 >> shift) & 255, (t10 >> shift) & 255, (t01 >> shift) & 255, (t11 >> shift) & 255, fs, ft)
        << shift;
  return out;
}

inline uint32_t Sample(const Sampler& s, float u, float v) {
  return s.bilinear ? SampleBilinear(s, u, v) : SamplePoint(s, u, v);
}

inline uint32_t OperandValue(Operand o, uint32_t diffuse, uint32_t texel) {
  return o == Operand::Diffuse ? diffuse : o == Operand::Texture ? texel : 0xFFFFFFFFu;
}

// Stage 0: colour = A x B on RGB, alpha = A x B on alpha.
inline uint32_t Combine(const DrawState& st, uint32_t diffuse, uint32_t texel) {
  uint32_t ca = OperandValue(st.colourA, diffuse, texel), cb = OperandValue(st.colourB, diffuse, texel);
  uint32_t aa = OperandValue(st.alphaA, diffuse, texel), ab = OperandValue(st.alphaB, diffuse, texel);
  uint32_t r = Mul255((ca >> 16) & 255, (cb >> 16) & 255), g = Mul255((ca >> 8) & 255, (cb >> 8) & 255),
           b = Mul255(ca & 255, cb & 255), a = Mul255(aa >> 24, ab >> 24);
  return a << 24 | r << 16 | g << 8 | b;
}

// rgb' = f rgb + (1 - f) fog rgb; alpha untouched.
inline uint32_t ApplyFog(uint32_t c, uint32_t f, uint32_t fogColour) {
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= Div255(f * ((c >> shift) & 255) + (255 - f) * ((fogColour >> shift) & 255)) << shift;
  return out;
}

// One blend factor for every channel of (src, dst), as ARGB bytes.
inline uint32_t BlendFactor(Blend b, uint32_t src, uint32_t dst) {
  uint32_t sa = src >> 24, da = dst >> 24;
  switch (b) {
    case Blend::Zero:
      return 0;
    case Blend::One:
      return 0xFFFFFFFFu;
    case Blend::SrcColor:
      return src;
    case Blend::InvSrcColor:
      return ~src;
    case Blend::SrcAlpha:
      return sa * 0x01010101u;
    case Blend::InvSrcAlpha:
      return (255 - sa) * 0x01010101u;
    case Blend::DestAlpha:
      return da * 0x01010101u;
    case Blend::InvDestAlpha:
      return (255 - da) * 0x01010101u;
    case Blend::DestColor:
      return dst;
    case Blend::InvDestColor:
      return ~dst;
  }
  return 0xFFFFFFFFu;
}

inline uint32_t BlendPixel(Blend srcBlend, Blend destBlend, uint32_t src, uint32_t dst) {
  uint32_t fs = BlendFactor(srcBlend, src, dst), fd = BlendFactor(destBlend, src, dst);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = Mul255((src >> shift) & 255, (fs >> shift) & 255) + Mul255((dst >> shift) & 255, (fd >> shift) & 255);
    out |= (c < 255 ? c : 255) << shift;
  }
  return out;
}

inline uint32_t ReadDepth(const Target& t, int32_t x, int32_t y) {
  const uint8_t* row = t.depth + size_t(y) * size_t(t.depthPitch);
  return t.depthFormat == Format::D16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                      : reinterpret_cast<const uint32_t*>(row)[x];
}
inline void WriteDepth(const Target& t, int32_t x, int32_t y, uint32_t code) {
  uint8_t* row = t.depth + size_t(y) * size_t(t.depthPitch);
  if (t.depthFormat == Format::D16)
    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(code);
  else
    reinterpret_cast<uint32_t*>(row)[x] = code;
}

// Texture stage and fog: the colour a pixel offers to the tests and the blend.
inline uint32_t ShadeColour(const DrawState& st, const Fragment& f) {
  uint32_t texel = st.textured ? Sample(st.sampler, f.u, f.v) : 0xFFFFFFFFu;
  uint32_t c = Combine(st, f.diffuse, texel);
  if (st.fog) c = ApplyFog(c, f.fog, st.fogColour);
  return c;
}

// Alpha test, depth test and write, blend, store (x, y inside the target).
inline void OutputPixel(const DrawState& st, int32_t x, int32_t y, uint32_t c, double z) {
  if (st.alphaTest && !Test(st.alphaFunc, c >> 24, st.alphaRef)) return;
  if (st.depthTest) {
    uint32_t code = DepthCode(st.maxDepthCode, z);
    if (!Test(st.depthFunc, code, ReadDepth(st.target, x, y))) return;
    if (st.depthWrite) WriteDepth(st.target, x, y, code);
  }
  int bpp = st.target.format == Format::A8R8G8B8 || st.target.format == Format::X8R8G8B8 ? 4 : 2;
  uint8_t* p = st.target.colour + size_t(y) * size_t(st.target.pitch) + size_t(x) * size_t(bpp);
  if (st.blend) c = BlendPixel(st.srcBlend, st.destBlend, c, ReadArgb(st.target.format, p));
  WriteArgb(st.target.format, p, c);
}

// Runs one covered pixel through the whole pipeline.
inline void ShadeFragment(const DrawState& st, int32_t x, int32_t y, const Fragment& f) {
  OutputPixel(st, x, y, ShadeColour(st, f), f.z);
}

}  // namespace vt::raster
