// Playing frames allocates nothing: a small show with every kind of timeline event (scene play,
// crossfade with a key switch, render-to-picture, picture layers with rotation, key-map texts,
// fades, scene settings, texture rotation, lens flares, fog) is started on the real device
// set-up with the software device, then a few hundred frames are played and presented while
// the program's operator new is counted. Set VELTURNA_ALLOC_TRACE=N to see where the first N
// allocations come from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "device/OffscreenPresenter.h"
#include "device/PngWriter.h"
#include "host/GraphicsSetup.h"
#include "pipeline/VertexBatch.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "scene/Picture.h"
#include "scene/Scene.h"
#include "tests/alloc/CountingAllocator.h"
#include "text/AtlasFont.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Thrown by the exit handler, because EndProcess must not return: the exception unwinds into the
// test framework instead of ending the test program.
struct ProcessEnded {
  int code;
};

// The player's millisecond clock, moved by hand in the frame loop so that the run doesn't depend
// on real time. It is global because the player takes a plain function.
uint32_t g_ms = 1000;
uint32_t FakeClock() { return g_ms; }

// The frame comes first here but last in MotionKey: Key(60, 1, 0.5, 5, 180, 30) is the point (1,
// 0.5, 5) with heading 180 and pitch 30 at frame 60.
MotionKey Key(double frame, double x, double y, double z, double heading = 0, double pitch = 0) {
  return MotionKey{x, y, z, heading, pitch, 0, 1, 1, 1, frame};
}

