// The generated scenes read by the player's own readers: every object lands in the render list
// its surface was made for, key scenes line up with full scenes, textures and flares are
// there, and each scene, drawn by the software device at a few times, shows something.
// The frames are kept as PNG files in the build folder for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "device/OffscreenPresenter.h"
#include "device/PngWriter.h"
#include "device/SoftwareDevice.h"
#include "host/GraphicsSetup.h"
#include "pipeline/SceneFrame.h"
#include "scene/NamedList.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"
#include "tests/datagen/GeneratedData.h"
#include "tests/support/RecordingDevice.h"

namespace {

using namespace vt;
using namespace datagen;

std::vector<std::string> Names(const RenderList& list) {
  std::vector<std::string> out;
  for (SceneObject* o = list.head; o; o = o->next) out.push_back(o->IsFlare() ? "(flare)" : o->surfaceName);
  return out;
}

std::vector<std::string> Repeat(const std::string& name, int n) { return std::vector<std::string>(size_t(n), name); }
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Expected {
  const char* scene;
  std::vector<std::string> flat, smooth, wire, additive, additiveOutline;
  int lights;
};

const std::vector<Expected>& Scenes() {
  static const std::vector<Expected> scenes = {
      {"black",
       Join(Join(Join({"tlo"}, Repeat("kamen", 6)), Repeat("monolit", 2)), Repeat("(flare)", 3)),
       {"kugla", "prsten", "prsten"},
       {},
       {},
       {},
       4},
      {"cetiri", {}, Join({"vfg"}, Repeat("mesec", 4)), {}, {"oreol"}, {}, 2},
      {"svetlo",
       Repeat("(flare)", 3),
       {},
       Join({"tunel"}, Repeat("mreza", 3)),
       {},
       {"kristal", "zvezda", "zvezda", "kristal", "zvezda", "zvezda", "kristal", "zvezda", "zvezda", "kristal"},
       3},
  };
  return scenes;
}

class GeneratedScenes : public GeneratedData {
 protected:
  void SetUp() override {
    GeneratedData::SetUp();
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    // Scenes name their objects and images "data\...", relative to the working folder.
    ASSERT_EQ(chdir(Dir().parent_path().c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_), 0);
    for (TextureEntry* e = cache.head; e;) {
      TextureEntry* next = e->next;
      delete e;
      e = next;
    }
  }
  static std::string Path(const char* scene) { return std::string("data/") + scene + ".lws"; }
  // A scene drawn by `device` at 640 x 480, its textures in the shared cache.
  void Prepare(Scene& scene, GraphicsDevice& device) {
    scene.device = &device;
    scene.textureCache = &cache;
    scene.width = 640;
    scene.height = 480;
  }

