// The one version number of the programs, the package and the manual pages (the build's project
// version).
#pragma once

namespace vt {

const char* VersionNumber();

}  // namespace vt
