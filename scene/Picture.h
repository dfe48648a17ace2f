// A named texture usable as a 2-D layer, a glyph atlas or a render target. It extends its
// registry entry, so a PictureList entry found by name is turned back into its Picture.
#pragma once

#include <cstdint>

#include "scene/TextureEntry.h"

namespace vt {

class VertexBatch;

struct ScreenCorner {
  double x = 0.0;
  double y = 0.0;
};

class Picture : public TextureEntry {
 public:
  Picture() = default;
  ~Picture() override = default;

  // Placement of the layer; effects/PictureLayer.h draws it.
  void SetTextureRect(double left, double top, double right, double bottom);
  void SetRect(double x, double y, double sx, double sy);
  void Rotate(double pivotX, double pivotY, double angle);

  int32_t width = 0;  // output size in pixels
  int32_t height = 0;
  VertexBatch* batch = nullptr;
  ScreenCorner corners[4];  // top-left, top-right, bottom-right, bottom-left
  double texLeft = 0.0;
  double texTop = 0.0;
  double texRight = 1.0;
  double texBottom = 1.0;
};

// Every entry in the registry that a picture command made is a Picture; object textures are not.
inline Picture* AsPicture(TextureEntry* entry) { return dynamic_cast<Picture*>(entry); }

}  // namespace vt
