/*
 * Builds a small LightWave scene as text, loads it through Scene and checks the lists, lights,
 * camera and fog that come out, then damages the text in many ways and checks the error reported.
 * SetUp moves the process into a scratch folder, writes six object files and a lens picture there,
 * and composes `text`, which the tests load as it is or in edited copies. A scene goes through
 * Prepare before LoadScene, because it needs the shared device, texture cache and picture size.
 * Texture entries gather in the fixture's cache across the scenes of one test and are freed in
 * TearDown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ImageWriter.h"
#include "LightWaveFixtures.h"
#include "ScratchDir.h"
#include "scene/NamedList.h"
#include "scene/Scene.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

using test::Lwob;

// The count line comes from keys.size(), so header and keys agree; a test that needs a wrong count
// edits the finished text instead. Each key is passed as two lines: nine numbers for position,
// rotation and scale, then five more, of which the first is the frame.
std::string Motion(const char* block, const std::vector<std::string>& keys) {
  std::string s = std::string(block) + " (unnamed)\n  9\n  " + std::to_string(keys.size()) + "\n";
  for (const auto& k : keys) s += "  " + k + "\n";
  return s + "EndBehavior 1\n";
}

std::string Object(const std::string& path, const std::vector<std::string>& keys) {
  return "LoadObject " + path + "\nShowObject 8 7\n" + Motion("ObjectMotion", keys) + "ShadowOptions 7\n\n";
}

// One key at frame 0: position and rotation 0, scale 1.
const std::string kStill = "0 0 0 0 0 0 1 1 1\n  0 0 0 0 0";

// Both keys have scales 4, 5 and 6, so the flare checks can tell a scale of 1 from one copied out
// of the light's motion. The tail supplies the falloff, flare and shadow lines, in which the
// lights differ.
std::string LightBlock(const std::string& tail) {
  return "AddLight\nLightName Light\nShowLight 1 7\n" +
         Motion("LightMotion", {"1 2 3 0 0 0 4 5 6\n  0 0 0 0 0", "2 2 3 0 0 0 4 5 6\n  50 0 0 0 0"}) +
         "LightColor 255 128 0\nLgtIntensity 0.500000\nLightType 0\n" + tail + "\n";
}

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(getcwd(saved_, sizeof saved_));
    ASSERT_EQ(chdir(dir.str().c_str()), 0);  // object and lens paths are relative to the working directory
    std::filesystem::create_directories("data");
    test::WritePng("data/LENS.jpg", 2, 2, {0xFFFFFFFF, 0, 0, 0xFFFFFFFF}, false);  // PNG bytes, any name
    // The surface flag and transparency decide the render list: 0 gives flat, 4 smooth, 2 wire, 0
    // with TRAN 128 additive, and 6 with TRAN 64 additive outline. The four points and two
    // polygons are what the pointCount and polygonTotal checks rely on.
    auto object = [](uint16_t flag, int16_t tran) {
      auto surface = Lwob::Join({Lwob::Colr(1, 2, 3), Lwob::Word("FLAG", flag)});
      if (tran) surface = Lwob::Join({surface, Lwob::Word("TRAN", uint16_t(tran))});
      Lwob o;
      o.Srfs({"S"}).Pnts({0, 0, 0, 1, 0, 0, 0, 1, 0, -2, 0, 0}).Pols({{0, 1, 2, 1}, {0, 3, 1}}).Surf("S", surface);
      return o.Bytes();
    };
    test::WriteBytes("flat.lwo", object(0, 0));
    test::WriteBytes("smooth.lwo", object(4, 0));
    test::WriteBytes("wire.lwo", object(2, 0));
    test::WriteBytes("glass.lwo", object(0, 128));
    test::WriteBytes("glow.lwo", object(6, 64));
    test::WriteBytes("my object.lwo", object(0, 0));
    // The three lights take different paths: range 2.5 with a half-strength flare, range 0 with a
    // full flare, and no falloff with no flare. Tests find their edit points by searching for
    // exact pieces of this text, so a change in wording or spacing here can leave an edit without
    // effect.
    text = "LWSC\n1\n\nFirstFrame 1\nLastFrame 100\nFrameStep 1\n\n" +
           Object("flat.lwo", {"0 0 0 0 0 0 1 1 1\n  0 0 0 0 0", "1 2 3 90 10 20 2 3 4\n  100 0 0 0 0"}) +
           Object("smooth.lwo", {kStill}) + Object("wire.lwo", {kStill}) + Object("glass.lwo", {kStill}) +
           Object("glow.lwo", {kStill}) + Object("my object.lwo", {kStill}) +
           "AmbientColor 255 128 0\nAmbIntensity 0.500000\n\n" +
           LightBlock("LightFalloff 1\nLightRange 2.5\nLensFlare 1\nFlareIntensity 0.5\nShadowType 1") +
           LightBlock("LightFalloff 1\nLightRange 0\nLensFlare 1\nFlareIntensity 1\nShadowType 1") +
           LightBlock("LightFalloff 0\nLensFlare 0\nShadowType 0") + "ShowCamera 1 7\n" +
           Motion("CameraMotion", {kStill, "0 0 -5 10 0 0 1 1 1\n  60 0 0 0 0"}) +
           "ZoomFactor 3.200000\nResolution 1\n\nFogType 1\nFogMinDist 0\nFogMaxDist 12.5\n"
           "FogMinAmount 0\nFogMaxAmount 1\nFogColor 16 32 48\nDitherIntensity 1\n";
  }
  // The working directory is restored before `dir` is destroyed, so the process is not left inside
  // a removed folder. Scenes are locals of the test bodies and are already gone when the cache
  // entries are deleted.
  void TearDown() override {
    ASSERT_EQ(chdir(saved_), 0);
    for (TextureEntry* e = cache.head; e;) {
      TextureEntry* next = e->next;
      delete e;
      e = next;
    }
  }
  // The temporary stream closes at the end of its statement, so the content is on disk before the
  // name is returned. Writing to the same name again replaces the earlier file.
  std::string Write(const std::string& content, const std::string& name = "scene.lws") {
    std::ofstream(name, std::ios::binary) << content;
    return name;
  }
  void Prepare(Scene& scene) {
    scene.device = &device;
    scene.textureCache = &cache;
    scene.width = 640;
    scene.height = 480;
  }
  // Collects the pointers in list order without taking ownership, so tests can index objects by
  // their place in the scene file.
  static std::vector<SceneObject*> Objects(const RenderList& list) {
    std::vector<SceneObject*> out;
    for (SceneObject* o = list.head; o; o = o->next) out.push_back(o);
    return out;
  }

  test::ScratchDir dir;
  char saved_[4096];
  test::RecordingDevice device;
  PictureList cache;
  std::string text;
};

TEST_F(SceneFiles, FullSceneReadsListsLightsFlaresCameraAndFog) {
  Scene scene;
  Prepare(scene);
  ASSERT_TRUE(scene.LoadScene(Write(text).c_str()));
  EXPECT_EQ(scene.lastFrame, 100);
  const auto flat = Objects(scene.flatList);
  ASSERT_EQ(flat.size(), 4u);  // flat, "my object", two flares
  EXPECT_EQ(Objects(scene.smoothList).size(), 1u);
  EXPECT_EQ(Objects(scene.wireList).size(), 1u);
  EXPECT_EQ(Objects(scene.additiveList).size(), 1u);
  EXPECT_EQ(Objects(scene.additiveOutlineList).size(), 1u);
  EXPECT_EQ(flat[1]->pointCount, 4);  // the path with a space loaded
  EXPECT_EQ(flat[0]->keyCount, 2);
  // The second key of flat.lwo ends its first line with scales 2 3 4, so sz is 4; the number that
  // opens its second line, 100, is the frame.
  EXPECT_EQ(flat[0]->keys[1].sz, 4);
  EXPECT_EQ(flat[0]->keys[1].frame, 100);
  EXPECT_EQ(flat[0]->extents.x, 400);
  EXPECT_EQ(flat[0]->camera, &scene.camera);
  EXPECT_EQ(flat[0]->device, &device);
  EXPECT_EQ(scene.additiveOutlineList.head->transparency, 64 / 255.0);

  // Flares: in light order, sides 300 and 600, one shared lens texture, scale keys 1.
  ASSERT_EQ(flat[2]->IsFlare(), 1);
  ASSERT_EQ(flat[3]->IsFlare(), 1);
  // The side is 600 times FlareIntensity: 0.5 gives 300 and 1 gives 600.
  EXPECT_EQ(flat[2]->extents.x, 300);
  EXPECT_EQ(flat[3]->extents.x, 600);
  EXPECT_EQ(flat[2]->texture, flat[3]->texture);
  ASSERT_NE(flat[2]->texture->texture, nullptr);
  EXPECT_EQ(cache.count, 1);
  EXPECT_EQ(flat[2]->camera, &scene.camera);
  ASSERT_EQ(flat[2]->keyCount, 2);
  EXPECT_EQ(flat[2]->keys[1].x, 2);
  EXPECT_EQ(flat[2]->keys[1].sx, 1);
  EXPECT_EQ(flat[2]->keys[1].sz, 1);

  // Lights: the zero-range one is left out.
  ASSERT_EQ(scene.lights.Count(), 2);
  const Light& first = *scene.lights.head;
  // Scene lengths are scaled by 100, so LightRange 2.5 becomes 250, just as FogMaxDist 12.5
  // becomes 1250 below.
  EXPECT_EQ(first.range, 250);
  EXPECT_EQ(first.flareSide, 300);
  // The last factor is 1/255. The comparison is exact, so the expected value is written as the
  // same product and not as a rounded 0.5.
  EXPECT_EQ(first.colour.x, 0.5 * 255 * 0.00392156862745098);
  EXPECT_EQ(first.colour.z, 0);
  EXPECT_EQ(first.camera, &scene.camera);
  // The next listed light is the third in the file. Range 0 marks a light with LightFalloff 0,
  // while the light whose LightRange is 0 gets -1 and appears among the unlisted ones.
  EXPECT_EQ(first.next->range, 0);
  ASSERT_EQ(scene.UnlistedLights().size(), 1u);
  EXPECT_EQ(scene.UnlistedLights()[0]->range, -1.0);

  EXPECT_EQ(scene.ambient[0], 0.5 * 255 * 0.00392156862745098);
  EXPECT_EQ(scene.ambient[1], 0.5 * 128 * 0.00392156862745098);
  EXPECT_EQ(scene.camera.keyCount, 2);
  EXPECT_EQ(scene.camera.keys[1].frame, 60);
  EXPECT_EQ(scene.zoomFactor, 3.2);
  EXPECT_EQ(scene.fogDistance, 1250);
  EXPECT_EQ(scene.fogColour, 0x102030u);
  // Two objects with 2 polygons each and two flares with 4 each make 12.
  EXPECT_EQ(scene.flatList.polygonTotal, 2 * 2 + 4 * 2);
  EXPECT_EQ(scene.smoothList.polygonTotal, 2);
  EXPECT_EQ(scene.additiveList.polygonTotal, 0);  // not indexed
  // Entries 0 and 1 are the two polygons of flat.lwo, so the second one still belongs to the first
  // object.
  EXPECT_EQ(scene.flatList.polygonIndex[1]->owner, flat[0]);
}

TEST_F(SceneFiles, KeySceneLinesUpWithTheFullScene) {
  const std::string path = Write(text);
  Scene full, keys;
  Prepare(full);
  keys.device = &device;
  ASSERT_TRUE(full.LoadScene(path.c_str()));
  ASSERT_TRUE(keys.LoadKeyScene(path.c_str()));
  for (RenderList Scene::*member : Scene::kListOrder) {
    const auto a = Objects(full.*member), b = Objects(keys.*member);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->keyCount, b[i]->keyCount);
      EXPECT_EQ(b[i]->pointCount, 0);
      EXPECT_EQ(b[i]->IsFlare(), 0);
      EXPECT_EQ(a[i]->transparency, b[i]->transparency);
    }
  }
  EXPECT_EQ(keys.lights.Count(), 3);  // every light joins a key scene
  EXPECT_EQ(keys.camera.keyCount, 2);
  EXPECT_EQ(keys.zoomFactor, 3.2);
  EXPECT_EQ(keys.fogDistance, 0);
  EXPECT_EQ(cache.count, 1);  // the key scene loaded nothing
}

TEST_F(SceneFiles, FogOffAndSceneWithoutObjects) {
  std::string noFog = text;
  // The distance and colour lines stay in the text, so the zeros below show that FogType 0 makes
  // the reader disregard them.
  noFog.replace(noFog.find("FogType 1"), 9, "FogType 0");
  Scene scene;
  Prepare(scene);
  ASSERT_TRUE(scene.LoadScene(Write(noFog).c_str()));
  EXPECT_EQ(scene.fogDistance, 0);
  EXPECT_EQ(scene.fogColour, 0u);

  std::string empty = text;
  // Cuts from the first LoadObject up to AmbientColor, which removes the six objects and leaves
  // the lights and their flares.
  empty.erase(empty.find("LoadObject"), empty.find("AmbientColor") - empty.find("LoadObject"));
  Scene bare;
  Prepare(bare);
  ASSERT_TRUE(bare.LoadScene(Write(empty).c_str()));
  EXPECT_EQ(Objects(bare.flatList).size(), 2u);  // only the flares
  EXPECT_EQ(bare.smoothList.head, nullptr);
}

TEST_F(SceneFiles, MalformedScenesFailWithOneLineNamingTheFile) {
  // Edits a copy of `text`, replacing the first match unless `all` is set. Words that occur once
  // per light need `all`, since a later light would otherwise still supply the word being searched
  // for.
  auto replaced = [&](const std::string& from, const std::string& to, bool all = false) {
    std::string s = text;
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
      s.replace(at, from.size(), to);
      // Continues behind the inserted text, so a replacement that contains `from` is not matched
      // again without end.
      at += to.size();
      if (!all) break;
    }
    return s;
  };
  // One character more than the longest word accepted, 79.
  const std::string longWord(80, 'w');
  // `reason` is a fragment the error line must contain. In these messages objects count from 1 and
  // keys from 0: the damaged "1 2 x 90" is the second key of the first object, reported as key 1
  // of object 1. The layout cases drop one number, so the reader meets the wrong word where it
  // expects the motion block.
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  } const cases[] = {
      {"empty", "", "no \"LastFrame\""},
      {"version 2", replaced("LWSC\n1", "LWSC\n2"), "version 2 is not supported"},
      {"last frame 0", replaced("LastFrame 100", "LastFrame 0"), "LastFrame 0 is not positive"},
      {"last frame not a number", replaced("LastFrame 100", "LastFrame many"), "expected a whole number"},
      {"zoom 0", replaced("ZoomFactor 3.200000", "ZoomFactor 0"), "ZoomFactor is 0"},
      {"no ambient", replaced("AmbientColor", "Ambient", true), "\"AmbientColor\""},
      {"no light", replaced("AddLight", "AddNothing", true), "no \"AddLight\""},
      {"no light motion", replaced("LightMotion", "Motion", true), "no \"LightMotion\""},
      {"no light colour", replaced("LightColor", "Colour", true), "no \"LightColor\""},
      {"no shadow type", replaced("LensFlare 0\nShadowType 0", "Shadow 0"), "none of \"LensFlare\", \"ShadowType\""},
      {"no range", replaced("LightRange", "Range", true), "no \"LightRange\""},
      {"no camera", replaced("ShowCamera", "HideCamera"), "\"ShowCamera\""},
      {"no zoom", replaced("ZoomFactor", "Zoom"), "no \"ZoomFactor\""},
      {"no fog type", replaced("FogType", "Fog"), "no \"FogType\""},
      {"no fog colour", replaced("FogColor", "Colour"), "no \"FogColor\""},
      {"long word", replaced("FrameStep", longWord), "longer than 79"},
      {"long path", replaced("LoadObject wire.lwo", "LoadObject " + longWord), "longer than 79"},
      {"missing object", replaced("LoadObject wire.lwo", "LoadObject gone.lwo"), "\"gone.lwo\": cannot open"},
      {"key not a number", replaced("1 2 3 90 10 20", "1 2 x 90 10 20"), "expected a number for key 1 of object 1"},
      {"key count too large", replaced("  9\n  2\n", "  9\n  2000000\n"), "is more than the file holds"},
      {"cut in a key", text.substr(0, text.find("1 2 3 90")), "the file ends before key 1"},
      {"object layout", replaced("ShowObject 8 7\n", "ShowObject 8\n"), "expected \"ObjectMotion\""},
      {"camera layout", replaced("ShowCamera 1 7", "ShowCamera 1"), "expected \"CameraMotion\""},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.content, "bad.lws");
    Scene scene;
    Prepare(scene);
    // Capturing starts right before the load and ends right after it, so the line count below
    // covers this one load.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene.LoadScene(path.c_str())) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(err.rfind("velturna: " + path + ": ", 0), 0u) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
  }
  Scene missing;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.LoadKeyScene("absent.lws"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("absent.lws: cannot open"), std::string::npos);
}

TEST_F(SceneFiles, EveryCutOffCopyLoadsOrFailsCleanly) {
  // Steps of 7 characters put the cuts in the middle of words and numbers as well as between
  // lines, without loading the scene for each possible length.
  for (size_t length = 0; length < text.size(); length += 7) {
    const std::string path = Write(text.substr(0, length), "cut.lws");
    for (bool keysOnly : {false, true}) {
      Scene scene;
      Prepare(scene);
      std::string reason;
      const bool loaded = keysOnly ? scene.LoadKeyScene(path.c_str(), reason) : scene.LoadScene(path.c_str(), reason);
      // A reason must be given exactly when loading fails; a cut that falls after the last needed
      // word may still load.
      EXPECT_EQ(loaded, reason.empty()) << length;
    }
  }
}

}  // namespace
}  // namespace vt
