/*
 * Turns the script into a list of records with a single cursor that moves forward only: a word is
 * looked up, its arguments are read, and the line break is stepped over before the next pass.
 */
#include "script/LoadCommands.h"

namespace vt {

std::vector<LoadCommandLine> ReadLoadCommands(const char* script) {
  std::vector<LoadCommandLine> lines;
  ScriptCursor cursor(script);
  for (;;) {
    cursor.SkipSpaceAndBreaks();
    const size_t offset = cursor.Position();
    std::string word = cursor.Word();
    LoadCommand command = FindLoadCommand(word);
    // At the end of the text the word is empty and matches no command, so the loop also finishes
    // here.
    if (command == LoadCommand::None) {
      cursor.SkipToLineEnd();
      if (cursor.AtEnd()) return lines;
      cursor.SkipLineBreak();
      continue;
    }
    LoadArguments arguments = ReadLoadArguments(cursor, command);
    if (SkipsWhenCutOff(command) && !arguments.lineComplete) return lines;
    LoadCommandLine& line = lines.emplace_back();
    line.command = command;
    line.word = std::move(word);
    line.offset = offset;
    line.arguments = std::move(arguments);
    line.endsText = cursor.AtEnd();
    if (line.endsText) return lines;
    cursor.SkipLineBreak();
  }
}

}  // namespace vt
