// velturna-tool inspect: what the LightWave readers understood of an object or scene file.
#pragma once

namespace vt::inspect {

// inspect [-C DIR] [--keys] FILE: prints JSON on stdout; 0 when the file loaded, 1 when not.
int RunInspect(int argc, char** argv);

}  // namespace vt::inspect