// A cube of side 2s around the origin: 12 triangles, plus its 12 edges as two-point polygons
// when `edges` is set.
void MakeCube(SceneObject& o, double s, uint32_t colour, bool edges) {
  o.AllocatePoints(8);
  // The bits of the corner number choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner
  // 5 is (s, -s, s).
  for (int i = 0; i < 8; ++i) o.points[i] = Vec3{(i & 1) ? s : -s, (i & 2) ? s : -s, (i & 4) ? s : -s};
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  // The two corners of an edge differ in exactly one bit, which gives four edges along each axis.
  const int lines[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                            {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::vector<Polygon> polygons;
  for (const auto& f : faces) {
    Polygon p{};
    p.indices[0] = f[0];
    p.indices[1] = f[1];
    p.indices[2] = f[2];
    p.colour = colour;
    polygons.push_back(p);
  }
  if (edges) {
    for (const auto& l : lines) {
      Polygon p{};
      p.indices[0] = l[0];
      p.indices[1] = l[1];
      // The -1 marks a polygon of two points; 0 would name a real corner.
      p.indices[2] = -1;
      p.colour = colour;
      polygons.push_back(p);
    }
  }
  o.polygons = polygons;
  o.polygonCount = int32_t(polygons.size());
  // Set on the object's own copies, not on the local list. They hold the object's address, so it
  // must not move afterwards.
  for (Polygon& p : o.polygons) p.owner = &o;
}

// A scene with an object in each of the five lists, moving on keyed paths, two lights (one with
// a lens flare), a moving camera and, when asked, fog.
void BuildScene(Scene& scene, DemoPlayer& player, TextureEntry* texture, TextureEntry* lens, bool fog) {
  // Comes before the objects are made, since they copy the scene's device and texture cache.
  player.Equip(scene);
  scene.zoomFactor = 3.2;
  scene.lastFrame = 120;
  scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.2;
  if (fog) {
    scene.fogDistance = 900.0;
    scene.fogColour = 0x203040;
  }
  // One path serves all five cubes, so their keyCount must match its three keys. It ends where it
  // began, with the heading a full turn on.
  MotionKey* path = scene.NewKeys(3);
  path[0] = Key(0, -1, 0, 6, 0);
  path[1] = Key(60, 1, 0.5, 5, 180, 30);
  path[2] = Key(120, -1, 0, 6, 360, 0);

  struct Placement {
    RenderList* list;
    double transparency;
    bool smoothing, outline, edges;
    uint32_t colour;
  };
  // One row per list. Only the additive rows are transparent, and the rows with an outline are
  // also the ones that get edge polygons.
  const Placement placements[] = {
      {&scene.flatList, 0.0, false, false, false, 0xC04020},
      {&scene.smoothList, 0.0, true, false, false, 0x20C040},
      {&scene.wireList, 0.0, false, true, true, 0xFFFFFF},
      {&scene.additiveList, 0.5, false, false, false, 0x4080FF},
      {&scene.additiveOutlineList, 0.4, false, true, true, 0xFFFF00},
  };
  int n = 0;
  for (const Placement& p : placements) {
    auto* o = new SceneObject;
    // The half side grows with the row: 40, 50, 60, 70, 80.
    MakeCube(*o, 40.0 + 10 * n, p.colour, p.edges);
    o->camera = &scene.camera;
    o->device = scene.device;
    o->textureCache = scene.textureCache;
    o->transparency = p.transparency;
    o->smoothing = p.smoothing;
    o->outline = p.outline;
    o->keyCount = 3;
    o->keys = path;
    // The first cube's name must be the one the script's rottexture line gives; the others become
    // plain1 to plain4.
    o->surfaceName = n == 0 ? "tex" : "plain" + std::to_string(n);
    if (n == 0) {
      // Textured through the timeline's texture rotation, which projects it every frame.
      o->texture = texture;
      o->textureSize = Vec3{100.0, 100.0, 100.0};
    }
    p.list->Append(o);
    ++n;
  }

  MotionKey* lightPath = scene.NewKeys(2);
  lightPath[0] = Key(0, 0, 2, 3);
  lightPath[1] = Key(120, 1, 2, 4);
  for (int i = 0; i < 2; ++i) {
    auto* light = new Light;
    light->colour = Vec3{0.8, 0.7, 0.6};
    // One light has range 0 and the other 500, so that both kinds of value are played.
    light->range = i == 0 ? 0.0 : 500.0;
    light->camera = &scene.camera;
    light->keyCount = 2;
    light->keys = lightPath;
    scene.lights.Append(light);
  }
  auto* flare = new FlareObject(300.0, lens);
  flare->camera = &scene.camera;
  MotionKey* flarePath = scene.NewKeys(2);
  flarePath[0] = Key(0, 0.5, 0.5, 8);
  flarePath[1] = Key(120, -0.5, 0.2, 8);
  flare->keyCount = 2;
  flare->keys = flarePath;
  scene.flatList.Append(flare);

  MotionKey* cameraPath = scene.NewKeys(2);
  cameraPath[0] = Key(0, 0, 0, -2, 0, 0);
  cameraPath[1] = Key(120, 0.5, 0.3, -1.5, 10, 5);
  scene.camera.keyCount = 2;
  scene.camera.keys = cameraPath;
  // Called once the cubes and the flare have been appended. The two additive lists get no such
  // call.
  scene.flatList.BuildPolygonIndex();
  scene.smoothList.BuildPolygonIndex();
  scene.wireList.BuildPolygonIndex();
}

// Swaps the program-wide exit handler and audio output for the test's own and puts them back
// afterwards. The silent output is a member, so it outlives its use as the default.
class FrameAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    previousExit_ = SetExitHandler([](int code) { throw ProcessEnded{code}; });
    SetDefaultAudioOutput(&silence_);
    // The process number keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("velturna-alloc-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SetDefaultAudioOutput(nullptr);
    SetExitHandler(previousExit_);
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void WriteImage(const char* name, uint32_t size, bool alpha) {
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x)
        pixels[size_t(y) * size + x] =
            (alpha ? (x * 255 / size) << 24 : 0xFF000000u) | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) & 1 ? 0xFF : 0);
    // The row pitch is in bytes, four per pixel. The pattern suits sizes up to 64: x * 4 reaches
    // 252 at x = 63, while 64 would spill into the next channel. With `alpha` the opacity rises
    // from 0 at the left to 251 at x = 63. A failed assertion leaves only this helper; the test
    // itself runs on, marked as failed.
    ASSERT_TRUE(WriteArgbPng(pixels.data(), int32_t(size * 4), size, size, alpha, Path(name)));
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // player reads it.
  void WriteText(const char* name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }

  fs::path dir_;
  SilentAudioOutput silence_;
  ExitHandler previousExit_ = nullptr;
};

