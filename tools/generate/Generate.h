// `velturna-tool generate OUTDIR`: writes every data file the built-in script names.
//
// The parts can be generated one by one (`--only`), so that tests can make a cheap subset
// twice and compare bytes, and the music can be cut short (`--music-seconds`).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vt::gen {

// File names and sizes written, for the summary line; shared by the worker threads.
struct GenerateStats {
  void Add(const std::string& name, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    files.emplace_back(name, bytes);
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, size_t>> files;
};

bool GenerateScenes(const std::string& dir, GenerateStats& stats);    // objects and scenes
bool GeneratePictures(const std::string& dir, GenerateStats& stats);  // the script's pictures
bool GenerateMasks(const std::string& dir, GenerateStats& stats);     // their alpha masks
bool GenerateTextures(const std::string& dir, GenerateStats& stats);  // object textures, lens
bool GenerateFont(const std::string& dir, GenerateStats& stats);      // key map and its atlas
bool GenerateMusic(const std::string& dir, GenerateStats& stats, double seconds);
bool GenerateModule(const std::string& dir, GenerateStats& stats);

// Length of the show's music in seconds: the show ends at 7:15; the tail rings out after it.
constexpr double kMusicSeconds = 444.0;

int RunGenerate(int argc, char** argv);
extern const char* const kGenerateUsage;

}  // namespace vt::gen
