/*
 * Turns a KeyboardEvent.code string into a Key: letters and digits by arithmetic, the rest by an
 * exact, case-sensitive table search.
 */
#include "host/web/DomKeys.h"

#include <cstring>

namespace vt {

Key KeyOfDomCode(const char* code) {
  // The prefix match makes code[3] readable and the end check refuses longer names; "KeyC" gives
  // Key::A + 2, so Key's letters must stay consecutive.
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0')
    return Key(int(Key::A) + (code[3] - 'A'));
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0')
    return Key(int(Key::Digit0) + (code[5] - '0'));
  static const struct {
    const char* code;
    Key key;
  } kNamed[] = {
      {"Escape", Key::Escape},
      {"Space", Key::Space},
      {"Enter", Key::Enter},
      {"NumpadEnter", Key::Enter},
      {"Comma", Key::Comma},
      {"Period", Key::Period},
      {"BracketLeft", Key::LeftBracket},
      {"BracketRight", Key::RightBracket},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
      {"Home", Key::Home},
      {"End", Key::End},
      {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown},
  };
  // Both Enter keys give Key::Enter, but "Numpad5" matches no row and falls through to Other.
  for (const auto& named : kNamed)
    if (std::strcmp(code, named.code) == 0) return named.key;
  return Key::Other;
}

}  // namespace vt
