// A small scene rendered through the software device: the pixels show the lighting, clipping
// and fog the pipeline's formulas predict.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/OffscreenPresenter.h"
#include "host/GraphicsSetup.h"
#include "pipeline/SceneFrame.h"
#include "scene/Scene.h"
#include "tests/pipeline/LightWaveFiles.h"
#include "tests/pipeline/SceneBuilder.h"

namespace vt {
namespace {

using test::kSquareFaces;
using test::SceneBuilder;
using test::Square;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kFogColour = 0x0000FF;
constexpr double kFogDistance = 2000;
constexpr double kAmbient = 0.2;
constexpr double kLight = 0.5;  // grey light at the camera

struct Rgb {
  double r, g, b;
};

// Flat lighting of a corner of a face looking straight down the view axis, lit from the camera.
double CornerShade(double x, double y, double z) { return kAmbient + kLight * (z / std::sqrt(x * x + y * y + z * z)); }

// A vertex colour as the device shows it after vertex fog towards `fog` at depth d.
Rgb Fogged(double channel, double d, uint32_t fog) {
  const double a = (255 - std::trunc(255 / kFogDistance * d)) / 255;
  auto mix = [&](double fogChannel) { return channel * a + fogChannel * (1 - a); };
  return {mix((fog >> 16) & 0xFF), mix((fog >> 8) & 0xFF), mix(fog & 0xFF)};
}

class SoftwareRender : public ::testing::Test {
 protected:
  void SetUp() override {
    DisplaySettings settings;
    settings.windowed = false;
    settings.width = kWidth;
    settings.height = kHeight;
    ASSERT_TRUE(Succeeded(setup.Create(presenter, settings)));
  }
  void TearDown() override { setup.Release(); }

  uint32_t Pixel(int x, int y) {
    Surface* target = nullptr;
    EXPECT_TRUE(Succeeded(setup.device->GetRenderTarget(&target)));
    LockedRect locked;
    target->LockRect(locked, nullptr, 0);
    const uint32_t value =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch)[x];
    target->UnlockRect();
    target->Release();
    return value & 0xFFFFFF;
  }

  static void ExpectColour(uint32_t pixel, Rgb expected, double tolerance) {
    EXPECT_NEAR(double((pixel >> 16) & 0xFF), expected.r, tolerance) << std::hex << pixel;
    EXPECT_NEAR(double((pixel >> 8) & 0xFF), expected.g, tolerance) << std::hex << pixel;
    EXPECT_NEAR(double(pixel & 0xFF), expected.b, tolerance) << std::hex << pixel;
  }

  // Draws the scene and checks the pixels the formulas predict for it.
  void RenderAndCheck(Scene& scene) {
    setup.device->BeginScene();
    RenderSceneFrame(scene, FrameOutput{setup.device, &setup.batchA, &setup.batchB, nullptr}, 0, 0);
    setup.device->EndScene();

    // Nothing drawn: the clear colour, which is the fog colour.
    EXPECT_EQ(Pixel(10, 10), kFogColour);
    EXPECT_EQ(Pixel(159, 230), kFogColour);

    // The centre square: every corner equally lit and fogged at depth 1000.
    const double centre = std::trunc(255 * CornerShade(100, 100, 1000));
    const Rgb square = Fogged(centre, 1000, kFogColour);
    ExpectColour(Pixel(140, 100), square, 3);

    // The additive square: its own fogged colour, squared, added to the square behind it.
    const double near = std::trunc(255 * CornerShade(60, 0, 900));
    const Rgb added = Fogged(near, 900, 0);
    ExpectColour(Pixel(180, 119),
                 {square.r + added.r * added.r / 255, square.g + added.g * added.g / 255,
                  std::fmin(255, square.b + added.b * added.b / 255)},
                 4);

    // The square cut by the left edge still covers the first column.
    const Rgb cut = Fogged(std::trunc(255 * CornerShade(-500, -200, 1000)), 1000, kFogColour);
    ExpectColour(Pixel(0, 183), cut, 4);
    EXPECT_EQ(Pixel(45, 183), kFogColour);

    // The wall is drawn from the near plane onwards: lit (not the clear colour), grey under blue fog.
    const uint32_t wall = Pixel(300, 119);
    EXPECT_NE(wall, kFogColour);
    EXPECT_EQ((wall >> 16) & 0xFF, (wall >> 8) & 0xFF);
    EXPECT_GT((wall >> 16) & 0xFF, 8u);
    EXPECT_EQ(Pixel(230, 20), kFogColour);  // above the wall

    // The frame leaves the device as it found it.
    uint32_t value = 0;
    setup.device->GetRenderState(RenderState::AlphaBlendEnable, value);
    EXPECT_EQ(value, 0u);
    setup.device->GetRenderState(RenderState::FogEnable, value);
    EXPECT_EQ(value, 0u);
  }

