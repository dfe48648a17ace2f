/*
 * Returns the VELTURNA_VERSION macro, which must expand to a string.
 */
#include "platform/Version.h"

namespace vt {

const char* VersionNumber() { return VELTURNA_VERSION; }

}  // namespace vt
