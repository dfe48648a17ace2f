// The page's music mode (?music=FILE): one music file from its start through the browser's sound
// output, without the show; for hearing a file the show would play, and for the browser tests.
// A stream is told by its .mp3 ending, anything else is taken for a tracker module.
#include <emscripten/emscripten.h>

#include <string>

#include "audio/Music.h"
#include "host/web/WebAudioOutput.h"

// 0 when the music plays; 1 when the file is refused (one line on stderr says why).
extern "C" EMSCRIPTEN_KEEPALIVE int VelturnaPlayMusic(const char* file) {
  static vt::WebAudioOutput output;
  static vt::Music music(&output);
  const std::string name = file ? file : "";
  std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& c : ending) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool loaded = ending == ".mp3" ? music.LoadStream(name.c_str()) : music.LoadModule(name.c_str());
  return loaded && music.Play(0) ? 0 : 1;
}
