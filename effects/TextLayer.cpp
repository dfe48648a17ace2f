// Texts drawn with a key map: one quad per glyph from the atlas picture, point-sampled.
#include "effects/TextLayer.h"

#include "effects/PictureLayer.h"
#include "scene/Picture.h"

namespace vt {

void DrawKeyMapString(const KeyMap& map, double x, double y, double size, double alpha, const char* text) {
  Picture* atlas = map.atlas;
  if (atlas == nullptr || atlas->device == nullptr) return;  // no `setfont` yet
  GraphicsDevice* device = atlas->device;
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Point);

  // 0.75 keeps glyph proportions right on a 4:3 output: x is a fraction of the width.
  const double scale = (map.atlasWidth * size) / (map.atlasHeight * map.glyphHeight) * 0.75;
  for (const char* p = text; *p != '\0' && x <= 1.0; ++p) {
    auto c = static_cast<unsigned char>(*p);
    const double w = scale * map.widths[c];
    if (x + w >= 0) {
      atlas->SetTextureRect(map.origins[c][0], map.origins[c][1], map.origins[c][0] + map.widths[c],
                            map.origins[c][1] + map.glyphHeight);
      DrawPictureQuad(*atlas, x + w / 2, y + size / 2, w, size, alpha);
    }
    x += w;
  }

  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
}

}  // namespace vt