// Files, script, device, player and scenes are all made before counting starts; only Frame and
// Present run while it is on.
TEST_F(FrameAllocation, PlayingAndPresentingFramesAllocatesNothing) {
  WriteImage("pic.png", 64, false);
  WriteImage("mask.png", 32, false);
  WriteImage("rgba.png", 64, true);
  WriteText("credits.txt", "CREDITS\nLINE TWO");
  // The 64 by 64 picture holds eight glyph cells of 8 pixels a row. K is letter 10, so its line
  // reads "K 16 8 7": column 2, row 1.
  std::string font = "width 64 height 64 glyph 8\n";
  for (char c = 'A'; c <= 'Z'; ++c)
    font +=
        std::string(1, c) + " " + std::to_string((c - 'A') % 8 * 8) + " " + std::to_string((c - 'A') / 8 * 8) + " 7\n";
  // The first blank is the glyph itself, the space character, placed in the last cell with a width
  // of 4.
  font += "  56 56 4\n";
  WriteText("font.txt", font);

  const std::string d = dir_.string() + "/";
  // Loads come first, then the timeline. Names tie it to the code below: scenes a, b and k,
  // texture tex, pictures pic and keyed. The exit at 100000 lies far past the last tick played, so
  // it doesn't cut the run short.
  const std::string script = "loadpic pic " + d + "pic.png\r\n" + "loadalpha pic " + d + "mask.png\r\n" +
                             "loadpict keyed 000000 " + d + "pic.png\r\n" + "loadpica alpha " + d + "rgba.png\r\n" +
                             "createpic buffer\r\n" + "loadtext credits " + d + "credits.txt\r\n" + "loadkeymap font " +
                             d + "font.txt\r\n" + "setfont font alpha\r\n" +
                             "playscene a 0 1.0\r\n"
                             "crossfade b 150 200 1.0 0\r\n"
                             "renderinpic a buffer 0 450 0.5 0\r\n"
                             "switchkeys k 160\r\n"
                             "showpic pic 0 450 0.5 0.5 0.5 0.5 1.0 0.5 0.5 0.8 0.8 0.5\r\n"
                             "addpic buffer 0 450 0.3 0.3 0.2 0.2 0.7\r\n"
                             "showpic keyed 100 300 0.7 0.7 0.2 0.2 1.0\r\n"
                             "rotatepic pic 0 450 0.5 0.5 0 90\r\n"
                             "showtext \"HELLO WORLD\" font 0 450 0.1 0.1 0.05 1.0\r\n"
                             "showtext credits font 0 450 -0.1 0.8 0.05 1.0 0.2 0.8 0.05 0.5\r\n"
                             "fadefrom 0x000000 0 50\r\n"
                             "fadeto 0xFFFFFF 350 450 0.5\r\n"
                             "hidetranspinfog b 10 0\r\n"
                             "flaresize a 20 2.0\r\n"
                             "slowflares b 30 1\r\n"
                             "rottexture a tex 0 450 1.0 2.0 3.0\r\n"
                             "exit 100000\r\n";

  OffscreenPresenter presenter(160, 120);
  DisplaySettings display{false, 160, 120, 32};
  GraphicsSetup graphics;
  ASSERT_EQ(graphics.Create(presenter, display), DeviceResult::Ok);
  // Declared after the presenter and the graphics, so it is destroyed before them.
  auto player = std::make_unique<DemoPlayer>();
  player->UseOutput(graphics.OutputFor(160, 120));
  player->UseMillisecondClock(FakeClock);
  player->UseScript(script);
  ASSERT_TRUE(player->StartUp(""));

  // The scenes are built in code; the readers have tests of their own.
  TextureEntry* texture = player->Pictures().FindByName("pic");
  TextureEntry* lens = player->Pictures().FindByName("keyed");
  for (const char* name : {"a", "b", "k"}) {
    auto scene = std::make_unique<Scene>();
    std::snprintf(scene->name, sizeof scene->name, "%s", name);
    // Only b gets fog, the scene that the script's hidetranspinfog line names.
    BuildScene(*scene, *player, texture, lens, name[0] == 'b');
    player->AddScene(std::move(scene));
  }
  // Shows that the script was read and its crossfade kept; without it the run could pass with less
  // to play.
  ASSERT_EQ(player->Events().crossfadeEvents.count, 1);
  // Start-up makes this room for the scenes it loads; these came later.
  player->PrepareKeySwitchRoom();

  const int kFrames = 240;
  StartCounting();
  for (int i = 0; i < kFrames; ++i) {
    // The clock and the tick handed to Frame move separately: 33 ms would be 0.66 ticks of 1/20 s,
    // but each frame steps 1.9, so that 240 frames reach past tick 450.
    g_ms += 33;
    player->Frame(i * 1.9);  // ticks 0 .. 454: every event starts and most end
    graphics.device->Present();
  }
  // Counting ends before the checks, whose messages may allocate themselves.
  const long allocations = StopCounting();
  EXPECT_EQ(allocations, 0) << "allocations during " << kFrames << " frames";
  // Guards against an empty success: zero allocations prove nothing unless the frames reached the
  // presenter. More than 240 is allowed, in case something was presented earlier.
  EXPECT_GE(presenter.frameCount, uint64_t(kFrames));
}

}  // namespace
}  // namespace vt::test
