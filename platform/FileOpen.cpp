// Path resolution that forgives `\` separators and letter case (see FileOpen.h).
#include "platform/FileOpen.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vt {
namespace {

FileReadListener g_fileReadListener = nullptr;
// Never empty, because SetSearchFolders puts "" in place of an empty list;
// SearchesBeyondWorkingDirectory relies on that when it reads element 0.
std::vector<std::string> g_searchFolders{""};

// True for folders as well as files, since ResolveUnder also tests the leading parts of a path
// with it. stat follows links, so a dangling one counts as missing.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of `folder` named `name` ignoring case; the smallest such name when several differ
// only in case, so the choice does not depend on directory order.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    // The flag, not an empty `found`, marks the first match: ResolveUnder passes `found` in
    // already holding the name it seeks, which must not take part in the comparison.
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    any = true;
  }
  ::closedir(dir);
  return any;
}

// `written` (with `/`) under `root` ("" the working directory, "/" for an absolute path),
// folder by folder, ignoring case where the exact name is not there.
bool ResolveUnder(const std::string& root, const std::string& written, std::string& resolved) {
  const std::string asWritten = root.empty() || root == "/" ? written : root + "/" + written;
  if (Exists(asWritten)) {
    resolved = asWritten;
    return true;
  }
  resolved = root;
  size_t start = 0;
  // With "Data/Pic.tga" under "" and data/pic.tga on disk, resolved grows from "" to "data" and
  // then "data/pic.tga". The last part sets start to size + 1, which ends the loop; empty parts
  // from a leading or doubled `/` are skipped.
  while (start <= written.size()) {
    size_t end = written.find('/', start);
    if (end == std::string::npos) end = written.size();
    const std::string part = written.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const std::string prefix = resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
    std::string name = part;
    // The walk never goes back: once a folder is picked for one part, a later part missing from it
    // fails this root, even if another spelling of the folder holds it. resolved is then half
    // built, so callers use it only on true.
    if (part != "." && part != ".." && !Exists(prefix + part) && !FindIgnoringCase(resolved, part, name)) return false;
    resolved = prefix + name;
  }
  return true;
}

bool SearchesBeyondWorkingDirectory() { return g_searchFolders.size() != 1 || !g_searchFolders[0].empty(); }

std::string FolderList() {
  std::string list;
  for (const std::string& folder : g_searchFolders) {
    if (!list.empty()) list += ", ";
    if (folder.empty()) {
      char cwd[4096];
      list += ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + " (the working folder)" : "the working folder";
    } else {
      list += folder;
    }
  }
  return list;
}

}  // namespace

void SetSearchFolders(std::vector<std::string> folders) {
  g_searchFolders = folders.empty() ? std::vector<std::string>{""} : std::move(folders);
}

const std::vector<std::string>& SearchFolders() { return g_searchFolders; }

std::string ResolvePath(const char* path) {
  std::string written = path ? path : "";
  for (char& c : written)
    if (c == '\\') c = '/';
  if (written.empty()) return written;
  std::string resolved;
  // An absolute path bypasses the search folders.
  if (written[0] == '/') return ResolveUnder("/", written, resolved) ? resolved : written;
  for (const std::string& folder : g_searchFolders)
    if (ResolveUnder(folder, written, resolved)) return resolved;
  return written;
}

FILE* OpenFile(const char* path, const char* mode) { return std::fopen(ResolvePath(path).c_str(), mode); }

FileReadListener SetFileReadListener(FileReadListener listener) {
  FileReadListener previous = g_fileReadListener;
  g_fileReadListener = listener;
  return previous;
}

// After a read error bytes still holds what was read before it, so callers must go by the return
// value.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason) {
  bytes.clear();
  const std::string resolved = ResolvePath(path);
  if (g_fileReadListener) g_fileReadListener(resolved);
  FILE* file = std::fopen(resolved.c_str(), "rb");
  if (!file) {
    // Saved at once, before a later call can overwrite errno. The folder list is given for ENOENT
    // alone; a file that is there but cannot be opened gets the system's message.
    const int error = errno;
    const bool searched =
        error == ENOENT && !resolved.empty() && resolved[0] != '/' && SearchesBeyondWorkingDirectory();
    reason = searched ? "not found in " + FolderList() : std::string("cannot open: ") + std::strerror(error);
    return false;
  }
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end of the file and on an error. Only ferror tells them apart, and
  // it must be asked before fclose ends the stream.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    reason = "read error";
    return false;
  }
  return true;
}

}  // namespace vt
