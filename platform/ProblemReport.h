// The one form of every problem line on stderr: "<program>: <subject>: <problem>", where the
// subject is what the line is about: the file that failed to load, the command-line argument,
// the script. One line each, written at once so lines from two threads never mix.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// "velturna" unless the program says otherwise (velturna-tool does); the name is kept, not
// copied.
void SetProgramName(const char* name);
const char* ProgramName();

// Prints "<program>: <subject>: <problem>\n", the problem formatted like printf. Subject and
// problem go through Printable: a problem often quotes what a bad file holds.
void ReportProblem(const char* subject, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with the problem as it stands; a zero byte in it (quoted from a file) is shown too.
void ReportProblem(const char* subject, const std::string& problem);

// Told every problem line as it is printed (without its line break): a preview shows the last
// one over the picture. Null: nobody. Returns the previous listener.
using ProblemListener = void (*)(const std::string& line);
ProblemListener SetProblemListener(ProblemListener listener);

// The text with control characters and bytes that are not UTF-8 shown as \xNN, so a line
// about a binary file stays one line a terminal shows as it is.
std::string Printable(std::string_view text);

}  // namespace vt
