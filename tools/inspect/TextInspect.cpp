// Chooses the inspector. To the scene inspector: its own options (-C, --keys), names ending in
// .lwo or .lws, and files that begin like LightWave objects ("FORM") or scenes ("LWSC"). To the
// key-map report: --keymap, or a file whose first six words are label/number pairs. Everything
// else (or --script) is read as a script.
#include "tools/inspect/TextInspect.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/FileOpen.h"
#include "tools/inspect/Inspect.h"

namespace vt::tool {

const char* const kInspectUsage =
    "usage: velturna-tool inspect [--script|--keymap] FILE     (scripts and key maps)\n"
    "       velturna-tool inspect [-C DIR] [--keys] FILE.lwo|FILE.lws\n";

namespace {

bool EndsWithIgnoringCase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool BeginsWith(const std::vector<uint8_t>& bytes, const char* magic) {
  size_t n = std::strlen(magic);
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

}  // namespace

int RunInspectCommand(int argc, char** argv) {
  enum class Kind { Guess, Script, KeyMap, LightWave } kind = Kind::Guess;
  std::string file;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script") {
      kind = Kind::Script;
    } else if (a == "--keymap") {
      kind = Kind::KeyMap;
    } else if (a == "-C" || a == "--keys") {
      return inspect::RunInspect(argc, argv);
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      std::fprintf(stderr, "velturna-tool inspect: unexpected argument '%s'\n", a.c_str());
      std::fputs(kInspectUsage, stderr);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs(kInspectUsage, stderr);
    return 2;
  }
  if (kind == Kind::Guess && (EndsWithIgnoringCase(file, ".lwo") || EndsWithIgnoringCase(file, ".lws")))
    return inspect::RunInspect(argc, argv);
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(file.c_str(), bytes, reason)) {
    std::fprintf(stderr, "velturna-tool inspect: %s: %s\n", file.c_str(), reason.c_str());
    return 1;
  }
  std::string text(bytes.begin(), bytes.end());
  if (kind == Kind::Guess) {
    if (BeginsWith(bytes, "FORM") || BeginsWith(bytes, "LWSC")) return inspect::RunInspect(argc, argv);
    kind = LooksLikeKeyMap(text) ? Kind::KeyMap : Kind::Script;
  }
  if (kind == Kind::KeyMap) {
    std::string json;
    if (!InspectKeyMap(file, json)) return 1;
    std::fputs(json.c_str(), stdout);
    return 0;
  }
  // The script is a zero-terminated text, as the player reads it.
  std::fputs(InspectScript(text.c_str(), file).c_str(), stdout);
  return 0;
}

}  // namespace vt::tool
