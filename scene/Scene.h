// A loaded 3-D scene: five render lists of objects, lights, a camera with zoom, ambient light
// and fog, and the drawing settings the timeline changes. The scene owns everything its readers
// allocate (objects, lights, key arrays, polygon indexes); texture entries belong to the cache.
// The pipeline draws it (pipeline/SceneFrame.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/MotionKey.h"
#include "scene/RenderList.h"
#include "scene/SceneObject.h"

namespace vt {

class GraphicsDevice;
class PictureList;
class SceneWordReader;

class Scene {
 public:
  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Readers: false, with one line on stderr naming the file and the problem, on failure.
  // LoadScene needs device and textureCache set first (without a device, textures are named but
  // not loaded); LoadKeyScene only the device.
  // Beyond the keywords they look for, they check the layout they rely on: a first-version
  // scene file, "ObjectMotion" and "CameraMotion" where the key counts are taken from, numbers
  // where numbers are read, words and paths of at most 79 characters, a positive "LastFrame"
  // and a non-zero "ZoomFactor".
  bool LoadScene(const char* path);
  bool LoadKeyScene(const char* path);
  // As above, printing nothing: `reason` says what is wrong.
  bool LoadScene(const char* path, std::string& reason);
  bool LoadKeyScene(const char* path, std::string& reason);

  // Takes over the source's motion paths position by position (objects per list, camera,
  // lights), appending empty objects and lights where the source has more. No key data is
  // copied: both scenes then share the arrays.
  void CopyKeysFrom(const Scene& source);

  // Allocates a key array owned by this scene.
  MotionKey* NewKeys(int32_t count);
  // Lights read but left out of `lights` (falloff with zero range), in file order.
  const std::vector<std::unique_ptr<Light>>& UnlistedLights() const { return unlistedLights_; }

  RenderList flatList;
  RenderList smoothList;
  RenderList wireList;
  RenderList additiveList;
  RenderList additiveOutlineList;
  LightList lights;
  int32_t height = 0;  // the render target's size, which render-to-picture changes for its pass
  int32_t width = 0;
  Camera camera;
  double zoomFactor = 0.0;
  double ambient[3] = {};
  int32_t lastFrame = 0;
  uint8_t wrapAtLastFrame = 1;
  double fogDistance = 0.0;  // 0 = no fog
  uint32_t fogColour = 0;    // 0x00RRGGBB, also the clear colour
  uint8_t hideTransparentInFog = 1;
  double flareSize = 1.0;
  GraphicsDevice* device = nullptr;  // the readers load textures on it
  char name[256] = {};
  Scene* next = nullptr;     // SceneList link
  double currentTime = 0.0;  // the scene time of the last frame drawn
  PictureList* textureCache = nullptr;
  uint8_t slowFlares = 0;

  // The five lists in the order the frame fills and animates them (and CopyKeysFrom pairs them).
  static constexpr RenderList Scene::*kListOrder[5] = {&Scene::flatList, &Scene::smoothList, &Scene::wireList,
                                                       &Scene::additiveList, &Scene::additiveOutlineList};

 private:
  std::vector<std::unique_ptr<MotionKey[]>> ownedKeys_;
  // Lights read but left out of `lights` (falloff with zero range).
  std::vector<std::unique_ptr<Light>> unlistedLights_;
  // The lens texture entry when the cache does not own it (a failed load, or no cache).
  std::unique_ptr<TextureEntry> lensEntry_;
  TextureEntry* lensTexture_ = nullptr;

  bool ReadScene(const char* path, bool keysOnly, std::string& reason);
  // The reader's steps, in file order; keysOnly reads motion paths and surface flags only.
  bool ReadObjects(SceneWordReader& in, bool keysOnly);
  bool ReadAmbient(SceneWordReader& in);
  bool ReadLights(SceneWordReader& in, bool keysOnly);
  bool ReadLight(SceneWordReader& in, bool keysOnly, const std::string& owner);
  bool ReadLensFlare(SceneWordReader& in, bool keysOnly, const std::string& owner, Light& light);
  bool ReadCamera(SceneWordReader& in);
  bool ReadFog(SceneWordReader& in);
  // The shared lens-flare texture entry of this scene, loaded on first use.
  TextureEntry* LensTexture();
};

// The list an object joins, from its surface (T: transparency > 0): T and outline →
// additiveOutlineList; smoothing → smoothList; T → additiveList; outline → wireList; else flatList.
RenderList Scene::*RenderListFor(const SceneObject& object);
// "flatList", "smoothList", ...
const char* RenderListName(RenderList Scene::*list);

}  // namespace vt
