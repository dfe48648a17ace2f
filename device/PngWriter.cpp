/*
 * Encodes pixels as PNG files with 8 bits per channel. A surface is locked and passed on as an
 * image, an image or ARGB buffer supplies a routine that fills one ARGB row, and the shared
 * template does the libpng work, pulling a row at a time and reordering its bytes.
 */
#include "device/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "device/raster/PixelFormat.h"

namespace vt {

namespace {

bool HasAlpha(Format f) { return f == Format::A8R8G8B8 || f == Format::A1R5G5B5 || f == Format::A4R4G4B4; }

// rowSource(y, argbRow) fills one row of ARGB.
template <class RowSource>
bool WritePng(uint32_t width, uint32_t height, bool withAlpha, const std::string& path, RowSource rowSource) {
  if (width == 0 || height == 0) {
    std::fprintf(stderr, "%s: cannot write an empty image\n", path.c_str());
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "%s: cannot open for writing\n", path.c_str());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // libpng accepts a null png here, so one call covers both failures; info is null either way
    // and needs no freeing.
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    std::fprintf(stderr, "%s: cannot start the PNG writer\n", path.c_str());
    return false;
  }
  // Both buffers are built before setjmp: libpng reports errors by longjmp, which must not jump
  // over the construction or destruction of C++ objects.
  std::vector<uint32_t> argb(width);
  std::vector<uint8_t> bytes(size_t(width) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::fprintf(stderr, "%s: writing the PNG failed\n", path.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int channels = withAlpha ? 4 : 3;
  for (uint32_t y = 0; y < height; ++y) {
    rowSource(y, argb.data());
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t c = argb[x];
      // PNG stores bytes in R, G, B, A order whatever the machine's byte order, hence the shifts:
      // 0x80FF4020 becomes FF 40 20, then 80 with alpha. Without alpha the pixels are 3 bytes
      // apart and the buffer's last quarter stays unused.
      uint8_t* p = bytes.data() + size_t(x) * size_t(channels);
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      if (withAlpha) p[3] = uint8_t(c >> 24);
    }
    png_write_row(png, bytes.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "%s: writing the PNG failed\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteArgbPng(const uint32_t* pixels, int32_t pitch, uint32_t width, uint32_t height, bool withAlpha,
                  const std::string& path) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(pixels);
  return WritePng(width, height, withAlpha, path, [&](uint32_t y, uint32_t* row) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(base + size_t(y) * size_t(pitch));
    for (uint32_t x = 0; x < width; ++x) row[x] = src[x];
  });
}

bool WriteImagePng(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format,
                   const std::string& path) {
  // An unsupported format is turned away before the file is opened, so an existing file of that
  // name keeps its contents.
  if (!raster::IsColourFormat(format)) {
    std::fprintf(stderr, "%s: the image's pixel format cannot be written\n", path.c_str());
    return false;
  }
  const uint8_t* base = static_cast<const uint8_t*>(pixels);
  return WritePng(width, height, HasAlpha(format), path, [&](uint32_t y, uint32_t* row) {
    raster::ConvertRowToArgb(format, base + size_t(y) * size_t(pitch), row, width);
  });
}

bool WriteSurfacePng(Surface* surface, const std::string& path) {
  if (surface == nullptr) {
    std::fprintf(stderr, "%s: no surface to write\n", path.c_str());
    return false;
  }
  SurfaceDesc desc;
  surface->GetDesc(desc);
  LockedRect locked;
  if (Failed(surface->LockRect(locked, nullptr, 0))) {
    std::fprintf(stderr, "%s: the surface cannot be locked\n", path.c_str());
    return false;
  }
  // The pixels may be read only while locked, so the whole file is written before unlocking, which
  // happens whether or not writing succeeded.
  bool ok = WriteImagePng(locked.bits, locked.pitch, desc.width, desc.height, desc.format, path);
  surface->UnlockRect();
  return ok;
}

}  // namespace vt
