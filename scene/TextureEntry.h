// One texture of the show's texture registry: a script picture's texture or an object's image.
// Entries are linked into the player's PictureList, which doubles as the texture cache
// (searched by file name, ignoring case).
#pragma once

#include <cstdint>

#include "device/GraphicsDevice.h"

namespace vt {

class PictureList;

struct TextureEntry {
  TextureEntry() = default;
  virtual ~TextureEntry() = default;  // a Picture extends its entry

  Texture* texture = nullptr;        // null when nothing is loaded
  GraphicsDevice* device = nullptr;  // set by the creator before loading
  char name[256] = {};               // picture name; empty for object textures
  char fileName[256] = {};           // recorded by LoadTexture only
  TextureEntry* next = nullptr;      // PictureList link
  uint8_t hasAlpha = 0;

  // Loaders. Each returns false and leaves `texture` null on failure.
  bool LoadTexture(const char* file);
  bool LoadKeyedTexture(const char* file, uint32_t colourKey);
  bool LoadAlphaTexture(const char* file);
  bool MergeAlphaMask(const char* maskFile);
};

// Finds a texture by file name (ignoring case) in the cache, or loads it into `entry` and
// appends it. On a match `entry` is pointed at the cached one.
bool FindOrLoadTexture(PictureList& list, const char* file, TextureEntry*& entry);

}  // namespace vt
