// velturna-tool: play, render, bench, inspect and generate, for people who make and capture the show.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DataFolders.h"
#include "platform/ProblemReport.h"
#include "platform/Version.h"
#include "tools/bench/Bench.h"
#include "tools/generate/Generate.h"
#include "tools/inspect/TextInspect.h"
#include "tools/play/Play.h"
#include "tools/render/Render.h"

namespace {

bool IsHelpOption(const char* word) { return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0; }

// Returns null for a word that is no command. main relies on this: the scan for a later --help is
// skipped, and the word falls through to the "unknown command" line at the end.
const char* UsageOf(const char* command) {
  if (std::strcmp(command, "render") == 0) return vt::tool::kRenderUsage;
  if (std::strcmp(command, "bench") == 0) return vt::tool::kBenchUsage;
  if (std::strcmp(command, "inspect") == 0) return vt::tool::kInspectUsage;
  if (std::strcmp(command, "generate") == 0) return vt::gen::kGenerateUsage;
  if (std::strcmp(command, "play") == 0) return vt::tool::kPlayUsage;
  return nullptr;
}

void PrintAllUsages(std::FILE* to) {
  std::fputs(
      "usage: velturna-tool <play|render|bench|inspect|generate> ... [--data DIR]\n"
      "       velturna-tool --version\n"
      "  --data DIR  look for the script's files in DIR first (else VELTURNA_DATA), then in the\n"
      "              working folder, ../share/velturna beside the program, /usr/share/velturna\n\n",
      to);
  // Each name here has to be one that UsageOf knows, since fputs must not be given a null pointer.
  // A new command therefore needs its line in UsageOf as well as its dispatch in main.
  for (const char* command : {"play", "render", "bench", "inspect", "generate"}) std::fputs(UsageOf(command), to);
}

}  // namespace

int main(int argc, char** argv) {
  vt::SetProgramName("velturna-tool");
  if (argc < 2) {
    PrintAllUsages(stderr);
    return 2;
  }
  if (IsHelpOption(argv[1]) || std::strcmp(argv[1], "help") == 0) {
    PrintAllUsages(stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("velturna-tool %s\n", vt::VersionNumber());
    return 0;
  }
  // "COMMAND --help" anywhere in the words: that command's usage, on stdout.
  if (const char* usage = UsageOf(argv[1]))
    for (int i = 2; i < argc; ++i)
      if (IsHelpOption(argv[i])) {
        // This comes before --data is taken out, so "render --data --help" prints the usage and
        // does not take "--help" for a folder.
        std::fputs(usage, stdout);
        return 0;
      }
  // --data, wherever it stands, is every command's and goes before the command sees its words.
  std::vector<char*> words(argv, argv + argc);
  const char* dataFolder = nullptr;
  // Starts at 2, so the program name and the command keep their places. Only the first --data is
  // taken; a second one stays among the command's own words. With "play --data D --fullscreen", i
  // is 2, two words go, and "play --fullscreen" is left.
  for (size_t i = 2; i < words.size(); ++i) {
    if (std::strcmp(words[i], "--data") == 0) {
      if (i + 1 >= words.size()) {
        vt::ReportProblem("--data", "needs a folder");
        return 2;
      }
      dataFolder = words[i + 1];
      words.erase(words.begin() + long(i), words.begin() + long(i) + 2);
      break;
    }
    if (std::strncmp(words[i], "--data=", 7) == 0) {
      // Points just past the 7 characters of "--data=". The text belongs to the original argv, so
      // it outlives the erase below, which drops only the pointer.
      dataFolder = words[i] + 7;
      words.erase(words.begin() + long(i));
      break;
    }
  }
  vt::UseDataFolders(dataFolder);
  // Counted before the null is added, so that argv[argc] is null as in a real argument list. From
  // here argv points into words, which must not grow again.
  argc = int(words.size());
  words.push_back(nullptr);
  argv = words.data();
  if (std::strcmp(argv[1], "generate") == 0) return vt::gen::RunGenerate(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "inspect") == 0) return vt::tool::RunInspectCommand(argc - 2, argv + 2);
  // Ends before the closing null, from which no std::string may be made.
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (std::strcmp(argv[1], "render") == 0) return vt::tool::RunRender(rest);
  if (std::strcmp(argv[1], "bench") == 0) return vt::tool::RunBench(rest);
  if (std::strcmp(argv[1], "play") == 0) return vt::tool::RunPlay(rest);
  std::fprintf(stderr, "velturna-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
