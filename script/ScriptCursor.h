// Reading the script's load commands: the command words, a cursor over the zero-terminated text
// that never moves past its end, and the argument reading of each command. The load phase runs
// what it reads; `velturna-tool inspect` only reports it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace vt {

enum class LoadCommand {
  LoadScene,
  LoadKeys,
  LoadPic,
  LoadPicT,
  LoadPicA,
  LoadAlpha,
  LoadText,
  LoadKeyMap,
  SetFont,
  CreatePic,
  LoadMod,
  LoadStream,
  None
};

// The command's word as the table spells it ("" for None).
const char* LoadCommandWord(LoadCommand command);
// Compared in table order, as a whole word, ignoring case.
LoadCommand FindLoadCommand(const std::string& word);

inline bool IsSpaceOrBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class ScriptCursor {
 public:
  explicit ScriptCursor(const char* text) : text_(text), length_(std::strlen(text)) {}

  bool AtEnd() const { return pos_ >= length_; }
  size_t Position() const { return pos_; }
  void SkipSpaceAndBreaks() {
    while (!AtEnd() && IsSpaceOrBreak(text_[pos_])) ++pos_;
  }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }
  // Characters up to the next whitespace; at most 255 are kept.
  std::string Word() {
    size_t start = pos_;
    while (!AtEnd() && !IsSpaceOrBreak(text_[pos_])) ++pos_;
    return std::string(text_ + start, std::min<size_t>(pos_ - start, 255));
  }
  // Everything up to the next CR or the end, blanks included; at most 255 are kept.
  // Returns false when the text ended before a CR.
  bool RestOfLine(std::string& out) {
    size_t start = pos_;
    while (!AtEnd() && text_[pos_] != '\r') ++pos_;
    out.assign(text_ + start, std::min<size_t>(pos_ - start, 255));
    return !AtEnd();
  }
  void SkipToLineEnd() {
    while (!AtEnd() && text_[pos_] != '\r') ++pos_;
  }
  // Past the CR LF that ends a line (never past the end of the text).
  void SkipLineBreak() { pos_ = std::min(pos_ + 2, length_); }

 private:
  const char* text_;
  size_t length_;
  size_t pos_ = 0;
};

// The arguments of one load command, as read.
struct LoadArguments {
  std::string name;
  std::string second;  // `loadpict`'s colour word, `setfont`'s picture name
  std::string file;
  bool lineComplete = true;  // false when a rest-of-line argument ran into the end of the text
};

// Reads the arguments of `command`, the cursor standing just past its word.
LoadArguments ReadLoadArguments(ScriptCursor& cursor, LoadCommand command);

// A command whose file name the end of the text cut off is not run.
bool SkipsWhenCutOff(LoadCommand command);

}  // namespace vt
