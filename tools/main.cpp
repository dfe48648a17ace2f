// velturna-tool: render, bench, inspect and generate, for people who make and capture the show.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/bench/Bench.h"
#include "tools/generate/Generate.h"
#include "tools/inspect/TextInspect.h"
#include "tools/render/Render.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velturna-tool <render|bench|inspect|generate> ...\n");
    return 2;
  }
  if (std::strcmp(argv[1], "generate") == 0) return vt::gen::RunGenerate(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "inspect") == 0) return vt::tool::RunInspectCommand(argc - 2, argv + 2);
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (std::strcmp(argv[1], "render") == 0) return vt::tool::RunRender(rest);
  if (std::strcmp(argv[1], "bench") == 0) return vt::tool::RunBench(rest);
  std::fprintf(stderr, "velturna-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
