// velturna-tool: render, bench, inspect and generate, for people who make and capture the show.
#include <cstdio>
#include <cstring>

#include "tools/generate/Generate.h"
#include "tools/inspect/Inspect.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velturna-tool <render|bench|inspect|generate> ...\n");
    return 2;
  }
  if (std::strcmp(argv[1], "generate") == 0) return vt::gen::RunGenerate(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "inspect") == 0) return vt::inspect::RunInspect(argc - 2, argv + 2);
  std::fprintf(stderr, "velturna-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
