#include "shell/Application.h"

namespace vt {
int RunApplication(int, char**) { return 0; }
}
