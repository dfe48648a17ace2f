// `velturna-tool render`: the show captured to PNG frames or a video, on a fixed-step clock.
#pragma once

#include <string>
#include <vector>

namespace vt::tool {

// args: the words after "render". Returns the process exit code.
int RunRender(std::vector<std::string> args);
extern const char* const kRenderUsage;

}  // namespace vt::tool
