#include "shell/ProblemReport.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vt {
namespace {
const char* g_program = "velturna";
}

void SetProgramName(const char* name) { g_program = name; }

const char* ProgramName() { return g_program; }

void ReportProblem(const char* subject, const char* format, ...) {
  char problem[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(problem, sizeof problem, format, arguments);
  va_end(arguments);
  // An empty subject (a script line with its file name missing) still shows where it would be.
  std::string line = std::string(g_program) + ": " + (*subject ? subject : "''") + ": " + problem + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace vt
