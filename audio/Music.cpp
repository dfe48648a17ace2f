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
  MusicSource* source = module ? module.get() : stream.get();
  if (!source) return false;
  if (attached_) {
    output->Attach(nullptr);
    attached_ = nullptr;
  }
  // 64-bit: positions of hours would overflow the 32-bit byte product.
  source->Seek(module ? 0 : int64_t(position) * kFramesPerTick);
  output->Attach(source);
  attached_ = source;
  return true;
}

void Music::Free() {
  if (attached_) {
    output->Attach(nullptr);
    attached_ = nullptr;
  }
  module.reset();
  stream.reset();
}

}  // namespace vt
