// The atlas is laid out in rows, glyph after glyph with one pixel between them; the texture is
// white everywhere and carries the glyphs in 16 levels of alpha, which is all the loading
// screen's fading number needs.
#include "text/AtlasFont.h"

#include <cstring>
#include <vector>

#include "device/TLVertex.h"
#include "text/GlyphRasterizer.h"

namespace vt {

namespace {

// With 72 points to the inch, this turns a font height in points into pixels when the atlas is
// built.
constexpr int kScreenDpi = 96;

// a * b / c rounded half away from zero (c > 0), as the old integer helper computed font heights.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  // The product is formed in 64 bits so it cannot overflow before the division. Adding c / 2 does
  // the rounding: 11 * 96 / 72 is (1056 + 36) / 72 = 15, and -11 gives -15.
  int64_t n = int64_t(a) * b;
  return int32_t(n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c));
}

}  // namespace

AtlasFont::AtlasFont(const char* face, int32_t height, uint32_t flags) : height(height), flags(flags) {
  // A longer name is cut to fit. strncpy never touches the final byte here, so faceName has to
  // start zeroed for a cut name to be terminated.
  std::strncpy(faceName, face, sizeof(faceName) - 1);
}

AtlasFont::~AtlasFont() {
  // The state blocks are deleted through the stored pointer, on which no reference is taken here,
  // so the device must outlive the font.
  if (device) {
    if (savedState) device->DeleteStateBlock(savedState);
    if (drawState) device->DeleteStateBlock(drawState);
  }
  if (vertexBuffer) vertexBuffer->Release();
  if (texture) texture->Release();
}

DeviceResult AtlasFont::BuildAtlas(GraphicsDevice* device) {
  // CreateDeviceObjects uses this pointer unchecked, so BuildAtlas has to run first.
  this->device = device;
  textureScale = 1.0f;

  uint32_t size = AtlasSizeFor(height);
  DeviceCaps caps;
  device->GetDeviceCaps(caps);
  // A reported maximum of 0 counts as no limit. If 1024 is wanted and 512 allowed, the scale
  // becomes 0.5: glyphs are rasterized at half size and DrawText divides by the scale to enlarge
  // them again.
  if (size > caps.maxTextureWidth && caps.maxTextureWidth > 0) {
    textureScale = float(caps.maxTextureWidth) / float(size);
    size = caps.maxTextureWidth;
  }
  textureWidth = textureHeight = size;

  DeviceResult result = device->CreateTexture(size, size, 1, 0, Format::A4R4G4B4, Pool::Managed, &texture);
  if (Failed(result)) {
    texture = nullptr;
    return result;
  }

  // Negative heights in the old font API meant "em height", which is what a pixel size is.
  int32_t pixelHeight = MulDiv(height, int32_t(kScreenDpi * textureScale), 72);
  GlyphRasterizer rasterizer;
  // The texture already exists at this point; on failure it stays with the object until the
  // destructor releases it.
  if (!rasterizer.Open(faceName, flags & FontFlags::Bold, flags & FontFlags::Italic, pixelHeight))
    return DeviceResult::Fail;

  std::vector<uint8_t> coverage(size_t(size) * size, 0);
  int x = 0, y = 0;
  for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
    int cx = 0, cy = 0;
    rasterizer.Measure(uint8_t(c), cx, cy);
    // The test includes the one-pixel gap: in a 256 texture, x = 250 and a width of 8 give 259, so
    // the glyph starts a new row. The row step is this glyph's own height, which relies on the
    // glyphs of a row being equally tall.
    if (uint32_t(x + cx + 1) > size) {
      y += cy + 1;
      x = 0;
    }
    rasterizer.Draw(uint8_t(c), x, y, coverage.data(), int(size), int(size), int(size));
    // Stored as left, top, right, bottom in texture coordinates, without the gap: x = 64 and a
    // width of 8 in a 256 texture give 0.25 and 0.28125.
    float* rect = glyphRects[c - kFirstGlyph];
    rect[0] = float(x) / float(size);
    rect[1] = float(y) / float(size);
    rect[2] = float(x + cx) / float(size);
    rect[3] = float(y + cy) / float(size);
    x += cx + 1;
  }

  LockedRect locked;
  if (Succeeded(texture->LockRect(0, locked, nullptr, 0))) {
    for (uint32_t row = 0; row < size; ++row) {
      // The pitch is in bytes and may exceed the width of a row, so the row start is computed on a
      // byte pointer before the cast.
      auto* texels = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) + size_t(row) * locked.pitch);
      const uint8_t* source = coverage.data() + size_t(row) * size;
      for (uint32_t col = 0; col < size; ++col) {
        // Coverage 0x80 becomes level 8 and texel 0x8FFF. Anything below 16 becomes a texel of
        // zero, colour bits included.
        uint16_t a = source[col] >> 4;
        texels[col] = a == 0 ? 0 : uint16_t((a << 12) | 0x0FFF);
      }
    }
    texture->UnlockRect(0);
  }
  return DeviceResult::Ok;
}

