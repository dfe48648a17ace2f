// The fuzz targets' bodies, one function per target, shared by the libFuzzer programs of this
// folder and by the regression test that replays every input a fuzzer once failed on
// (tests/hardening/, inputs under tests/fixtures/fuzz/TARGET/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "audio/Music.h"
#include "fuzz/FuzzSupport.h"
#include "pipeline/VertexBatch.h"
#include "player/DemoPlayer.h"
#include "scene/ImageFile.h"
#include "scene/Scene.h"
#include "scene/TextItem.h"
#include "scene/TextureFile.h"
#include "script/Timeline.h"
#include "text/KeyMap.h"

namespace vt::fuzz {

// The timeline parser over arbitrary script text.
inline void Timeline(const uint8_t* data, size_t size) {
  const std::string text = AsText(data, size);
  vt::Timeline timeline;
  ParseTimeline(text.c_str(), timeline);
}

// The key-map parser over arbitrary text.
inline void KeyMapText(const uint8_t* data, size_t size) {
  const std::string text = AsText(data, size);
  KeyMap keyMap;
  keyMap.ParseText(text.c_str(), "fuzz");
}

// JPEG and PNG decoding; for images that decode, the texture loader's scaling, colour key,
// format conversion and mip chain on the software device.
inline void ImageFile(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Image image;
  std::string reason;
  if (!DecodeImage(bytes, image, reason)) return;
  // Large images decode fine but make each run slow; the texture path is the same for small ones.
  if (uint64_t(image.width) * image.height > 256 * 256) return;

  const std::string path = WriteScratch(data, size, ".img");
  TextureFileRequest requests[4];
  requests[0].format = Format::A8R8G8B8;  // the file's size, full mip chain
  requests[1].width = requests[1].height = 256;
  requests[1].mipLevels = 1;
  requests[1].format = Format::R5G6B5;
  requests[2].mipLevels = 1;
  requests[2].colourKey = 0xFF000000u;  // the file's own format, black keyed out
  requests[3].width = 3;
  requests[3].height = 1000;
  requests[3].mipLevels = 1;
  requests[3].format = Format::A1R5G5B5;
  for (const auto& request : requests) {
    Texture* texture = nullptr;
    if (CreateTextureFromFile(Device(), path.c_str(), request, &texture, reason)) texture->Release();
  }
}

namespace detail {

struct LoadPhaseShared {
  LoadPhaseShared() {
    InstallExitHandler();
    SetDefaultAudioOutput(&silence);
    batchA.capacity = batchB.capacity = 1200;
    batchA.Create(&Device());
    batchB.Create(&Device());
  }
  SilentAudioOutput silence;
  VertexBatch batchA, batchB;
};

}  // namespace detail

// The load-phase reader over arbitrary script text, on the software device with silent music.
// Files are looked up relative to the working directory. A fatal load ends in ProcessEnded
// instead of an exit; the player releases what it loaded when it goes.
inline void LoadPhase(const uint8_t* data, size_t size) {
  static detail::LoadPhaseShared shared;
  const std::string text = AsText(data, size);
  DemoPlayer player;
  player.UseOutput(PlayerOutput{&Device(), 64, 48, &shared.batchA, &shared.batchB});
  player.UseScript(text);
  try {
    player.RunLoadPhase();
  } catch (const ProcessEnded&) {
  }
}

// The LightWave object reader on an arbitrary file. Image maps it names are looked up relative
// to the working directory, through a texture cache that lives for one run.
inline void ObjectFile(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch(data, size, ".lwo");
  PictureList cache;
  {
    Camera camera;
    SceneObject object;
    object.camera = &camera;
    object.device = &Device();
    object.textureCache = &cache;
    std::string reason;
    object.LoadObjectFile(path.c_str(), reason);
  }
  cache.ReleaseAll();
}

// The surface flags reader (key scenes) on an arbitrary file.
inline void SurfaceFlags(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch(data, size, ".lwo");
  SceneObject object;
  std::string reason;
  object.ReadSurfaceFlags(path.c_str(), reason);
}

// The scene reader and the key-scene reader on an arbitrary file. The object files it names are
// looked up relative to the working directory (scripts/fuzz puts a few in data/).
inline void SceneFile(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch(data, size, ".lws");
  PictureList cache;
  {
    Scene scene;
    scene.device = &Device();
    scene.width = 64;
    scene.height = 48;
    scene.textureCache = &cache;
    std::string reason;
    scene.LoadScene(path.c_str(), reason);
  }
  {
    Scene keys;
    keys.device = &Device();
    std::string reason;
    keys.LoadKeyScene(path.c_str(), reason);
  }
  cache.ReleaseAll();
}

}  // namespace vt::fuzz
