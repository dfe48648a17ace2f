// The rules of the device interface that do not depend on how a device draws: which arguments
// a call accepts, and what stage 0's states mean. Both devices check arguments and read stage 0
// through these, so they refuse the same calls and combine the same operands.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"

namespace vt {

bool IsBackBufferFormat(Format format);
bool IsRenderTargetFormat(Format format);  // the back buffer's formats; A4R4G4B4 is refused
bool IsTextureFormat(Format format);       // every colour format

// A windowed back buffer of size 0 takes the presenter's client size (presenter may be null).
void ResolveBackBufferSize(const PresentParameters& parameters, Presenter* presenter, uint32_t& width,
                           uint32_t& height);
// The back buffer and depth buffer a device is created with; maxSide: the largest side it makes.
DeviceResult CheckPresentParameters(const PresentParameters& parameters, uint32_t width, uint32_t height,
                                    uint32_t maxSide);

// Creation arguments. A render-target texture has one level: levels is set to 1 for it.
DeviceResult CheckTextureArguments(uint32_t width, uint32_t height, uint32_t& levels, uint32_t usage, Format format,
                                   Pool pool);
DeviceResult CheckImageSurfaceArguments(uint32_t width, uint32_t height, Format format);
DeviceResult CheckDepthSurfaceArguments(uint32_t width, uint32_t height, Format format);
DeviceResult CheckVertexBufferArguments(uint32_t length);
bool IsVertexFormat(uint32_t vertexFormat);
uint32_t VertexSize(uint32_t vertexFormat);  // bytes of one vertex of a format IsVertexFormat accepts

// A draw's range in the bound stream: InvalidCall for an unknown primitive type, a stride that is
// not the vertex format's size, or vertices past the buffer's end; otherwise vertexCount is set
// (0 for no primitives, which draws nothing).
DeviceResult CheckDrawRange(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, uint32_t vertexFormat,
                            uint32_t stride, uint32_t bufferLength, uint64_t& vertexCount);

// A target and depth buffer for SetRenderTarget (depth may be absent: depthFormat Unknown).
bool RenderTargetsFit(const SurfaceDesc& target, const SurfaceDesc* depth);

// CopyRects' rectangles with the interface's defaults filled in: rects null copies the whole
// source to (0, 0); points null puts each rectangle at its own position.
struct CopyList {
  const Rect* rects;
  const Point* points;  // null: each rect at its own position
  uint32_t count;
  Rect whole;
  Point origin;
  Point At(uint32_t i) const { return points ? points[i] : Point{rects[i].left, rects[i].top}; }
};
// Every rectangle must fit both surfaces before anything is copied; false when one does not.
bool PrepareCopy(const Rect* rects, uint32_t count, const Point* points, uint32_t sourceWidth, uint32_t sourceHeight,
                 uint32_t destinationWidth, uint32_t destinationHeight, CopyList& list);

// Stage 0 normalised to operand pairs: result = A x B per channel, for colour and for alpha.
enum class StageOperand : uint8_t { Diffuse, Texture, One };
struct StageCombine {
  StageOperand colourA = StageOperand::Diffuse, colourB = StageOperand::One;
  StageOperand alphaA = StageOperand::Diffuse, alphaB = StageOperand::One;
  bool textured = false;  // some operand reads the texture
};
// stageStates: stage 0's states by TextureStageState; hasTexture: whether a texture is bound.
StageCombine NormaliseStage0(const uint32_t* stageStates, bool hasTexture);

}  // namespace vt
