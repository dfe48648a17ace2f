/*
 * Records how files stood on disk and compares that with a fresh look. Changed leaves the records
 * as they are, so it keeps returning true until Merge or Clear replaces them.
 */
#include "tools/play/FileWatch.h"

#include <sys/stat.h>

namespace vt::tool {

FileWatch::State FileWatch::Stat(const std::string& path) {
  struct stat info;
  // A file that cannot be looked up gets the default state, so one that appears later counts as
  // changed.
  if (::stat(path.c_str(), &info) != 0) return State{};
  return State{true, static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
               static_cast<long long>(info.st_size)};
}

void FileWatch::Note(const std::string& path) {
  if (!files_.contains(path)) files_.emplace(path, Stat(path));
}

void FileWatch::Merge(const FileWatch& newer) {
  for (const auto& [path, state] : newer.files_) files_[path] = state;
}

bool FileWatch::Changed(std::string& which) const {
  for (const auto& [path, state] : files_) {
    if (!(Stat(path) == state)) {
      which = path;
      return true;
    }
  }
  return false;
}

}  // namespace vt::tool
