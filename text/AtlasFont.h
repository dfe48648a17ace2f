// The loading screen's font: one system face rasterised once into a white-with-alpha texture
// atlas, drawn as textured quads in pixel coordinates through its own small vertex buffer.
// Device state is switched with two state blocks so the caller's states survive a draw.
#pragma once

#include <cstdint>

#include "device/FontVertex.h"
#include "device/GraphicsDevice.h"

namespace vt {

namespace FontFlags {
constexpr uint32_t Bold = 0x1;
constexpr uint32_t Italic = 0x2;
constexpr uint32_t Filtered = 0x4;  // DrawText: linear filtering
}  // namespace FontFlags

// The font's vertex layout (device format 0x144): no specular, hence 28 bytes.
class AtlasFont {
 public:
  static constexpr int kFirstGlyph = 32;            // blank
  static constexpr int kLastGlyph = 126;            // '~'
  static constexpr uint32_t kVertexCapacity = 300;  // 50 glyphs per draw call

  AtlasFont(const char* face, int32_t height, uint32_t flags);
  // Gives back the texture, the buffer and the state blocks; the device must still be there.
  ~AtlasFont();
  AtlasFont(const AtlasFont&) = delete;
  AtlasFont& operator=(const AtlasFont&) = delete;

  // Rasterises glyphs 32..126 into a square A4R4G4B4 texture. Fail when no face can be found.
  DeviceResult BuildAtlas(GraphicsDevice* device);
  // The vertex buffer and the two state blocks.
  DeviceResult CreateDeviceObjects();
  // x, y: top-left of the first glyph in pixels; colour ARGB; text zero-terminated.
  DeviceResult DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags);

  // Left u, top v, right u, bottom v of a glyph, for characters 32..127 (127 stays empty).
  const float* GlyphRect(int c) const { return glyphRects[c - kFirstGlyph]; }

  // Atlas side for a point height before any device limit applies.
  static uint32_t AtlasSizeFor(int32_t height) { return height > 40 ? 1024 : height > 20 ? 512 : 256; }

  char faceName[80] = {};
  int32_t height = 0;  // points
  uint32_t flags = 0;
  GraphicsDevice* device = nullptr;
  Texture* texture = nullptr;
  VertexBuffer* vertexBuffer = nullptr;
  uint32_t textureWidth = 0;
  uint32_t textureHeight = 0;
  float textureScale = 1.0f;  // below 1 when the atlas had to shrink to the device limit
  float glyphRects[128 - kFirstGlyph][4] = {};
  StateBlockToken savedState = 0;
  StateBlockToken drawState = 0;
};

}  // namespace vt
