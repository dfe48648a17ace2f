// Loading, starting and freeing the show's music.
#include "audio/Music.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ProblemReport.h"

namespace vt {
namespace {

void ReportBadFile(const char* kind, const char* file, const std::string& problem) {
  ReportProblem(file, "cannot load music %s: %s", kind, problem.c_str());
}

}  // namespace

Music::Music(AudioOutput* output) : output(output ? output : &DefaultAudioOutput()) {}

Music::~Music() { Free(); }

bool Music::LoadModule(const char* file) {
  // The old decoder goes before the new file is opened, so a failed load leaves nothing loaded and
  // the previous music does not come back.
  Free();
  output->Open();
  std::string problem;
  module = OpenModuleSource(file ? file : "", problem);
  if (!module) ReportBadFile("module", file ? file : "", problem);
  return module != nullptr;
}

bool Music::LoadStream(const char* file) {
  Free();
  output->Open();
  std::string problem;
  stream = OpenStreamSource(file ? file : "", problem);
  if (!stream) ReportBadFile("stream", file ? file : "", problem);
  return stream != nullptr;
}

bool Music::Play(int32_t position) {
  // 64-bit: positions of hours would overflow the 32-bit byte product.
  return PlayFromFrame(module ? 0 : int64_t(position) * kFramesPerTick);
}

bool Music::PlayFromFrame(int64_t frame) {
  MusicSource* source = module ? module.get() : stream.get();
  if (!source) return false;
  // It also takes the source back from the output, whose thread may still be pulling from it; Seek
  // must not run before that.
  Stop();  // the clock's tick for the new start is noted afresh
  source->Seek(frame);
  output->Attach(source);
  attached_ = source;
  startFrame_ = frame;
  return true;
}

void Music::Stop() {
  if (attached_) {
    output->Attach(nullptr);
    attached_ = nullptr;
  }
  started_ = false;
  apart_ = false;
}

void Music::FollowClock(double now) {
  if (!attached_) return;
  const int64_t heard = output->FramesHeard();
  if (heard < 0) return;
  if (!started_) {
    startTick_ = now;
    started_ = true;
    return;
  }
  // Started at frame 220,500 on tick 100, the clock at tick 120 gives 220,500 + 20 × 2,205 =
  // 264,600. With 41,000 frames heard the music is at 261,500, which is 3,100 behind and over the
  // 2,205 allowed.
  const double clockFrame = double(startFrame_) + (now - startTick_) * double(kFramesPerTick);
  if (std::abs(clockFrame - double(startFrame_ + heard)) <= double(kResyncGapFrames)) {
    apart_ = false;
    return;
  }
  // The first call off the clock only notes the tick. One call back within the gap clears it, so
  // separate short gaps never add up to a move.
  if (!apart_) {
    apart_ = true;
    apartSince_ = now;
    return;
  }
  if (now - apartSince_ < kResyncAfterTicks) return;
  // Played from the clock's sample, started at this tick: the same line as before the gap.
  PlayFromFrame(std::max<int64_t>(0, std::llround(clockFrame)));
  // PlayFromFrame went through Stop, which cleared started_. Left so, the next call would note a
  // later tick and shift the music against the clock.
  startTick_ = now;
  started_ = true;
}

bool Music::HeardTick(double& tick) const {
  if (!attached_ || !started_) return false;
  const int64_t heard = output->FramesHeard();
  if (heard < 0) return false;
  tick = startTick_ + double(heard) / double(kFramesPerTick);
  return true;
}

void Music::Free() {
  // The output must let go of the raw pointer before the decoder behind it is destroyed.
  Stop();
  module.reset();
  stream.reset();
}

}  // namespace vt
