#include "player/DemoPlayer.h"

#include "audio/Music.h"
#include "text/AtlasFont.h"

namespace vt {

DemoPlayer::DemoPlayer() = default;

// The show itself never gets here (its end leaves the process at once); tests and the tools
// do, and they want the player to go with everything it made. Registry entries (pictures and
// the object textures the scene readers append) are all the player's; their textures are
// released with them.
DemoPlayer::~DemoPlayer() {
  ownedMusic.clear();
  for (TextureEntry* entry = pictures.head; entry;) {
    TextureEntry* next = entry->next;
    if (entry->texture) entry->texture->Release();
    delete entry;
    entry = next;
  }
  if (flareSurface) flareSurface->Release();
  if (pictureDepth) pictureDepth->Release();
}

}  // namespace vt
