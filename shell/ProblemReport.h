// The one form of every problem line on stderr: "<program>: <subject>: <problem>", where the
// subject is what the line is about: the file that failed to load, the command-line argument,
// the script. One line each, written at once so lines from two threads never mix.
#pragma once

namespace vt {

// "velturna" unless the program says otherwise (velturna-tool does); the name is kept, not
// copied.
void SetProgramName(const char* name);
const char* ProgramName();

// Prints "<program>: <subject>: <problem>\n", the problem formatted like printf.
void ReportProblem(const char* subject, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vt
