// Where the programs look for the show's files, so an installed show plays from any folder and
// a build tree keeps playing from its own.
#pragma once

#include <string>
#include <vector>

namespace vt {

// The search folders, in order: `chosen` (a command-line choice) or else `fromEnvironment`
// (VELTURNA_DATA) when not empty, the working directory (""), `../share/velturna` beside
// `executable`, then /usr/share/velturna. A folder that is another one already listed (the
// same real path) is left out, so a program in /usr/bin searches /usr/share/velturna once.
std::vector<std::string> DataFolders(const std::string& chosen, const std::string& fromEnvironment,
                                     const std::string& executable);

// Makes the data folders of this process (VELTURNA_DATA, the running executable) the search
// folders of FileOpen. `chosen` may be null.
void UseDataFolders(const char* chosen);

}  // namespace vt
