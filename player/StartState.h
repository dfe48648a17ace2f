// What the timeline changes as it plays, as start-up left it, so that a seek can start again
// from there (DemoPlayer::KeepStartState, DemoPlayer::SeekTo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/DemoPlayer.h"
#include "scene/Scene.h"
#include "scene/Vec3.h"

namespace vt {

struct DemoPlayer::StartState {
  struct SceneSettings {
    Scene* scene = nullptr;
    std::unique_ptr<Scene> keys;  // holds the scene's paths (shared arrays, nothing copied)
    uint8_t hideTransparentInFog = 1;
    double flareSize = 1.0;
    uint8_t slowFlares = 0;
    double currentTime = 0.0;
  };
  struct Projection {
    SceneObject* object = nullptr;
    Vec3 angles;
    std::vector<Polygon> polygons;  // their texture coordinates as loaded
  };
  struct FlareFade {
    FlareObject* flare = nullptr;
    double flareSize = 1.0;
    double fadeOutStart = -1.0;
    double fadeInStart = -1.0;
    double intensity = 0.0;
    double intensityAtStart = 0.0;
  };
  std::vector<SceneSettings> scenes;
  std::vector<FlareFade> flares;
  std::unique_ptr<Scene> keySaveKeys;
  std::vector<int32_t> crossfadeOffsets;  // in list order
  std::vector<Projection> projections;    // of the objects texture rotations turn
  std::string musicFile;                  // the load phase's music; empty for none
  bool musicIsModule = false;
};

}  // namespace vt
