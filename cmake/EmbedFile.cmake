# Turns INPUT into a C++ source defining the bytes as one array, exactly as stored on disk.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from the show's script; do not edit.\n#include <cstddef>\nnamespace vt {\nextern const unsigned char kBuiltinScriptBytes[];\nextern const std::size_t kBuiltinScriptLength;\nconst unsigned char kBuiltinScriptBytes[] = {\n${bytes}0x00};\nconst std::size_t kBuiltinScriptLength = ${byte_count};\n}\n")
