// Opening the show's files by the names its data gives them. Names are written with `\` as the
// separator and were made on a file system that ignored letter case, so: `\` becomes `/`, and a
// path that does not exist as written is looked up again folder by folder, ignoring case,
// relative to the working directory (or from `/` for an absolute path).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vt {

// The path to use for `path`: as written (with `/`) when it exists, else the first entry per
// folder that matches ignoring case (an exact match wins). When nothing matches, the path as
// written with `/`, so that opening it fails in the ordinary way.
std::string ResolvePath(const char* path);

// fopen of the resolved path.
FILE* OpenFile(const char* path, const char* mode);

// Reads a whole file. On failure `reason` says why ("cannot open: No such file or directory").
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason);

// Told the resolved path of every file ReadWholeFile is asked for, read or not: a preview
// watches what the show reads. Null: nobody. Returns the previous listener.
using FileReadListener = void (*)(const std::string& resolvedPath);
FileReadListener SetFileReadListener(FileReadListener listener);

}  // namespace vt
