#include "shell/raster/FastRasterizer.h"

#include "shell/raster/ReferenceRasterizer.h"

namespace vt::raster {

struct FastRasterizer::Impl {
  int threads = 1;
};

FastRasterizer::FastRasterizer() : impl_(std::make_unique<Impl>()) {}
FastRasterizer::~FastRasterizer() = default;
void FastRasterizer::SetThreads(int threads) { impl_->threads = threads; }

void FastRasterizer::DrawTriangles(const DrawState& state, const TLVertex* vertices, uint32_t triangleCount) {
  DrawTrianglesReference(state, vertices, triangleCount);
}

}  // namespace vt::raster
