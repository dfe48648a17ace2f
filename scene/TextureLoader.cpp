// The four ways a picture loads its image, and the texture cache lookup by file name. Every load
// picks its size and format by the free texture memory: plenty loads the image as it is in 32
// bits, little loads it at 256 x 256 in 16 bits.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ProblemReport.h"
#include "scene/NamedList.h"
#include "scene/TextureEntry.h"
#include "scene/TextureFile.h"

namespace vt {
namespace {

bool LargeMemory(GraphicsDevice& device) { return device.GetAvailableTextureMem() > kLargeTextureMemory; }

TextureFileRequest SmallRequest(Format format) {
  TextureFileRequest request;
  request.width = request.height = 256;
  request.mipLevels = 1;
  request.format = format;
  return request;
}

bool Load(TextureEntry& entry, const char* file, const TextureFileRequest& request) {
  if (!entry.device) {
    ReportProblem(file, "cannot load texture: no device");
    return false;
  }
  std::string reason;
  if (!CreateTextureFromFile(*entry.device, file, request, &entry.texture, reason)) {
    ReportProblem(file, "cannot load texture: %s", reason.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool TextureEntry::LoadTexture(const char* file) {
  TextureFileRequest request;
  if (device && LargeMemory(*device)) {
    request.format = Format::A8R8G8B8;  // full chain at the file's size
  } else {
    request = SmallRequest(Format::R5G6B5);
  }
  if (!Load(*this, file, request)) return false;
  std::snprintf(fileName, sizeof fileName, "%s", file);
  return true;
}

bool TextureEntry::LoadKeyedTexture(const char* file, uint32_t colourKey) {
  TextureFileRequest request;
  if (device && LargeMemory(*device)) {
    request.mipLevels = 1;
  } else {
    request = SmallRequest(Format::A1R5G5B5);
  }
  // Added as given (wrapping): a key with bits above 24 names a colour that is not opaque.
  request.colourKey = 0xFF000000u + colourKey;
  if (!Load(*this, file, request)) return false;
  hasAlpha = 1;
  return true;
}

bool TextureEntry::LoadAlphaTexture(const char* file) {
  TextureFileRequest request;
  if (device && LargeMemory(*device)) {
    request.mipLevels = 1;
  } else {
    request = SmallRequest(Format::A1R5G5B5);
  }
  if (!Load(*this, file, request)) return false;
  hasAlpha = 1;
  return true;
}

bool TextureEntry::MergeAlphaMask(const char* maskFile) {
  if (!texture || !device) {
    ReportProblem(maskFile, "cannot merge alpha mask: the picture has no texture");
    return false;
  }
  SurfaceDesc desc;
  if (Failed(texture->GetLevelDesc(0, desc))) {
    ReportProblem(maskFile, "cannot merge alpha mask: no texture level to merge into");
    return false;
  }
  if (LargeMemory(*device)) {
    // The merge writes an alpha byte into 32-bit pixels; a 16-bit texture has none.
    if (desc.format != Format::A8R8G8B8 && desc.format != Format::X8R8G8B8) {
      ReportProblem(maskFile, "alpha mask not merged: the picture's texture is not 32-bit");
    } else {
      TextureFileRequest request;
      request.width = desc.width;
      request.height = desc.height;
      request.mipLevels = 1;
      request.format = Format::X8R8G8B8;
      request.pool = Pool::SystemMemory;
      Texture* mask = nullptr;
      std::string reason;
      if (!CreateTextureFromFile(*device, maskFile, request, &mask, reason)) {
        ReportProblem(maskFile, "cannot load alpha mask: %s", reason.c_str());
        return false;
      }
      LockedRect m, d;
      if (Succeeded(mask->LockRect(0, m, nullptr, 0))) {
        if (Succeeded(texture->LockRect(0, d, nullptr, 0))) {
          for (uint32_t y = 0; y < desc.height; ++y) {
            const uint8_t* maskRow = static_cast<const uint8_t*>(m.bits) + size_t(y) * size_t(m.pitch);
            uint8_t* row = static_cast<uint8_t*>(d.bits) + size_t(y) * size_t(d.pitch);
            for (uint32_t x = 0; x < desc.width; ++x) {
              uint32_t mp, dp;
              std::memcpy(&mp, maskRow + x * 4, 4);
              std::memcpy(&dp, row + x * 4, 4);
              dp = ((mp >> 16) & 0xFF) << 24 | (dp & 0x00FFFFFF);
              std::memcpy(row + x * 4, &dp, 4);
            }
          }
          texture->UnlockRect(0);
        }
        mask->UnlockRect(0);
      }
      mask->Release();
    }
  }
  hasAlpha = 1;
  return true;
}

bool FindOrLoadTexture(PictureList& list, const char* file, TextureEntry*& entry) {
  for (TextureEntry* cached = list.head; cached; cached = cached->next) {
    if (::strcasecmp(cached->fileName, file) == 0) {
      entry = cached;
      return true;
    }
  }
  if (!entry->LoadTexture(file)) return false;
  list.Append(entry);
  return true;
}

}  // namespace vt
