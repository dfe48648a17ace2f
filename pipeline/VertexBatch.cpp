/*
 * Keeps a device vertex buffer locked so that vertices can be written straight into its memory,
 * and unlocks it just for a draw. Create takes its size from capacity, which must be set
 * beforehand; the public flushes turn count into a number of primitives and leave the rest to
 * Flush. A flush that draws locks again, so vertices may point elsewhere afterwards.
 */
#include "pipeline/VertexBatch.h"

namespace vt {

bool VertexBatch::Create(GraphicsDevice* device) {
  if (Failed(device->CreateVertexBuffer(uint32_t(capacity) * sizeof(TLVertex), 0, VertexFormat::TLVertex, Pool::Default,
                                        &vertexBuffer))) {
    vertexBuffer = nullptr;
    return false;
  }
  void* data = nullptr;
  if (Failed(vertexBuffer->Lock(0, 0, &data, 0))) {
    vertices = nullptr;
    return false;
  }
  vertices = static_cast<TLVertex*>(data);
  device->SetVertexShader(VertexFormat::TLVertex);
  return true;
}

bool VertexBatch::Flush(GraphicsDevice* device, PrimitiveType type, uint32_t primitiveCount) {
  if (count <= 0) return true;
  if (vertexBuffer == nullptr) return false;
  device->SetStreamSource(0, vertexBuffer, sizeof(TLVertex));
  // The device must not draw from a locked buffer, so this comes before DrawPrimitive.
  vertexBuffer->Unlock();
  device->DrawPrimitive(type, 0, primitiveCount);
  device->SetStreamSource(0, nullptr, sizeof(TLVertex));
  void* data = nullptr;
  if (Failed(vertexBuffer->Lock(0, 0, &data, 0))) {
    vertices = nullptr;
    return false;
  }
  vertices = static_cast<TLVertex*>(data);
  return true;
}

bool VertexBatch::FlushTriangles(GraphicsDevice* device) {
  // Integer division leaves out an incomplete triangle: 7 vertices draw 2.
  return Flush(device, PrimitiveType::TriangleList, uint32_t(count) / 3);
}
bool VertexBatch::FlushPoints(GraphicsDevice* device) {
  return Flush(device, PrimitiveType::PointList, uint32_t(count));
}
bool VertexBatch::FlushLines(GraphicsDevice* device) {
  return Flush(device, PrimitiveType::LineList, uint32_t(count) / 2);
}

void VertexBatch::Release() {
  if (vertexBuffer == nullptr) return;
  vertexBuffer->Unlock();
  vertexBuffer->Release();
  vertexBuffer = nullptr;
  vertices = nullptr;
}

}  // namespace vt