  OffscreenPresenter presenter{kWidth, kHeight};
  GraphicsSetup setup;
};

// A white square ahead, a nearer additive one over it, one cut by the left edge and a wall
// starting behind the near plane, under one light at the camera and blue fog.
TEST_F(SoftwareRender, LitClippedFoggedSceneBuiltInCode) {
  SceneBuilder builder(setup.device, &setup.batchA, &setup.batchB, kWidth, kHeight);
  Scene& scene = builder.scene;
  scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = kAmbient;
  scene.fogDistance = kFogDistance;
  scene.fogColour = kFogColour;
  builder.AddLight({0, 0, 0}, {kLight, kLight, kLight});
  builder.Add(scene.flatList, Square(0, 0, 1000, 100), kSquareFaces);
  builder.Add(scene.additiveList, Square(60, 0, 900, 20), kSquareFaces);
  builder.Add(scene.flatList, Square(-500, -200, 1000, 100), kSquareFaces);
  builder.Add(scene.smoothList, {{100, -50, 0.1}, {100, 50, 0.1}, {100, 50, 500}, {100, -50, 500}},
              {{0, 2, 1}, {0, 3, 2}});
  RenderAndCheck(scene);
}

// The same scene read from a scene file and object files written here (positions in metres).
TEST_F(SoftwareRender, LitClippedFoggedSceneReadFromFiles) {
  struct TempDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velturna-pipeline-" + std::to_string(getpid()));
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
  } temp;
  const std::filesystem::path& dir = temp.path;
  const std::string square = (dir / "square.lwo").string();
  const std::string additive = (dir / "additive.lwo").string();
  const std::string wall = (dir / "wall.lwo").string();
  const std::string sceneFile = (dir / "scene.lws").string();
  const std::vector<std::array<int16_t, 3>> squareFaces = {{0, 1, 2}, {0, 2, 3}};
  auto squarePoints = [](float s) {
    return std::vector<std::array<float, 3>>{{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}};
  };
  ASSERT_TRUE(test::WriteLwob(square, squarePoints(1.0f), squareFaces, {}));
  test::LwobSurface transparent;
  transparent.transparency = 128;  // joins the additive list
  ASSERT_TRUE(test::WriteLwob(additive, squarePoints(0.2f), squareFaces, transparent));
  test::LwobSurface smooth;
  smooth.flags = 4;  // joins the smooth list
  // A wall to the right that starts behind the near plane and runs away from the camera.
  ASSERT_TRUE(test::WriteLwob(wall, {{1, -0.5f, 0.001f}, {1, 0.5f, 0.001f}, {1, 0.5f, 5}, {1, -0.5f, 5}},
                              {{0, 2, 1}, {0, 3, 2}}, smooth));
  const int blue[3] = {0, 0, 255};
  const std::string text = test::SceneText(
      {
          {square, 0, 0, 10},     // white, straight ahead at depth 1000: 64 pixels wide
          {additive, 0.6, 0, 9},  // nearer, added on top of it; fogs towards black
          {square, -5, -2, 10},   // cut by the left edge
          {wall, 0, 0, 0},
      },
      255, kAmbient, {0, 0, 0, 255, 255, 255, kLight}, 3.23, kFogDistance / 100, blue);
  {
    std::ofstream out(sceneFile, std::ios::binary);
    out << text;
  }

  Scene scene;
  scene.device = setup.device;
  scene.width = kWidth;
  scene.height = kHeight;
  ASSERT_TRUE(scene.LoadScene(sceneFile.c_str()));
  ASSERT_EQ(scene.flatList.Count(), 2);
  ASSERT_EQ(scene.additiveList.Count(), 1);
  ASSERT_EQ(scene.smoothList.Count(), 1);
  EXPECT_EQ(scene.fogDistance, kFogDistance);
  EXPECT_EQ(scene.fogColour, kFogColour);
  RenderAndCheck(scene);
}

}  // namespace
}  // namespace vt