DeviceResult AtlasFont::CreateDeviceObjects() {
  DeviceResult result = device->CreateVertexBuffer(kVertexCapacity * sizeof(FontVertex),
                                                   Usage::WriteOnly | Usage::Dynamic, 0, Pool::Default, &vertexBuffer);
  // The null pointer makes DrawText return Fail and the destructor skip the release.
  if (Failed(result)) {
    vertexBuffer = nullptr;
    return result;
  }

  // Recorded twice: one block is refreshed with the caller's values before a draw, the other
  // holds the font's own.
  for (StateBlockToken* block : {&savedState, &drawState}) {
    // Both blocks must list the same states: one that only drawState set would not be put back
    // after drawing.
    device->BeginStateBlock();
    device->SetTexture(0, texture);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    // Drops nearly invisible pixels. The lowest glyph level, 17 of 255, passes at full vertex
    // alpha, but at vertex alpha 96 it falls to about 6 and is rejected.
    device->SetRenderState(RenderState::AlphaTestEnable, 1u);
    device->SetRenderState(RenderState::AlphaRef, 8u);
    device->SetRenderState(RenderState::AlphaFunc, Compare::GreaterEqual);
    device->SetRenderState(RenderState::FillMode, Fill::Solid);
    device->SetRenderState(RenderState::CullMode, Cull::CounterClockwise);
    device->SetRenderState(RenderState::ZEnable, 0u);
    device->SetRenderState(RenderState::StencilEnable, 0u);
    device->SetRenderState(RenderState::Clipping, 1u);
    device->SetRenderState(RenderState::EdgeAntialias, 0u);
    device->SetRenderState(RenderState::ClipPlaneEnable, 0u);
    device->SetRenderState(RenderState::VertexBlend, 0u);
    device->SetRenderState(RenderState::IndexedVertexBlendEnable, 0u);
    device->SetRenderState(RenderState::FogEnable, 0u);
    // Glyph texels are white, so modulating gives the vertex colour, while the alpha product lets
    // the caller's alpha fade the text.
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
    device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Point);
    device->SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::None);
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0u);
    device->SetTextureStageState(0, TextureStageState::TextureTransformFlags, 0u);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device->SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    device->EndStateBlock(*block);
  }
  return DeviceResult::Ok;
}

DeviceResult AtlasFont::DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) {
  if (device == nullptr || vertexBuffer == nullptr || savedState == 0) return DeviceResult::Fail;

  // The capture has to precede the apply, or the font's own values would be saved as the caller's.
  device->CaptureStateBlock(savedState);
  device->ApplyStateBlock(drawState);
  device->SetVertexShader(VertexFormat::FontVertex);
  device->SetStreamSource(0, vertexBuffer, sizeof(FontVertex));
  // This must follow ApplyStateBlock, which sets point filtering. Both filters are in savedState
  // too, so the change is undone at the end.
  if (flags & FontFlags::Filtered) {
    device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
    device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  }

  void* data = nullptr;
  // On a failed lock the null pointer skips the loop and the drawing, but the caller's state is
  // still restored.
  if (Failed(vertexBuffer->Lock(0, 0, &data, LockFlags::Discard))) data = nullptr;
  auto* vertices = static_cast<FontVertex*>(data);
  uint32_t triangles = 0;
  const float lineStart = x;
  const float* blank = GlyphRect(' ');
  for (const char* p = text; vertices && *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      x = lineStart;
      y += (blank[3] - blank[1]) * float(textureHeight);
      continue;
    }
    // Characters outside the atlas are skipped without advancing x.
    if (c < kFirstGlyph || c > kLastGlyph) continue;
    const float* r = GlyphRect(c);
    const float left = r[0], top = r[1], right = r[2], bottom = r[3];
    float w = (right - left) * float(textureWidth) / textureScale;
    float h = (bottom - top) * float(textureHeight) / textureScale;
    // Pixel centres sit on half coordinates; the shift maps texels onto pixels one to one.
    const float sx = x - 0.5f, sy = y - 0.5f;
    FontVertex* v = vertices + triangles * 3;
    // Both triangles run clockwise on screen, so counter-clockwise culling keeps them.
    v[0] = {sx, sy + h, 0.9f, 1.0f, colour, left, bottom};
    v[1] = {sx, sy, 0.9f, 1.0f, colour, left, top};
    v[2] = {sx + w, sy + h, 0.9f, 1.0f, colour, right, bottom};
    v[3] = {sx + w, sy, 0.9f, 1.0f, colour, right, top};
    v[4] = {sx + w, sy + h, 0.9f, 1.0f, colour, right, bottom};
    v[5] = {sx, sy, 0.9f, 1.0f, colour, left, top};
    triangles += 2;
    // Flushes when another six vertices might not fit. With a capacity of 300, the batch goes out
    // once all 300 are filled.
    if (triangles * 3 > kVertexCapacity - 6) {
      vertexBuffer->Unlock();
      device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
      if (Failed(vertexBuffer->Lock(0, 0, &data, LockFlags::Discard))) data = nullptr;
      vertices = static_cast<FontVertex*>(data);
      triangles = 0;
    }
    x += w;
  }
  // A failed relock after a flush leaves vertices null, so there is nothing to unlock. The count
  // is zero for empty text or right after a flush.
  if (vertices) vertexBuffer->Unlock();
  if (vertices && triangles > 0) device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);

  // The block does not cover the stream source or vertex format, so those are set by hand
  // afterwards.
  device->ApplyStateBlock(savedState);
  // Everything else draws TLVertex batches, which expect their format back.
  device->SetStreamSource(0, nullptr, sizeof(TLVertex));
  device->SetVertexShader(VertexFormat::TLVertex);
  return DeviceResult::Ok;
}

}  // namespace vt
