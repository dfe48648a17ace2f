// The show a preview plays: the device on the preview's window, the player of the last script
// that loaded, and its reload. A reload builds a new player beside the old one, loads it and
// seeks it, and only then lets it replace the old one, so a broken file never takes the picture
// away. A problem met while playing (a music switch whose file is missing) is kept for the
// preview to show, once; the show plays on without what failed. Time is the
// preview's: the lens-flare fades read a millisecond clock that follows the preview's tick, and
// a seek gives the state a fixed-step play from tick 0 at kGridFps would have.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/GraphicsDevice.h"
#include "host/GraphicsSetup.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "tools/play/FileWatch.h"

namespace vt::tool {

constexpr int32_t kGridFps = 60;

class PreviewShow {
 public:
  // `scriptFile` empty: the built-in script.
  explicit PreviewShow(std::string scriptFile);
  ~PreviewShow();
  PreviewShow(const PreviewShow&) = delete;
  PreviewShow& operator=(const PreviewShow&) = delete;

  // Makes the device `kind` presenting through `presenter` (which must outlive this object): the
  // software device, or the GL device on a context without a display.
  bool OpenDevice(Presenter& presenter, const DisplaySettings& display, DeviceKind kind, std::string& error);
  // Where a host makes the device drawing into its window, instead of OpenDevice.
  GraphicsSetup& Graphics() { return graphics_; }
  // The software device's rasteriser threads (0: every hardware thread); nothing for the GL device.
  void SetRasterizerThreads(int threads);

  // Loads the script and everything it names into a new player and seeks it to tick `now`; on
  // success the new player replaces the old one, with its music cued when `musicOn`. On failure
  // the old player stays (its music as it was) and `error` holds the one line that says why.
  // Either way the files read (and the script) are watched from then on, each as it stood just
  // before it was read, so a file saved during the load is loaded again.
  bool Load(double now, bool musicOn, std::string& error);
  // True when a watched file changed since the last load; `which` names it.
  bool FilesChanged(std::string& which) const { return watch_.Changed(which); }

  // The show's state just before tick `now` in a straight play; the music cued there when
  // `musicOn`, else stopped (and no frame starts it until CueMusic).
  bool SeekTo(double now, bool musicOn);
  // Draws tick `now` (the timeline moves on as in a play), then `overlay` lines over it, and
  // presents the frame.
  void Draw(double now, const std::vector<std::string>& overlay);
  void StopMusic();
  bool CueMusic(double now);
  // The tick of the music heard now; false when none plays or the sound output cannot tell.
  bool HeardTick(double& tick) const { return player_ && player_->HeardTick(tick); }
  // The last problem a seek or a frame met, once: true (and `line` set) the first time asked.
  bool TakeProblem(std::string& line);

  // The last tick a frame may be drawn at: just before the exit time (or far ahead).
  double LastTick() const;
  DemoPlayer& Player() { return *player_; }
  bool Loaded() const { return player_ != nullptr; }

 private:
  std::string scriptFile_;
  GraphicsSetup graphics_;
  std::unique_ptr<DemoPlayer> player_;
  FileWatch watch_;
  std::string problem_;  // see TakeProblem
  ExitHandler previousHandler_ = nullptr;
  // The clock the lens-flare fades read: it follows the preview's tick, so a paused preview
  // holds its flares still.
  uint32_t milliseconds_ = 0;
};

}  // namespace vt::tool
