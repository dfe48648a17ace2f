// The script's load commands as records, in script order, for the load phase to run and
// `velturna-tool inspect` to report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "script/ScriptCursor.h"

namespace vt {

struct LoadCommandLine {
  LoadCommand command = LoadCommand::None;
  std::string word;   // as written, for messages
  size_t offset = 0;  // of the word in the script
  LoadArguments arguments;
  bool endsText = false;  // nothing follows its line: no progress is shown after it
};

// Walks the script from the top; every word that is no load command is skipped with its line.
// Stops before a command whose file name the end of the text cut off.
std::vector<LoadCommandLine> ReadLoadCommands(const char* script);

}  // namespace vt