  PictureList cache;
  char saved_[4096];
};

TEST_F(GeneratedScenes, EveryObjectLandsInItsRenderList) {
  test::RecordingDevice device;
  int polygons = 0;
  for (const Expected& e : Scenes()) {
    Scene full;
    Prepare(full, device);
    ASSERT_TRUE(full.LoadScene(Path(e.scene).c_str())) << e.scene;
    EXPECT_EQ(Names(full.flatList), e.flat) << e.scene;
    EXPECT_EQ(Names(full.smoothList), e.smooth) << e.scene;
    EXPECT_EQ(Names(full.wireList), e.wire) << e.scene;
    EXPECT_EQ(Names(full.additiveList), e.additive) << e.scene;
    EXPECT_EQ(Names(full.additiveOutlineList), e.additiveOutline) << e.scene;
    int lights = 0;
    for (Light* l = full.lights.head; l; l = l->next) ++lights;
    EXPECT_EQ(lights, e.lights) << e.scene;
    int scenePolygons = 0;
    for (auto list : Scene::kListOrder)
      for (SceneObject* o = (full.*list).head; o; o = o->next)
        if (!o->IsFlare()) scenePolygons += o->polygonCount;
    EXPECT_GE(scenePolygons, 1500) << e.scene;
    EXPECT_LE(scenePolygons, 6000) << e.scene;
    polygons += scenePolygons;

    // The key scene made from the same file pairs with the full scene list by list.
    Scene keys;
    keys.device = &device;
    ASSERT_TRUE(keys.LoadKeyScene(Path(e.scene).c_str())) << e.scene;
    for (auto list : Scene::kListOrder) {
      int a = 0, b = 0;
      for (SceneObject* o = (full.*list).head; o; o = o->next) ++a;
      for (SceneObject* o = (keys.*list).head; o; o = o->next) ++b;
      EXPECT_EQ(a, b) << e.scene;
    }
  }
  EXPECT_GT(polygons, 7000);
}

TEST_F(GeneratedScenes, TexturedObjectsAndFlaresFindTheirImages) {
  test::RecordingDevice device;
  std::map<std::string, bool> textured;
  for (const Expected& e : Scenes()) {
    Scene scene;
    Prepare(scene, device);
    ASSERT_TRUE(scene.LoadScene(Path(e.scene).c_str()));
    for (auto list : Scene::kListOrder)
      for (SceneObject* o = (scene.*list).head; o; o = o->next) {
        std::string name = o->IsFlare() ? "(flare)" : o->surfaceName;
        bool loaded = o->texture && o->texture->texture;
        int uvPolygons = 0;
        for (int32_t i = 0; i < o->polygonCount; ++i) uvPolygons += o->polygons[i].texture != nullptr;
        textured[name] = loaded && uvPolygons > 0;
      }
  }
  for (const char* name : {"monolit", "vfg", "mesec", "(flare)"}) EXPECT_TRUE(textured[name]) << name;
  for (const char* name : {"tlo", "kamen", "kugla", "oreol", "tunel", "zvezda"}) EXPECT_FALSE(textured[name]) << name;
}

// Drawn by the software device at 640 x 480: every scene shows enough lit pixels at the start,
// the middle and the end of its time.
TEST_F(GeneratedScenes, EachSceneShowsSomethingAtSeveralTimes) {
  OffscreenPresenter presenter(640, 480);
  DisplaySettings settings;
  settings.windowed = false;
  settings.width = 640;
  settings.height = 480;
  GraphicsSetup setup;
  ASSERT_EQ(setup.Create(presenter, settings), DeviceResult::Ok);
  GraphicsDevice* device = setup.device;
  Surface* flareSurface = nullptr;
  ASSERT_EQ(device->CreateImageSurface(1, 1, setup.backBufferFormat, &flareSurface), DeviceResult::Ok);
  const FrameOutput output{device, &setup.batchA, &setup.batchB, flareSurface};
  fs::path previews = fs::path(VELTURNA_BINARY_DIR) / "datagen-preview";
  fs::create_directories(previews);
  for (const Expected& e : Scenes()) {
    Scene scene;
    scene.device = device;
    scene.textureCache = &cache;
    scene.width = 640;
    scene.height = 480;
    ASSERT_TRUE(scene.LoadScene(Path(e.scene).c_str())) << e.scene;
    for (double f : {0.05, 0.5, 0.9}) {
      double t = f * scene.lastFrame;
      device->BeginScene();
      RenderSceneFrame(scene, output, t, 0);
      device->EndScene();
      Surface* back = nullptr;
      ASSERT_EQ(device->GetRenderTarget(&back), DeviceResult::Ok);
      LockedRect locked;
      ASSERT_EQ(back->LockRect(locked, nullptr, 0), DeviceResult::Ok);
      int lit = 0;
      for (int y = 0; y < 480; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 640; ++x) {
          uint32_t p = row[x];
          lit += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) > 90;
        }
      }
      back->UnlockRect();
      WriteSurfacePng(back, (previews / (std::string(e.scene) + "-" + std::to_string(int(t)) + ".png")).string());
      back->Release();
      EXPECT_GT(lit, 640 * 480 / 50) << e.scene << " at frame " << t;
    }
  }
  cache.ReleaseAll();  // the software device's textures are the cache's to give back
  flareSurface->Release();
  setup.Release();
}

}  // namespace
