// Temporary: image decoding lands next.
#include <cstdio>

#include "scene/TextureEntry.h"

namespace vt {

bool TextureEntry::LoadTexture(const char*) { return false; }
bool TextureEntry::LoadKeyedTexture(const char*, uint32_t) { return false; }
bool TextureEntry::LoadAlphaTexture(const char*) { return false; }
bool TextureEntry::MergeAlphaMask(const char*) { return false; }
bool FindOrLoadTexture(PictureList&, const char*, TextureEntry*&) { return false; }

}  // namespace vt
