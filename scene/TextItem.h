// A text file loaded by the script (`loadtext`): its raw bytes with a zero byte appended.
#pragma once

#include <vector>

#include "scene/NamedList.h"

namespace vt {

class TextItem : public ListItem {
 public:
  const char* Name() const override { return name; }

  std::vector<char> text;  // whole file, raw bytes, zero-terminated
  char name[2560] = {};
};

}  // namespace vt
