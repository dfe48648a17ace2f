// Opening the show's files by the names its data gives them. Names are written with `\` as the
// separator and were made on a file system that ignored letter case, so: `\` becomes `/`, and a
// path that does not exist as written is looked up again folder by folder, ignoring case. A
// relative name is looked up in each search folder in turn (by default the working directory
// alone; the programs add where an installed show keeps its data), an absolute one from `/`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vt {

// The folders relative names are looked up in, in order; "" is the working directory. The
// first folder that holds the file wins, so each file is found on its own.
void SetSearchFolders(std::vector<std::string> folders);
const std::vector<std::string>& SearchFolders();

// The path to use for `path`: in the first search folder that has it, as written (with `/`)
// when that exists, else the first entry per folder that matches ignoring case (an exact match
// wins). When no folder has it, the path as written with `/`, so that opening it fails in the
// ordinary way.
std::string ResolvePath(const char* path);

// fopen of the resolved path.
FILE* OpenFile(const char* path, const char* mode);

// Reads a whole file. On failure `reason` says why ("cannot open: No such file or directory";
// for a relative name missing from several search folders, "not found in" and every folder).
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason);

// Told the resolved path of every file ReadWholeFile is asked for, read or not: a preview
// watches what the show reads. Null: nobody. Returns the previous listener.
using FileReadListener = void (*)(const std::string& resolvedPath);
FileReadListener SetFileReadListener(FileReadListener listener);

}  // namespace vt
