// The platform a program runs on: its window with the graphics device in it, its sound output,
// its millisecond clock and the way it runs frames. Programs are written against this and one
// implementation per platform fills it (host/sdl/ on a desktop).
//
// A host calls a program's frame function instead of the program looping, because some
// platforms (a web page) draw only when they ask for a frame and never let a loop block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/AudioOutput.h"
#include "host/GraphicsSetup.h"
#include "host/Window.h"

namespace vt {

// Which device a program wants: the host's best (a hardware GL device if it has one, else the
// software device), or one by name.
enum class DeviceChoice { Automatic, Software, Gl };

// What a program's frame function did: drew a frame, had nothing to draw (the host may rest a
// moment before the next call), or is done.
enum class FrameResult { Drawn, Idle, Done };

// What OpenDisplay made of a request.
struct DisplayOutcome {
  bool opened = false;
  std::string error;      // why not, when not opened
  std::string glRefusal;  // Automatic only: why the GL device was passed over (empty when it was taken)
};

class Host {
 public:
  virtual ~Host() = default;

  // Opens the window for `display` and makes the device `choice` in it into `graphics`. The
  // window shows nothing until Show.
  virtual DisplayOutcome OpenDisplay(const DisplaySettings& display, DeviceChoice choice, GraphicsSetup& graphics) = 0;
  virtual Window& GetWindow() = 0;
  // Where music plays: pulled from the decoders by the platform's sound system.
  virtual AudioOutput& Sound() = 0;
  // The platform's 32-bit wrapping millisecond clock.
  virtual uint32_t Milliseconds() = 0;
  // Calls `frame` once per displayed frame until it returns Done. A host whose platform cannot
  // block may return before that and go on calling it from its own loop.
  virtual void RunFrames(std::function<FrameResult()> frame) = 0;
  // Told, once the show is over, the code the program ends with. A host whose RunFrames returned
  // early hands it to its platform here (a page shows its end screen).
  virtual void ShowEnded(int /*code*/) {}
  // Told as each frame begins how far the music heard is behind the frame's tick (negative when
  // ahead), as the player's re-sync measures it; `known` is false while the output cannot say
  // (no music, or none heard yet). A page shows it to whoever watches the sound keep time.
  virtual void MusicLag(bool /*known*/, double /*ticks*/) {}
};

// The host of the platform this program was built for (the one implementation linked in). One
// at a time: it owns the platform's window and sound.
std::unique_ptr<Host> MakePlatformHost();

}  // namespace vt
