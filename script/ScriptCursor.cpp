// The load-command table and the argument reading of each load command.
#include "script/ScriptCursor.h"

#include <strings.h>

namespace vt {
namespace {

struct CommandWord {
  const char* word;
  LoadCommand command;
};
// A word not listed here makes ReadLoadCommands pass over the rest of its line.
constexpr CommandWord kCommands[] = {
    {"loadscene", LoadCommand::LoadScene}, {"loadkeys", LoadCommand::LoadKeys},
    {"loadpic", LoadCommand::LoadPic},     {"loadpict", LoadCommand::LoadPicT},
    {"loadpica", LoadCommand::LoadPicA},   {"loadalpha", LoadCommand::LoadAlpha},
    {"loadtext", LoadCommand::LoadText},   {"loadkeymap", LoadCommand::LoadKeyMap},
    {"setfont", LoadCommand::SetFont},     {"createpic", LoadCommand::CreatePic},
    {"loadmod", LoadCommand::LoadMod},     {"loadstream", LoadCommand::LoadStream},
};

}  // namespace

const char* LoadCommandWord(LoadCommand command) {
  for (const auto& c : kCommands)
    if (c.command == command) return c.word;
  return "";
}

// Because whole words are compared, "loadpict" does not stop at the "loadpic" entry before it. An
// empty word gives None.
LoadCommand FindLoadCommand(const std::string& word) {
  for (const auto& c : kCommands)
    if (strcasecmp(word.c_str(), c.word) == 0) return c.command;
  return LoadCommand::None;
}

// Names end at whitespace, but a file name takes the rest of the line and may contain blanks:
// after `loadpic`, " logo my file.jpg" gives name "logo" and file "my file.jpg", with the cursor
// left on the CR.
LoadArguments ReadLoadArguments(ScriptCursor& cursor, LoadCommand command) {
  LoadArguments a;
  switch (command) {
    case LoadCommand::LoadScene:
    case LoadCommand::LoadKeys:
    case LoadCommand::LoadPic:
    case LoadCommand::LoadPicA:
    case LoadCommand::LoadAlpha:
    case LoadCommand::LoadText:
    case LoadCommand::LoadKeyMap:
      // Only blanks are skipped, not line breaks, so a missing name stays empty instead of being
      // taken from the next line.
      cursor.SkipBlanks();
      a.name = cursor.Word();
      cursor.SkipBlanks();
      a.lineComplete = cursor.RestOfLine(a.file);
      break;
    case LoadCommand::LoadPicT:
      cursor.SkipBlanks();
      a.name = cursor.Word();
      cursor.SkipBlanks();
      a.second = cursor.Word();
      cursor.SkipBlanks();
      a.lineComplete = cursor.RestOfLine(a.file);
      break;
    case LoadCommand::SetFont:
      cursor.SkipBlanks();
      a.name = cursor.Word();
      cursor.SkipBlanks();
      a.second = cursor.Word();
      break;
    case LoadCommand::CreatePic:
      cursor.SkipBlanks();
      a.name = cursor.Word();
      cursor.SkipToLineEnd();
      break;
    case LoadCommand::LoadMod:
    case LoadCommand::LoadStream:
      cursor.SkipBlanks();
      a.lineComplete = cursor.RestOfLine(a.file);
      break;
    case LoadCommand::None:
      break;
  }
  return a;
}

// The other commands with a file argument, such as `loadtext`, are still recorded when cut off,
// with the file text read so far. `setfont` and `createpic` leave lineComplete at its default of
// true.
bool SkipsWhenCutOff(LoadCommand command) {
  return command == LoadCommand::LoadScene || command == LoadCommand::LoadKeys || command == LoadCommand::LoadPic ||
         command == LoadCommand::LoadPicT || command == LoadCommand::LoadMod || command == LoadCommand::LoadStream;
}

}  // namespace vt
