/*
 * Chooses the kind of sink from the output name. The folder test comes first, so an existing
 * folder called `a.mp4` gets PNG frames; only then does the suffix decide.
 */
#include "tools/render/FrameSink.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace vt::tool {

std::unique_ptr<FrameSink> MakePngFrameSink(const std::string& folder);
std::unique_ptr<FrameSink> MakeVideoSink(const std::string& path, bool matroska);

std::unique_ptr<FrameSink> MakeFrameSink(const std::string& out, std::string& error) {
  auto endsWith = [&](const char* suffix) {
    size_t n = std::strlen(suffix);
    if (out.size() < n) return false;
    // Only the name is lowered, so `suffix` must be lower case: `OUT.MP4` matches `.mp4`.
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(out[out.size() - n + i])) != suffix[i]) return false;
    return true;
  };
  struct stat st;
  if (!out.empty() && (out.back() == '/' || (stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))))
    return MakePngFrameSink(out);
  if (endsWith(".mp4")) return MakeVideoSink(out, false);
  if (endsWith(".mkv")) return MakeVideoSink(out, true);
  error = "--out wants a folder (ending in /), a .mp4 or a .mkv file (got '" + out + "')";
  return nullptr;
}

}  // namespace vt::tool
