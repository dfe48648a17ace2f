// A device vertex buffer that stays locked between draws so writers store vertices straight into
// it; one flush draws everything written since the last flush as one primitive list.
// Invariant kept by the writers' room checks: 0 <= count <= capacity.
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"
#include "device/TLVertex.h"

namespace vt {

class VertexBatch {
 public:
  VertexBatch() = default;
  virtual ~VertexBatch() = default;  // releases nothing: Release() does

  bool Create(GraphicsDevice* device);
  // Each draws `count` vertices as its primitive type, then locks again. They do not reset
  // count: the caller does. An empty batch makes no device call.
  bool FlushTriangles(GraphicsDevice* device);
  bool FlushPoints(GraphicsDevice* device);
  bool FlushLines(GraphicsDevice* device);
  void Release();

  // Writers must not store when this is false (creation or a re-lock failed).
  bool CanWrite() const { return vertices != nullptr; }

  VertexBuffer* vertexBuffer = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  TLVertex* vertices = nullptr;

 private:
  bool Flush(GraphicsDevice* device, PrimitiveType type, uint32_t primitiveCount);
};

}  // namespace vt
