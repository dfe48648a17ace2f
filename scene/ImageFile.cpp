// JPEG (libjpeg) and PNG (libpng) decoding. Both libraries report errors by calling back into
// us; we leave the library through longjmp so that a broken file is an error, not an exit.
#include "scene/ImageFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "device/GraphicsDevice.h"
#include "platform/FileOpen.h"

namespace vt {
namespace {

constexpr uint64_t kMaxPixels = uint64_t(kMaxTextureSide) * kMaxTextureSide;  // more is not a texture here

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}
// Corrupt-data warnings are passed over (the image still decodes), but data that ends early is
// a truncated file: libjpeg would fill the rest with grey, which would hide the damage.
void JpegWarning(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Image& image, std::string& reason) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegWarning;
  std::vector<uint8_t> row;
  if (setjmp(error.jump)) {
    reason = std::string("bad JPEG data: ") + error.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Judged before decompression starts, which allocates for the size the header claims (for a
  // progressive file, the whole image's coefficients).
  if (uint64_t(info.image_width) * info.image_height > kMaxPixels) {
    reason = "image too large";
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;  // greyscale and YCbCr alike become r, g, b
  jpeg_start_decompress(&info);
  image.width = info.output_width;
  image.height = info.output_height;
  image.hasAlpha = false;
  image.pixels.assign(size_t(image.width) * image.height, 0);
  row.resize(size_t(image.width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const uint32_t y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    uint32_t* out = &image.pixels[size_t(y) * image.width];
    for (uint32_t x = 0; x < image.width; ++x)
      out[x] = 0xFF000000u | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

struct PngSource {
  const std::vector<uint8_t>* bytes;
  size_t offset;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes->size() - source->offset) png_error(png, "file ends early");
  std::memcpy(out, source->bytes->data() + source->offset, length);
  source->offset += length;
}

struct PngMessages {
  char last[200] = "unknown error";
};
void PngError(png_structp png, png_const_charp message) {
  auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
  std::snprintf(messages->last, sizeof messages->last, "%s", message);
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// libpng allocates (and clears) what a chunk's length claims before it reads the chunk, so a
// file of a hundred bytes whose text chunk claims 2 GB cost 2 GB. Every chunk up to the end
// chunk must lie inside the file, which bounds what libpng allocates by the file's size.
bool ChunksInsideFile(const std::vector<uint8_t>& bytes) {
  size_t offset = 8;
  while (bytes.size() - offset >= 8) {
    const uint8_t* p = &bytes[offset];
    const uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    const size_t room = bytes.size() - offset - 8;  // for the data and its CRC
    if (room < 4 || length > room - 4) return false;
    if (std::memcmp(p + 4, "IEND", 4) == 0) break;
    offset += 12 + size_t(length);
  }
  return true;
}

bool DecodePng(const std::vector<uint8_t>& bytes, Image& image, std::string& reason) {
  if (!ChunksInsideFile(bytes)) {
    reason = "bad PNG data: a chunk runs past the end of the file";
    return false;
  }
  PngMessages messages;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, PngError, PngWarning);
  if (!png) {
    reason = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    reason = "out of memory";
    return false;
  }
  PngSource source{&bytes, 0};
  std::vector<png_bytep> rows;
  std::vector<uint8_t> rgba;
  if (setjmp(png_jmpbuf(png))) {
    reason = std::string("bad PNG data: ") + messages.last;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  if (uint64_t(width) * height > kMaxPixels) png_error(png, "image too large");
  png_set_expand(png);  // palette, low-depth grey and tRNS to 8-bit channels
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
  rgba.resize(size_t(width) * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &rgba[size_t(y) * width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  image.width = width;
  image.height = height;
  image.hasAlpha = alpha;
  image.pixels.resize(size_t(width) * height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    image.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  return true;
}

}  // namespace

bool DecodeImage(const std::vector<uint8_t>& bytes, Image& image, std::string& reason) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return DecodePng(bytes, image, reason);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return DecodeJpeg(bytes, image, reason);
  reason = bytes.empty() ? "empty file" : "not a JPEG or PNG image";
  return false;
}

bool LoadImageFile(const char* path, Image& image, std::string& reason) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(path, bytes, reason) && DecodeImage(bytes, image, reason);
}

}  // namespace vt
