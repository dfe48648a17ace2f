// The browser build plays MP3 streams only: module music would need libopenmpt built for
// WebAssembly, which the site does not carry.
#include "audio/MusicSource.h"

namespace vt {

std::unique_ptr<MusicSource> OpenModuleSource(const std::string& file, std::string& problem) {
  problem = file + ": module music is not played in the browser";
  return nullptr;
}

}  // namespace vt
