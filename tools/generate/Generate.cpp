// Command line of the generator: which parts to make, where, and a summary when done.
#include "tools/generate/Generate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace vt::gen {
// Turns the command line into a set of wanted parts, runs the generator function of each and
// prints a summary. Parsing ends before the directory is made, so a bad argument returns 2 with
// nothing written; later failures return 1. The music runs on its own thread while the other parts
// run in turn on the calling one. Both sides record files in the shared GenerateStats, which is
// read back only after the join.
const char* const kGenerateUsage =
    "usage: velturna-tool generate OUTDIR [--only PART[,PART...]] [--music-seconds S]\n"
    "parts: scenes pictures masks textures font music module (default: all)\n";

namespace {

// These names must match the strings given to wanted() below, or --only would accept a part that
// never runs.
const char* const kParts[] = {"scenes", "pictures", "masks", "textures", "font", "music", "module"};

void Usage() { std::fputs(kGenerateUsage, stderr); }

}  // namespace

int RunGenerate(int argc, char** argv) {
  std::string dir;
  std::set<std::string> only;
  double musicSeconds = kMusicSeconds;
  // Starts at 0, so argv must hold just the arguments, without program or command name.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--only" && i + 1 < argc) {
      std::string list = argv[++i];
      size_t start = 0;
      // The <= gives an empty tail its own pass: "font," ends with start = 5 = size, and the empty
      // part is rejected as unknown.
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string part = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (std::find(std::begin(kParts), std::end(kParts), part) == std::end(kParts)) {
          std::fprintf(stderr, "generate: unknown part '%s'\n", part.c_str());
          Usage();
          return 2;
        }
        only.insert(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--music-seconds" && i + 1 < argc) {
      musicSeconds = std::atof(argv[++i]);
      // Written as a negation so that NaN is refused too; atof returns 0 for text that is no
      // number.
      if (!(musicSeconds > 0.0)) {
        std::fprintf(stderr, "generate: --music-seconds needs a positive number\n");
        return 2;
      }
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      Usage();
      return 2;
    }
  }
  if (dir.empty()) {
    Usage();
    return 2;
  }
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "generate: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  auto wanted = [&](const char* part) { return only.empty() || only.count(part) != 0; };

  auto t0 = std::chrono::steady_clock::now();
  GenerateStats stats;
  bool musicOk = true;
  // The music (synthesis and MP3 encoding) is the longest part; it runs beside the rest.
  std::thread music;
  if (wanted("music")) music = std::thread([&] { musicOk = GenerateMusic(dir, stats, musicSeconds); });
  bool ok = true;
  // The call stands left of && so that it runs even after an earlier part has failed.
  if (wanted("scenes")) ok = GenerateScenes(dir, stats) && ok;
  if (wanted("textures")) ok = GenerateTextures(dir, stats) && ok;
  if (wanted("masks")) ok = GenerateMasks(dir, stats) && ok;
  if (wanted("pictures")) ok = GeneratePictures(dir, stats) && ok;
  if (wanted("font")) ok = GenerateFont(dir, stats) && ok;
  if (wanted("module")) ok = GenerateModule(dir, stats) && ok;
  // musicOk and stats.files are read without a lock below, which is valid only once the thread has
  // ended.
  if (music.joinable()) music.join();
  ok = ok && musicOk;

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  size_t total = 0;
  for (const auto& f : stats.files) total += f.second;
  std::fprintf(stderr, "generate: %zu files, %.1f MB in %s, %.1f s%s\n", stats.files.size(), double(total) / 1e6,
               dir.c_str(), seconds, ok ? "" : " (with errors)");
  return ok ? 0 : 1;
}

}  // namespace vt::gen
