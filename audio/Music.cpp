// Loading, starting and freeing the show's music.
#include "audio/Music.h"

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
  Stop();
  source->Seek(frame);
  output->Attach(source);
  attached_ = source;
  return true;
}

void Music::Stop() {
  if (attached_) {
    output->Attach(nullptr);
    attached_ = nullptr;
  }
}

void Music::Free() {
  Stop();
  module.reset();
  stream.reset();
}

}  // namespace vt
