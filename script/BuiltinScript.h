// The show's script, built into the program byte for byte (CR LF line breaks).
#pragma once

#include <cstddef>

namespace vt {

extern const unsigned char kBuiltinScriptBytes[];
extern const std::size_t kBuiltinScriptLength;

inline const char* BuiltinScript() { return reinterpret_cast<const char*>(kBuiltinScriptBytes); }

}  // namespace vt
