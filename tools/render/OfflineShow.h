// The show played offline: the player on the software or GL device with an offscreen presenter, the
// music pulled instead of played, a fixed-step clock and the process exit turned into a return.
// Frame k is drawn at tick from + k x 20 / fps and owns the sample frames
// [k x 44100 / fps, (k + 1) x 44100 / fps) (integer division), so picture and sound stay
// together to the sample however long a frame takes to draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "device/OffscreenPresenter.h"
#include "host/GraphicsSetup.h"
#include "platform/DemoTicks.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "tools/render/ShowOptions.h"

namespace vt::tool {

class OfflineShow {
 public:
  OfflineShow();
  ~OfflineShow();
  OfflineShow(const OfflineShow&) = delete;
  OfflineShow& operator=(const OfflineShow&) = delete;

  // Reads the script, makes the device, runs start-up (the load phase) and works out the
  // range. False with `error` set on any failure (the loaders have said which file and why).
  bool Start(const ShowOptions& options, std::string& error);

  double TickOf(int64_t frame) const { return from + TickOfFrame(frame, fps); }
  int64_t SampleOf(int64_t frame) const { return frame * 44100 / fps; }

  // Draws and presents frame k; false when the show ended inside it (its exit time), and then
  // nothing was presented.
  bool DrawFrame(int64_t frame);
  // The music of frame k, after DrawFrame(k): interleaved stereo 16-bit, resized to fit.
  void PullAudio(int64_t frame, std::vector<int16_t>& samples);
  // Makes the next pass over the range play like the first (the player's start state, see
  // DemoPlayer::Rewind). False when the music fails to load again.
  bool Rewind();

  OffscreenPresenter presenter;
  PulledAudioOutput audio;
  std::unique_ptr<DemoPlayer> player;
  double from = 0.0;
  double to = 0.0;
  int32_t fps = 60;
  int64_t frameCount = 0;
  double loadSeconds = 0.0;

 private:
  GraphicsSetup graphics_;
  uint32_t frameMilliseconds_ = 0;  // the frame being drawn's time on the fixed-step clock
  ExitHandler previousHandler_ = nullptr;
};

}  // namespace vt::tool
