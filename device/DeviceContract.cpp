/*
 * Checks the arguments of device calls and reduces stage 0's states to operand pairs, keeping no
 * state of its own between calls. Sizes, formats, ranges and rectangles are tested before a caller
 * creates, draws or copies anything, and a refusal comes back as InvalidCall or false. Some calls
 * build on others: ResolveBackBufferSize yields the size that CheckPresentParameters then tests,
 * and VertexSize expects a format that IsVertexFormat has accepted. PrepareCopy and
 * NormaliseStage0 also produce the data to work from, a filled CopyList and a StageCombine.
 */
#include "device/DeviceContract.h"

#include <cstddef>

#include "device/FontVertex.h"
#include "device/TLVertex.h"

namespace vt {

namespace {

// Any argument other than Texture, including an unknown one, reads as the diffuse colour.
StageOperand ArgOperand(uint32_t arg) {
  return arg == uint32_t(TextureArg::Texture) ? StageOperand::Texture : StageOperand::Diffuse;
}

// The operand pair of a texture operation; false for DISABLE (and unknown operations).
bool OperationOperands(uint32_t op, uint32_t arg1, uint32_t arg2, StageOperand& a, StageOperand& b) {
  // Selecting one argument is written as that argument times One, so a single multiplication
  // covers all three operations. When the result is false a and b are left unwritten, and the
  // caller has to fill them.
  switch (TextureOp(op)) {
    case TextureOp::SelectArg1:
      a = ArgOperand(arg1);
      b = StageOperand::One;
      return true;
    case TextureOp::SelectArg2:
      a = ArgOperand(arg2);
      b = StageOperand::One;
      return true;
    case TextureOp::Modulate:
      a = ArgOperand(arg1);
      b = ArgOperand(arg2);
      return true;
    default:
      return false;
  }
}

// A side equal to maxSide is accepted; a zero side is not.
bool SizeWithin(uint32_t width, uint32_t height, uint32_t maxSide) {
  return width != 0 && height != 0 && width <= maxSide && height <= maxSide;
}

// In 64 bits: a destination is a point plus a size, which may pass the largest int32_t.
bool RectInside(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t width, uint32_t height) {
  // Right and bottom are exclusive: on a surface 64 wide, right may be 64. Empty and reversed
  // rectangles are refused.
  return left >= 0 && top >= 0 && left < right && top < bottom && right <= int64_t(width) && bottom <= int64_t(height);
}
bool RectInside(const Rect& r, uint32_t width, uint32_t height) {
  // Six arguments select the 64-bit overload above, so this does not call itself.
  return RectInside(r.left, r.top, r.right, r.bottom, width, height);
}

}  // namespace

bool IsBackBufferFormat(Format f) {
  return f == Format::X8R8G8B8 || f == Format::A8R8G8B8 || f == Format::R5G6B5 || f == Format::X1R5G5B5 ||
         f == Format::A1R5G5B5;
}

bool IsRenderTargetFormat(Format f) { return IsBackBufferFormat(f); }

bool IsTextureFormat(Format f) { return IsBackBufferFormat(f) || f == Format::A4R4G4B4; }

void ResolveBackBufferSize(const PresentParameters& parameters, Presenter* presenter, uint32_t& width,
                           uint32_t& height) {
  width = parameters.backBufferWidth;
  height = parameters.backBufferHeight;
  // Each zero side is filled separately: 0 x 480 with a client area of 800 x 600 becomes 800 x
  // 480. Full screen, or without a presenter, a zero stays and CheckPresentParameters refuses it.
  if (parameters.windowed && (width == 0 || height == 0) && presenter != nullptr) {
    uint32_t cw = 0, ch = 0;
    presenter->GetClientSize(cw, ch);
    if (width == 0) width = cw;
    if (height == 0) height = ch;
  }
}

DeviceResult CheckPresentParameters(const PresentParameters& parameters, uint32_t width, uint32_t height,
                                    uint32_t maxSide) {
  // Tests the width and height passed in, not the fields in parameters, which may still be 0.
  if (!SizeWithin(width, height, maxSide) || !IsBackBufferFormat(parameters.backBufferFormat))
    return DeviceResult::InvalidCall;
  // The depth format matters only when an automatic depth buffer is asked for; otherwise it may
  // hold anything.
  if (parameters.autoDepthStencil && !IsDepthFormat(parameters.autoDepthStencilFormat))
    return DeviceResult::InvalidCall;
  return DeviceResult::Ok;
}

DeviceResult CheckTextureArguments(uint32_t width, uint32_t height, uint32_t& levels, uint32_t usage, Format format,
                                   Pool pool) {
  if (!SizeWithin(width, height, kMaxTextureSide) || !IsTextureFormat(format)) return DeviceResult::InvalidCall;
  if (usage & Usage::DepthStencil) return DeviceResult::InvalidCall;
  if (usage & Usage::RenderTarget) {
    if (pool != Pool::Default || !IsRenderTargetFormat(format)) return DeviceResult::InvalidCall;
    // Overwrites whatever level count was asked for. For other textures levels is passed through
    // unchecked.
    levels = 1;
  }
  return DeviceResult::Ok;
}

DeviceResult CheckImageSurfaceArguments(uint32_t width, uint32_t height, Format format) {
  return SizeWithin(width, height, kMaxSurfaceSide) && IsTextureFormat(format) ? DeviceResult::Ok
                                                                               : DeviceResult::InvalidCall;
}

DeviceResult CheckDepthSurfaceArguments(uint32_t width, uint32_t height, Format format) {
  return SizeWithin(width, height, kMaxSurfaceSide) && IsDepthFormat(format) ? DeviceResult::Ok
                                                                             : DeviceResult::InvalidCall;
}

DeviceResult CheckVertexBufferArguments(uint32_t length) {
  // Exactly 256 MiB (268,435,456 bytes) is still accepted.
  return length == 0 || length > (256u << 20) ? DeviceResult::InvalidCall : DeviceResult::Ok;
}

bool IsVertexFormat(uint32_t vertexFormat) {
  return vertexFormat == VertexFormat::TLVertex || vertexFormat == VertexFormat::FontVertex;
}

uint32_t VertexSize(uint32_t vertexFormat) {
  // Every format but FontVertex gets the TLVertex size, so an unknown format is not detected here.
  return vertexFormat == VertexFormat::FontVertex ? uint32_t(sizeof(FontVertex)) : uint32_t(sizeof(TLVertex));
}

DeviceResult CheckDrawRange(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, uint32_t vertexFormat,
                            uint32_t stride, uint32_t bufferLength, uint64_t& vertexCount) {
  // Set first so that a refused draw leaves 0 vertices behind.
  vertexCount = 0;
  uint32_t perPrimitive = type == PrimitiveType::TriangleList ? 3
                          : type == PrimitiveType::LineList   ? 2
                          : type == PrimitiveType::PointList  ? 1
                                                              : 0;
  // The stride test also protects the division below: a stride that passes equals a structure's
  // size and cannot be 0.
  if (perPrimitive == 0 || stride != VertexSize(vertexFormat)) return DeviceResult::InvalidCall;
  // Widened before multiplying: 2,000,000,000 triangles need 6,000,000,000 vertices, which would
  // wrap in 32 bits.
  uint64_t count = uint64_t(primitiveCount) * perPrimitive;
  // The division counts whole vertices only. Starting at 4, two triangles need 10 vertices, so a
  // buffer holding 9 is refused and one holding 10 is accepted.
  if (uint64_t(startVertex) + count > bufferLength / stride) return DeviceResult::InvalidCall;
  vertexCount = count;
  return DeviceResult::Ok;
}

bool RenderTargetsFit(const SurfaceDesc& target, const SurfaceDesc* depth) {
  if (!(target.usage & Usage::RenderTarget) || !IsRenderTargetFormat(target.format)) return false;
  // The depth buffer may be larger than the target but not smaller on either side.
  return depth == nullptr ||
         (IsDepthFormat(depth->format) && depth->width >= target.width && depth->height >= target.height);
}

bool PrepareCopy(const Rect* rects, uint32_t count, const Point* points, uint32_t sourceWidth, uint32_t sourceHeight,
                 uint32_t destinationWidth, uint32_t destinationHeight, CopyList& list) {
  list.whole = Rect{0, 0, int32_t(sourceWidth), int32_t(sourceHeight)};
  list.origin = Point{0, 0};
  // The caller's arrays are referenced, not copied, so they must outlive the list.
  list.rects = rects;
  list.points = points;
  list.count = count;
  if (rects == nullptr) {  // the whole source to (0, 0), whatever count and points say
    // The list now points into itself. A copy of it would still refer to the original's whole and
    // origin.
    list.rects = &list.whole;
    list.points = &list.origin;
    list.count = 1;
  }
  // With rects given and a count of 0 the loop does not run and the result is true, with nothing
  // to copy.
  for (uint32_t i = 0; i < list.count; ++i) {
    const Rect& r = list.rects[i];
    // Checked before the destination because it shows the edges are ordered and not negative, so
    // the 32-bit subtractions below cannot overflow.
    if (!RectInside(r, sourceWidth, sourceHeight)) return false;
    Point at = list.At(i);
    // The destination has the source rectangle's size, as copies do not scale. A point at x =
    // 2,147,483,600 with a width of 100 ends at 2,147,483,700, beyond int32_t, and is refused
    // instead of wrapping.
    if (!RectInside(at.x, at.y, int64_t(at.x) + (r.right - r.left), int64_t(at.y) + (r.bottom - r.top),
                    destinationWidth, destinationHeight))
      return false;
  }
  return true;
}

StageCombine NormaliseStage0(const uint32_t* stageStates, bool hasTexture) {
  auto ts = [&](TextureStageState s) { return stageStates[size_t(s)]; };
  constexpr StageOperand kTexture = StageOperand::Texture;
  StageCombine c;
  // A colour operation that reads a missing texture disables the stage: the pixel is the
  // diffuse colour and alpha.
  bool colourOn = OperationOperands(ts(TextureStageState::ColorOp), ts(TextureStageState::ColorArg1),
                                    ts(TextureStageState::ColorArg2), c.colourA, c.colourB);
  // Tests the chosen operands, not the raw arguments: SelectArg2 with a diffuse second argument
  // stays on even if the unused first one names the texture.
  if (colourOn && !hasTexture && (c.colourA == kTexture || c.colourB == kTexture)) colourOn = false;
  // Turning colour off also overrides the alpha operation, whatever it is set to.
  if (!colourOn) {
    c.colourA = c.alphaA = StageOperand::Diffuse;
    c.colourB = c.alphaB = StageOperand::One;
  } else if (!OperationOperands(ts(TextureStageState::AlphaOp), ts(TextureStageState::AlphaArg1),
                                ts(TextureStageState::AlphaArg2), c.alphaA, c.alphaB)) {
    // A disabled alpha operation passes the diffuse alpha through while the colour pair stays in
    // force.
    c.alphaA = StageOperand::Diffuse;
    c.alphaB = StageOperand::One;
  }
  // Only alpha can still name the texture here, since such a colour pair was replaced above.
  // Modulate of texture and diffuse becomes One x Diffuse, the plain diffuse alpha.
  if (!hasTexture) {  // an alpha operation alone reading no texture reads opaque white
    if (c.alphaA == kTexture) c.alphaA = StageOperand::One;
    if (c.alphaB == kTexture) c.alphaB = StageOperand::One;
  }
  // Computed last, after the replacements, so it is false whenever no texture is bound.
  c.textured = c.colourA == kTexture || c.colourB == kTexture || c.alphaA == kTexture || c.alphaB == kTexture;
  return c;
}

}  // namespace vt
