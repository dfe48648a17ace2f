// Keys of ours for the page's keyboard events, by KeyboardEvent.code (the key's place, so a
// layout's letters do not move it); Other for one we have no name for.
#pragma once

#include "host/Keys.h"

namespace vt {

Key KeyOfDomCode(const char* code);

}  // namespace vt
