// Which stage 0 a picture loop draws with: the texture alone; the texture (or One) times the
// diffuse colour (or One); or, for a constant white diffuse colour, the texture's colour with one
// alpha for the whole draw. The AVX2 and AVX-512 loops take their cases from here, so both draw
// the same draws the same way.
#pragma once

#include <cstdint>

#include "device/raster/DrawState.h"
#include "device/raster/TriangleSetup.h"

namespace vt::raster {

enum class PictureStage { None, Texture, Product, ConstAlpha };

// The ARGB bytes whose operand pair (colour for red, green, blue; alpha for alpha) does not
// hold `o`: 255 there, 0 elsewhere.
inline uint32_t OneWhere(const DrawState& st, Operand o) {
  uint32_t colour = st.colourA == o || st.colourB == o ? 0 : 0x00FFFFFFu;
  return colour | (st.alphaA == o || st.alphaB == o ? 0 : 0xFF000000u);
}

// A product the loops can form: texture or One, times diffuse or One.
inline bool IsProduct(Operand a, Operand b) {
  auto texture = [](Operand x) { return x == Operand::Texture || x == Operand::One; };
  auto diffuse = [](Operand x) { return x == Operand::Diffuse || x == Operand::One; };
  return (texture(a) && diffuse(b)) || (diffuse(a) && texture(b));
}

inline bool IsPair(Operand a, Operand b, Operand x, Operand y) { return (a == x && b == y) || (a == y && b == x); }

// None where the triangle or the states are outside the loops' case: perspective, fog, alpha
// test, a texture without alpha that does not read 255 for it, a stage 0 other than those above.
// Without `whiteForms` a constant white colour is drawn as the product.
inline PictureStage PictureStageOf(const DrawState& st, const TriangleSetup& s, bool whiteForms) {
  if (s.perspective || st.fog || st.alphaTest) return PictureStage::None;
  if (st.sampler.orMask != 0 && st.sampler.orMask != 0xFF000000u) return PictureStage::None;
  if (IsPair(st.colourA, st.colourB, Operand::Texture, Operand::One) &&
      IsPair(st.alphaA, st.alphaB, Operand::Texture, Operand::One))
    return PictureStage::Texture;
  if (!IsProduct(st.colourA, st.colourB) || !IsProduct(st.alphaA, st.alphaB)) return PictureStage::None;
  // A constant diffuse colour of white (or One) leaves the texture's colour as it is (x times 255
  // is x exactly): then the alpha is the texture's, so the texture alone is the stage, or one
  // value for the draw (255 times the diffuse alpha or One, the texture's alpha being 255 or not
  // an operand).
  const uint32_t factor = s.colour | OneWhere(st, Operand::Diffuse), noTexture = OneWhere(st, Operand::Texture);
  if (whiteForms && s.constColour && (factor & 0x00FFFFFFu) == 0x00FFFFFFu && (noTexture & 0x00FFFFFFu) == 0) {
    const bool textureAlpha = noTexture == 0;
    if (textureAlpha && factor >> 24 == 0xFF) return PictureStage::Texture;
    if (!textureAlpha || st.sampler.orMask != 0) return PictureStage::ConstAlpha;
  }
  return PictureStage::Product;
}

}  // namespace vt::raster
