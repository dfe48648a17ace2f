// The record a caller fills before handing triangles and edges to the emitters, and the emitters
// themselves: they clip in screen space against the target and append TLVertex records to the
// batch, flushing it when it is full.
//
// Use: Reset() a fresh context, set the fields you need, then per primitive point the corner slots
// at your records and call an emitter. The emitters substitute corners while clipping and always
// return with the slots as they found them. When the group is done, flush the batch with the
// primitive type you wrote and set its count to 0.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"
#include "pipeline/CornerRecords.h"
#include "pipeline/VertexBatch.h"

namespace vt {

struct RasterContext {
  const ScreenPoint* points[3] = {nullptr, nullptr, nullptr};
  const Shade* shades[3] = {nullptr, nullptr, nullptr};
  const TexCoord* texCoords[3] = {nullptr, nullptr, nullptr};  // textured emitter only
  uint32_t colour = 0;                                         // 0x00RRGGBB; untextured triangles and lines
  int32_t width = 0;                                           // target size in pixels
  int32_t height = 0;
  double fogRange = 0.0;             // depth of total fog; 0 writes no fog at all
  bool fogFadesAlpha = false;        // textured emitter: fog also fades the diffuse alpha
  int32_t transparency = -1;         // -1 opaque, else 0 (opaque) .. 255 (invisible)
  GraphicsDevice* device = nullptr;  // handed to the batch when it must be flushed
  VertexBatch* batch = nullptr;

  // Opaque, no fog-faded alpha; every other field is left as it is.
  void Reset();

  // True when the screen corners do not run clockwise (y down): counter-clockwise, degenerate or
  // not a number.
  bool IsBackFacing() const;

  void EmitTriangle();          // points, shades, colour
  void EmitTexturedTriangle();  // points, shades, texCoords

  // Lines are confined to the last pixel row and column; slots are 0..2.
  void EmitLine(int32_t first, int32_t second);
  void EmitTriangleEdges();  // edges 0-1, 0-2, 1-2
};

}  // namespace vt
