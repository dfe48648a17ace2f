// `velturna-tool bench`: the show drawn offscreen as fast as it goes, with frame-time figures.
#pragma once

#include <string>
#include <vector>

namespace vt::tool {

// args: the words after "bench". Returns the process exit code.
int RunBench(std::vector<std::string> args);
extern const char* const kBenchUsage;

}  // namespace vt::tool
