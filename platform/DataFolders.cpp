/*
 * Builds the ordered list of folders in which relative file names are looked up and hands it to
 * FileOpen. UseDataFolders gathers the inputs from the process; DataFolders works from its
 * arguments and drops repeats by comparing FolderKey results. A folder that does not exist stays
 * in the list, since a missing one still gets a key.
 */
#include "platform/DataFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/FileOpen.h"

namespace vt {
namespace {

// What identifies a folder: its real path when it exists, else its name made absolute.
std::string FolderKey(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) real = std::filesystem::absolute(path, error).lexically_normal();
  if (!real.has_filename()) real = real.parent_path();  // "dir/" is "dir"
  return real.string();
}

std::string ExecutablePath() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating zero, so the length bounds the string. On failure the empty
  // result makes DataFolders leave out the folder beside the executable.
  return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

}  // namespace

std::vector<std::string> DataFolders(const std::string& chosen, const std::string& fromEnvironment,
                                     const std::string& executable) {
  std::vector<std::string> candidates;
  if (!chosen.empty()) {
    candidates.push_back(chosen);
  } else if (!fromEnvironment.empty()) {
    candidates.push_back(fromEnvironment);
  }
  candidates.push_back("");
  if (!executable.empty()) {
    // /opt/show/bin/player gives /opt/show/share/velturna once normalised.
    const std::filesystem::path beside = std::filesystem::path(executable).parent_path() / "../share/velturna";
    candidates.push_back(beside.lexically_normal().string());
  }
  candidates.push_back("/usr/share/velturna");

  // If chosen is ".", its key equals this one: "" is listed first and the later "" is skipped as
  // seen.
  const std::string workingKey = FolderKey("");
  std::vector<std::string> folders;
  std::vector<std::string> keys;
  for (const std::string& candidate : candidates) {
    const std::string key = FolderKey(candidate);
    bool seen = false;
    for (const std::string& earlier : keys) seen = seen || earlier == key;
    if (seen) continue;
    // The working directory is written "" wherever it comes, so names found there stay relative.
    folders.push_back(key == workingKey ? std::string() : candidate);
    keys.push_back(key);
  }
  return folders;
}

void UseDataFolders(const char* chosen) {
  const char* environment = std::getenv("VELTURNA_DATA");
  SetSearchFolders(DataFolders(chosen ? chosen : "", environment ? environment : "", ExecutablePath()));
}

}  // namespace vt
