// Which files a preview watches, and whether one of them changed: modification time and size,
// or being there at all, compared with what they were when last noted.
#pragma once

#include <map>
#include <string>

namespace vt::tool {

class FileWatch {
 public:
  // Notes the state of `path` now, unless it is noted already: a file read twice is judged by
  // its state before the first read. Watched from then on.
  void Note(const std::string& path);
  // Takes over what `newer` noted, its states replacing these.
  void Merge(const FileWatch& newer);
  // Forgets every file.
  void Clear() { files_.clear(); }
  // True when a watched file was changed, written anew, deleted or made since it was noted;
  // `which` names the first such file.
  bool Changed(std::string& which) const;
  size_t Count() const { return files_.size(); }

 private:
  struct State {
    bool exists = false;
    long long seconds = 0;
    long nanoseconds = 0;
    long long size = 0;
    bool operator==(const State&) const = default;
  };
  static State Stat(const std::string& path);
  std::map<std::string, State> files_;
};

}  // namespace vt::tool
