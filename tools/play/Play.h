// velturna-tool play: a preview window for people making a show.
#pragma once

#include <string>
#include <vector>

namespace vt::tool {

extern const char* const kPlayUsage;
int RunPlay(std::vector<std::string> args);

}  // namespace vt::tool
