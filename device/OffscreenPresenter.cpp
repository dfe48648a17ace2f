/*
 * Receives finished frames without showing them: each presented frame is counted and, while
 * keepFrames is set, copied over the previous one together with its size and format. PixelArgb and
 * WritePng read that packed copy, so until a first frame has been kept they return 0 and false.
 */
#include "device/OffscreenPresenter.h"

#include <cstdio>
#include <cstring>

#include "device/PngWriter.h"
#include "device/raster/PixelFormat.h"

namespace vt {

OffscreenPresenter::OffscreenPresenter(uint32_t width, uint32_t height, Format desktopFormat)
    : desktopMode{width, height, 60, desktopFormat}, clientWidth(width), clientHeight(height) {}

void OffscreenPresenter::GetClientSize(uint32_t& width, uint32_t& height) {
  width = clientWidth;
  height = clientHeight;
}

DisplayMode OffscreenPresenter::GetDesktopMode() { return desktopMode; }

void OffscreenPresenter::Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) {
  ++frameCount;
  // The count has already gone up, so dropped frames are counted too; pixels is not touched on
  // this path and may be null.
  if (!keepFrames) return;
  size_t rowBytes = size_t(width) * size_t(BytesPerPixel(format));
  frame.resize(rowBytes * height);  // same size every frame: no allocation after the first
  frameWidth = width;
  frameHeight = height;
  frameFormat = format;
  const uint8_t* src = static_cast<const uint8_t*>(pixels);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(frame.data() + y * rowBytes, src + size_t(y) * size_t(pitch), rowBytes);
}

uint32_t OffscreenPresenter::PixelArgb(uint32_t x, uint32_t y) const {
  if (x >= frameWidth || y >= frameHeight || frame.empty()) return 0;
  int bpp = BytesPerPixel(frameFormat);
  // Rows are packed, so with 4 bytes per pixel and a width of 100, pixel (5, 2) starts at byte 205
  // x 4 = 820.
  return raster::ReadArgb(frameFormat, frame.data() + (size_t(y) * frameWidth + x) * size_t(bpp));
}

bool OffscreenPresenter::WritePng(const std::string& path) const {
  if (frame.empty()) {
    std::fprintf(stderr, "%s: no frame has been presented\n", path.c_str());
    return false;
  }
  return WriteImagePng(frame.data(), int32_t(frameWidth) * BytesPerPixel(frameFormat), frameWidth, frameHeight,
                       frameFormat, path);
}

}  // namespace vt
