// Music through Web Audio: a script processor node on the page's audio context (the page makes
// it on the start click, since browsers let sound start only after a gesture) pulls 44.1 kHz
// stereo from the decoders on the page's one thread, so nothing here locks. A context the
// browser keeps suspended plays nothing until it runs; the page says so.
//
// Music handed over is heard where the clock is: the first buffer filled with it skips the
// frames of the time from the hand-over to the moment that buffer will be heard (the context
// says when, on performance.now()'s clock), as the desktop output does. What is heard is told by
// the same clock: the last buffer's first frame is heard when the context said it would be.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioOutput.h"

namespace vt {

class WebAudioOutput final : public AudioOutput {
 public:
  WebAudioOutput() = default;
  ~WebAudioOutput() override;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  bool Open() override;
  void Attach(MusicSource* source) override;
  int64_t FramesHeard() const override;
  // Stops the node; the output stays silent from then on.
  void Close();

  // The node's next buffer: `frames` stereo frames, heard at `heardAt` (milliseconds on the
  // host's clock). The samples stay valid until the next call.
  const int16_t* Fill(int frames, double heardAt);

 private:
  bool tried_ = false;
  bool open_ = false;
  MusicSource* source_ = nullptr;
  double handedOverAt_ = -1.0;   // when source_ came; negative = caught up
  double attachedAt_ = 0.0;      // the same, kept
  double bufferHeardAt_ = -1.0;  // when the last buffer's first frame is heard; negative = none yet
  int64_t taken_ = 0;            // frames of source_ taken since the hand-over, skipped ones too
  int64_t bufferStart_ = 0;      // taken_ before the last buffer
  std::vector<int16_t> samples_;
};

}  // namespace vt
