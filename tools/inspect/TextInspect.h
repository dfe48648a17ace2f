// `velturna-tool inspect` for the show's text files: what the player understands of a script or
// a key map, as JSON. It also chooses which inspector a file goes to: LightWave objects and
// scenes go to the scene inspector (Inspect.h).
#pragma once

#include <string>

namespace vt::tool {

// args: the words after "inspect". Returns the process exit code.
int RunInspectCommand(int argc, char** argv);
extern const char* const kInspectUsage;

// The JSON report of a script text (zero-terminated, CR LF lines); `source` names it.
// Warnings go into the report, not to stderr.
std::string InspectScript(const char* text, const std::string& source);
// The JSON report of a key-map file; false with one line on stderr when it does not parse.
bool InspectKeyMap(const std::string& file, std::string& json);
// Whether a text looks like a key map: its first six words are label, number, label, number,
// label, number.
bool LooksLikeKeyMap(const std::string& text);

}  // namespace vt::tool
