#include <gtest/gtest.h>

#include <filesystem>

#include "audio/Music.h"

#include "scene/Light.h"
#include "scene/Picture.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"
#include "tests/player/PlayerFixture.h"

namespace vt::test {
namespace {

class FrameTest : public PlayerFixture {
 protected:
  // A picture with a small texture, drawn as a layer; the player's registry owns it.
  Picture* AddPicture(const char* name) {
    auto picture = std::make_unique<Picture>();
    std::snprintf(picture->name, sizeof picture->name, "%s", name);
    device.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &picture->texture);
    picture->device = &device;
    picture->batch = &batchA;
    picture->width = 640;
    picture->height = 480;
    return player.AddPicture(std::move(picture));
  }
  // The alpha byte of the last untextured full-screen quad drawn (the fade), or -1.
  int LastFadeAlpha() const {
    for (auto it = device.draws.rbegin(); it != device.draws.rend(); ++it) {
      if (it->texture != nullptr || it->vertexFormat != VertexFormat::TLVertex || it->vertexBytes.empty()) continue;
      TLVertex v;
      std::memcpy(&v, it->vertexBytes.data(), sizeof v);
      return int(v.diffuse >> 24);
    }
    return -1;
  }
  size_t TexturedDraws() const {
    size_t n = 0;
    for (const auto& d : device.draws) n += d.texture != nullptr;
    return n;
  }
};

TEST_F(FrameTest, LatestStartedSceneIsPlayedAtItsSceneTime) {
  Scene* a = AddScene("a");
  Scene* b = AddScene("b");
  Scene* c = AddScene("c");
  Parse("playscene a 0 0.1 5\r\nplayscene b 100 2.0\r\nplayscene c 100 1.0\r\n");
  player.Frame(99.5);
  EXPECT_DOUBLE_EQ(a->currentTime, 99.5 * 0.1 + 5);
  EXPECT_DOUBLE_EQ(b->currentTime, -1.0);
  player.Frame(100.0);  // b and c start together: the one written first plays
  EXPECT_DOUBLE_EQ(b->currentTime, 0.0);
  EXPECT_DOUBLE_EQ(c->currentTime, -1.0);
}

TEST_F(FrameTest, NothingPlayingEndsTheFrameAfterTheScene) {
  AddScene("a");
  AddPicture("p");
  Parse("playscene a 100 1.0\r\nshowpic p 0 500 0.5 0.5 1 1 1\r\n");
  player.Frame(50);
  EXPECT_EQ(device.draws.size(), 0u);
  EXPECT_EQ(device.log.back(), "EndScene");
}

TEST_F(FrameTest, LayerSpanIncludesBothEnds) {
  AddScene("a");
  Picture* picture = AddPicture("p");
  Parse("playscene a 0 1.0\r\nshowpic p 0 100 0.5 0.5 1 1 1 0.5 0.5 0.5 0.5 1\r\n");
  player.Frame(0);
  EXPECT_EQ(TexturedDraws(), 1u);
  EXPECT_DOUBLE_EQ(picture->corners[2].x, 640.0);
  player.Frame(100);
  EXPECT_EQ(TexturedDraws(), 2u);
  EXPECT_DOUBLE_EQ(picture->corners[2].x, 480.0);  // the to-pose: half size about the centre
  player.Frame(100.01);
  EXPECT_EQ(TexturedDraws(), 2u);
}

TEST_F(FrameTest, FadeLevelsFollowTheLatestStartedFade) {
  AddScene("a");
  Parse("playscene a 0 1.0\r\nfadeto 0x000000 100 200\r\nfadefrom 0x000000 200 400 1.0\r\n");
  struct {
    double now;
    int alpha;  // -1: no fade drawn
  } cases[] = {
      {100, -1},              // level 0 at its own start draws nothing
      {150, 128},             // 0.5: transparency 127
      {199, 253},             // 0.99: transparency trunc(2.55) = 2
      {200, 255},             // the fadefrom takes over at full strength
      {300, 128}, {400, -1},  // finished fadefrom: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    device.ClearLog();
    player.Frame(c.now);
    EXPECT_EQ(LastFadeAlpha(), c.alpha);
  }
}

TEST_F(FrameTest, FinishedFadeToKeepsCovering) {
  AddScene("a");
  Parse("playscene a 0 1.0\r\nfadeto 0xff0000 100 200 0.5\r\n");
  device.ClearLog();
  player.Frame(5000);
  EXPECT_EQ(LastFadeAlpha(), 128);
}

TEST_F(FrameTest, CrossfadeLevelAndTheToSceneAloneAfterItsEnd) {
  Scene* a = AddScene("a");
  Scene* b = AddScene("b");
  Parse("playscene a 0 1.0\r\ncrossfade b 100 200 1.0\r\n");  // makes the crossfade target
  device.ClearLog();
  player.Frame(150);
  EXPECT_DOUBLE_EQ(a->currentTime, 150.0);
  EXPECT_DOUBLE_EQ(b->currentTime, 50.0);
  ASSERT_FALSE(device.draws.empty());
  TLVertex v;
  std::memcpy(&v, device.draws.back().vertexBytes.data(), sizeof v);
  EXPECT_EQ(v.diffuse >> 24, 255u - 127u);  // render-target mode: the old scene at 255 − level
  a->currentTime = -1.0;
  player.Frame(300);
  EXPECT_DOUBLE_EQ(b->currentTime, 200.0);
  EXPECT_DOUBLE_EQ(a->currentTime, -1.0);
}

TEST_F(FrameTest, OvertakenCrossfadeLeavesItsTargetPlaying) {
  Scene* a = AddScene("a");
  Scene* b = AddScene("b");
  Scene* c = AddScene("c");
  Parse("playscene a 0 1.0\r\ncrossfade b 100 200 1.0 7\r\ncrossfade c 150 250 1.0\r\n");
  player.Frame(160);
  EXPECT_DOUBLE_EQ(a->currentTime, -1.0);
  EXPECT_DOUBLE_EQ(b->currentTime, 60.0 + 7);  // b plays with its own start, speed and offset
  EXPECT_DOUBLE_EQ(c->currentTime, 10.0);
}

TEST_F(FrameTest, KeySwitchAndSceneSettingsFireOnce) {
  Scene* a = AddScene("a");
  Scene* keys = AddScene("k");
  keys->camera.keyCount = 2;
  keys->camera.keys = keys->NewKeys(2);
  Parse("playscene a 0 1.0\r\nswitchkeys k 50\r\nflaresize a 10 2.5\r\nslowflares a 10 257\r\n");
  player.Frame(20);
  EXPECT_DOUBLE_EQ(a->flareSize, 2.5);
  EXPECT_EQ(a->slowFlares, 1);
  EXPECT_EQ(a->camera.keys, nullptr);
  a->flareSize = 1.0;
  player.Frame(60);
  EXPECT_EQ(a->camera.keys, keys->camera.keys);
  EXPECT_DOUBLE_EQ(a->flareSize, 1.0);  // not applied again
  a->camera.keys = nullptr;
  a->camera.keyCount = 0;
  player.Frame(70);
  EXPECT_EQ(a->camera.keys, nullptr);
}

// Start-up makes every scene as long as the longest, the key scene too; its room entries must not
// pair with the target's extra objects and lights, which keep moving along their own paths.
TEST_F(FrameTest, KeySwitchLeavesTargetEntriesBeyondTheKeySceneTheirPaths) {
  Scene* a = AddScene("a");
  Scene* k = AddScene("k");
  std::vector<const MotionKey*> own, given;
  for (int i = 0; i < 3; ++i) {
    auto* object = new SceneObject;
    object->keyCount = 2;
    object->keys = a->NewKeys(2);
    object->camera = &a->camera;
    own.push_back(object->keys);
    a->smoothList.Append(object);
  }
  for (int i = 0; i < 2; ++i) {
    auto* object = new SceneObject;
    object->keyCount = 2;
    object->keys = k->NewKeys(2);
    object->camera = &k->camera;
    given.push_back(object->keys);
    k->smoothList.Append(object);
  }
  for (Scene* scene : {a, a, k}) {
    auto* light = new Light;
    light->keyCount = 2;
    light->keys = scene->NewKeys(2);
    light->camera = &scene->camera;
    scene->lights.Append(light);
  }
  const MotionKey* secondLightPath = a->lights.head->next->keys;
  Parse("playscene a 0 1.0\r\nswitchkeys k 50\r\n");
  player.PrepareKeySwitchRoom();
  ASSERT_EQ(k->smoothList.Count(), 3);
  player.Frame(60);

  const SceneObject* object = a->smoothList.head;
  EXPECT_EQ(object->keys, given[0]);
  EXPECT_EQ(object->next->keys, given[1]);
  EXPECT_EQ(object->next->next->keys, own[2]);
  EXPECT_EQ(object->next->next->keyCount, 2);
  EXPECT_EQ(a->lights.head->keys, k->lights.head->keys);
  EXPECT_EQ(a->lights.head->next->keys, secondLightPath);
}

uint32_t g_clockReads = 0;

// The scenes' millisecond clock (behind the flares' fades) is read after a music switch loads.
TEST_F(FrameTest, FlareClockIsReadAfterAMusicSwitchLoads) {
  if (!std::filesystem::exists("data/music.mp3")) GTEST_SKIP() << "the show's data is missing";
  Scene* a = AddScene("a");
  TextureEntry lens;  // no flare surface is set: the flare is transformed but not drawn
  auto* flare = new FlareObject(10.0, &lens);
  flare->camera = &a->camera;
  // A growth from 0 since clock value 0, so the intensity shows the clock the frame read.
  flare->fadeInStart = 0.0;
  flare->intensityAtStart = 0.0;
  a->flatList.Append(flare);
  Music music;
  player.UseMusic(&music);
  g_clockReads = 0;
  player.UseMillisecondClock([] { return ++g_clockReads * 100; });
  Parse("playscene a 0 1.0\r\nswitchmusic 10 data\\music.mp3\r\n");
  player.Frame(20);
  EXPECT_EQ(g_clockReads, 3u);  // before and after the load, then the frame's own reading
  EXPECT_DOUBLE_EQ(flare->intensity, 300 * 0.002);
  music.Free();
  player.UseMusic(nullptr);
}

TEST_F(FrameTest, ExitTimeEndsTheProcessWithOne) {
  AddScene("a");
  Parse("playscene a 0 1.0\r\nexit 8700\r\n");
  EXPECT_NO_THROW(player.Frame(8699.9));
  try {
    player.Frame(8700);
    FAIL() << "the frame at the exit time returned";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.code, 1);
  }
}

TEST_F(FrameTest, EventsNamingNothingLoadedAreSkipped) {
  AddScene("a");
  Picture* here = AddPicture("here");
  Parse(
      "playscene a 0 1.0\r\nshowpic nothere 0 100 0.5 0.5 1 1 1\r\nrenderinpic nope buffer 0 100 1.0\r\n"
      "showtext \"hi\" nokeys 0 100 0 0 0.1 1\r\nshowpic here 0 100 0.5 0.5 1 1 1\r\n");
  EXPECT_NO_THROW(player.Frame(50));
  // Only the layer of the one loaded picture is drawn, and the render target never changed.
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].texture, here->texture);
  for (const std::string& call : device.log) EXPECT_EQ(call.rfind("SetRenderTarget", 0), std::string::npos) << call;
}

}  // namespace
}  // namespace vt::test
