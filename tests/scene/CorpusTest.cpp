// The readers on LightWave files written by others (shared/lightwave-corpus beside the
// repository). Triangle counts are those of an independent reader (OpenSceneGraph's osgconv).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchDir.h"
#include "scene/Scene.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// VELTURNA_LIGHTWAVE_CORPUS names it where it is not beside the repository (a git worktree).
fs::path Corpus() {
  // An empty value counts as unset, so both cases fall back to the path built from the source
  // directory.
  if (const char* given = std::getenv("VELTURNA_LIGHTWAVE_CORPUS"); given && *given) return given;
  return fs::path(VELTURNA_SOURCE_DIR) / ".." / "shared" / "lightwave-corpus";
}

// A missing corpus skips these tests with its path in the output (ctest lists them as skipped);
// a clone that does not sit beside the corpus names it with VELTURNA_LIGHTWAVE_CORPUS.
#define REQUIRE_CORPUS() \
  if (!fs::exists(Corpus() / "README.md")) GTEST_SKIP() << "no corpus at " << Corpus();

// Expected values for one file, its path relative to the corpus root. colour is packed as
// 0xRRGGBB, and the two extents stay in file units, so the test multiplies them by 100 before it
// compares them with loaded points.
struct ObjectFacts {
  const char* file;
  int points;
  int triangles;  // osgconv's faces
  const char* surfaceName;
  uint32_t colour;
  uint8_t smoothing;
  double minX, maxY;  // of the points, file units
};

// Each file goes through both readers: LoadObjectFile for mesh and surface, then ReadSurfaceFlags,
// whose two flag values must match the first result. A failed load ends the whole test at that
// row, because ASSERT returns from the test body, and the rows after it go unchecked.
TEST(Corpus, EveryLwobObjectLoadsAndAgreesWithTheFacts) {
  REQUIRE_CORPUS();
  const ObjectFacts facts[] = {
      {"objects/assimp/ConcavePolygon.lwo", 64, 64, "test_Smoothing", 0x242F69, 1, -1.146, 3.1425},
      {"objects/assimp/bluewithcylindrictexz.lwo", 8, 12, "Test", 0x0080C0, 0, -1.2, 2.35},
      {"objects/assimp/sphere_with_mat_gloss_10pc.lwo", 266, 528, "Default", 0xFF80C0, 1, -2.15, 2.1},
      {"objects/assimp/sphere_with_mat_gloss_50pc.lwo", 266, 528, "Default", 0xFF80C0, 1, -2.15, 2.1},
      {"objects/assimp-nonbsd/QuickDraw--Laserbeam.lwo", 2424, 4844, "Laser", 0x8CC9DD, 1, -0.020066, 3.345333},
      {"objects/blender-import-lwo/box0.5.lwo", 8, 12, "Default", 0xC8C8C8, 0, -0.5, 0.5},
      {"objects/blender-import-lwo/box1.5.lwo", 8, 12, "Bottom", 0x400000, 0, -0.5, 0.5},
      {"objects/blender-import-lwo/box3-uv-layers.lwo", 798, 1584, "Left", 0xFF0000, 0, -1.68, 0.99},
      {"objects/java3d-examples/greenball.lwo", 266, 528, "green", 0x00C832, 0, -70, 36},
      {"objects/java3d-examples/redcone.lwo", 26, 48, "red", 0xC80000, 0, -62, 76},
  };
  for (const ObjectFacts& f : facts) {
    const std::string path = (Corpus() / f.file).string();
    SceneObject object;
    std::string reason;
    ASSERT_TRUE(object.LoadObjectFile(path.c_str(), reason)) << f.file << ": " << reason;
    EXPECT_EQ(object.pointCount, f.points) << f.file;
    int triangles = 0;
    for (const Polygon& p : object.polygons) {
      // An edge stores -1 as its third index, which would pass the upper bound check on the next
      // line, so edges have to be ruled out separately.
      EXPECT_FALSE(p.IsEdge()) << f.file;
      for (int k = 0; k < 3; ++k) EXPECT_LT(p.indices[k], object.pointCount);
      ++triangles;
    }
    EXPECT_EQ(triangles, f.triangles) << f.file;
    EXPECT_EQ(object.surfaceName, f.surfaceName) << f.file;
    EXPECT_EQ(object.surfaceColour, f.colour) << f.file;
    EXPECT_EQ(object.smoothing, f.smoothing) << f.file;
    EXPECT_EQ(object.outline, 0) << f.file;
    EXPECT_EQ(object.transparency, 0) << f.file;
    // The start values lie far outside the extents in the table, so the first point replaces both.
    // An object without points would keep them and fail the two comparisons.
    double minX = 1e9, maxY = -1e9;
    for (const Vec3& p : object.points) {
      minX = std::min(minX, p.x);
      maxY = std::max(maxY, p.y);
    }
    // redcone's -62 must load as -6200. The tolerance of 1e-3 after scaling equals 1e-5 file
    // units, which leaves room for the rounding of float coordinates and of the decimals in the
    // table.
    EXPECT_NEAR(minX, f.minX * 100, 1e-3) << f.file;
    EXPECT_NEAR(maxY, f.maxY * 100, 1e-3) << f.file;
    // A second, fresh object, so that nothing LoadObjectFile stored can make the comparison of the
    // flags pass.
    SceneObject flags;
    ASSERT_TRUE(flags.ReadSurfaceFlags(path.c_str(), reason)) << f.file;
    EXPECT_EQ(flags.smoothing, object.smoothing) << f.file;
    EXPECT_EQ(flags.transparency, object.transparency) << f.file;
  }
  // The one image map: named, of a kind no projection handles, its image not shipped.
  SceneObject mapped;
  // The test sets neither a device nor a texture cache on this object, yet the load must succeed
  // and fill in the map fields.
  ASSERT_TRUE(mapped.LoadObjectFile((Corpus() / "objects/assimp/bluewithcylindrictexz.lwo").c_str()));
  EXPECT_EQ(mapped.mapKind, "Cylindrical Image Map");
  // The name is kept as the file has it, with drive letter and backslashes; nothing is converted
  // to a local path.
  EXPECT_EQ(mapped.imageFile, "C:\\Users\\ACG\\Desktop\\ASSIMP\\r35\\test\\models\\3DS\\IMAGE2.jpg");
  // Its TFLG and TSIZ come before TIMG, so the chained searches after TIMG find neither.
  EXPECT_EQ(mapped.textureSize.x, 0.0);
}

// Runs each test with a scratch directory as the working directory, so files copied under bare
// names land there and relative object names in a scene are looked up there. The working directory
// belongs to the whole process, so two of these tests cannot run in parallel threads of one
// process.
class CorpusScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    // getcwd returns null when the path does not fit the buffer; the fatal assert then leaves
    // SetUp before the directory is changed.
    ASSERT_TRUE(getcwd(saved_, sizeof saved_));
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
  }
  // TearDown also runs after a skipped test and before the members are destroyed, so the process
  // has left the scratch directory by the time dir goes away.
  void TearDown() override { ASSERT_EQ(chdir(saved_), 0); }
  test::ScratchDir dir;
  char saved_[4096];
};

TEST_F(CorpusScenes, BallConeLoadsWithItsObjectsBesideIt) {
  REQUIRE_CORPUS();
  // The corpus keeps scenes and objects in separate directories. Copying all three files into one
  // place lets the scene find its objects by name.
  fs::copy_file(Corpus() / "scenes/java3d-examples/ballcone.lws", "ballcone.lws");
  fs::copy_file(Corpus() / "objects/java3d-examples/greenball.lwo", "greenball.lwo");
  fs::copy_file(Corpus() / "objects/java3d-examples/redcone.lwo", "redcone.lwo");
  Scene scene, keys;
  ASSERT_TRUE(scene.LoadScene("ballcone.lws"));
  ASSERT_TRUE(keys.LoadKeyScene("ballcone.lws"));
  EXPECT_EQ(scene.lastFrame, 60);
  ASSERT_EQ(scene.flatList.Count(), 2);
  EXPECT_EQ(keys.flatList.Count(), 2);
  // The facts table gives both objects smoothing 0, which fits flatList holding the two of them
  // and smoothList staying empty.
  EXPECT_EQ(scene.smoothList.head, nullptr);
  // The count of 2 asserted above guarantees that head and head->next are not null.
  const SceneObject& ball = *scene.flatList.head;
  const SceneObject& cone = *ball.next;
  EXPECT_EQ(ball.polygonCount, 528);
  EXPECT_EQ(cone.polygonCount, 48);
  EXPECT_EQ(ball.keyCount, 1);
  ASSERT_EQ(cone.keyCount, 3);
  EXPECT_EQ(cone.keys[2].frame, 59);
  // The comparison is exact: the value read from the file must be the same double as this literal.
  EXPECT_EQ(cone.keys[1].pitch, 78.10001);
  EXPECT_EQ(scene.camera.keyCount, 3);
  EXPECT_EQ(scene.camera.keys[2].z, -33.65044);
  EXPECT_EQ(scene.zoomFactor, 3.2);
  EXPECT_EQ(scene.fogDistance, 0);
  // Written as the steps of the calculation because the comparison is exact: 0.25 times 255, then
  // times a factor close to 1/255. The same product in another order could differ in its last bit.
  EXPECT_EQ(scene.ambient[0], 0.25 * 255 * 0.00392156862745098);
  ASSERT_EQ(scene.lights.Count(), 1);
  EXPECT_EQ(scene.lights.head->keyCount, 1);
  EXPECT_EQ(scene.lights.head->colour.x, 1.0 * 255 * 0.00392156862745098);
  EXPECT_EQ(scene.lights.head->range, 0);
  // The total is the sum over the list: 528 for the ball and 48 for the cone.
  EXPECT_EQ(scene.flatList.polygonTotal, 576);
}

TEST_F(CorpusScenes, ScenesOutsideTheSupportedLayoutAreRejectedWithAReason) {
  REQUIRE_CORPUS();
  struct {
    const char* file;
    const char* withoutObjects;  // reason while the objects it names are absent
    const char* withObjects;     // reason once stand-in objects exist under those names
  } const cases[] = {
      {"scenes/aminet-atmobjs/NastyStation", "\"HD1:atm/space/Station1\": cannot open",
       "word 4 is \"8\", expected \"ObjectMotion\""},
      {"scenes/aminet-newtons/scene.2", "\"3D:Objects/newtons/Frame\": cannot open",
       "word 4 is \"(unnamed)\", expected \"ObjectMotion\""},
      {"negative/assimp/move_x_oldformat_56.lws", "version 2 is not supported", "version 2 is not supported"},
  };
  const fs::path standIn = Corpus() / "objects/blender-import-lwo/box0.5.lwo";
  for (const auto& c : cases) {
    const std::string path = (Corpus() / c.file).string();
    // Both loaders must give the same reason, so LoadKeyScene needs the object files to be present
    // as well.
    for (bool keysOnly : {false, true}) {
      Scene scene;
      std::string reason;
      EXPECT_FALSE(keysOnly ? scene.LoadKeyScene(path.c_str(), reason) : scene.LoadScene(path.c_str(), reason));
      EXPECT_NE(reason.find(c.withoutObjects), std::string::npos) << c.file << ": " << reason;
    }
  }
  // The names as the scenes spell them. A colon is an ordinary character in a POSIX file name, so
  // "HD1:atm" simply becomes a directory below the working directory.
  for (const char* name :
       {"HD1:atm/space/Station1", "Objects/Space/ActualStars", "Objects/Space/Planet", "HD1:atm/space/WeirdCone",
        "3D:Objects/newtons/Frame", "3D:Objects/newtons/String", "3D:Objects/newtons/ball"}) {
    // create_directories accepts a directory that already exists, which happens for names sharing
    // a parent. copy_file throws if its target exists, so the names in the list have to differ.
    fs::create_directories(fs::path(name).parent_path());
    fs::copy_file(standIn, name);
  }
  for (const auto& c : cases) {
    Scene scene;
    std::string reason;
    EXPECT_FALSE(scene.LoadScene((Corpus() / c.file).c_str(), reason));
    EXPECT_NE(reason.find(c.withObjects), std::string::npos) << c.file << ": " << reason;
  }
  SceneObject lwo2;
  std::string reason;
  EXPECT_FALSE(lwo2.LoadObjectFile((Corpus() / "negative/assimp/simple_cube.lwo").c_str(), reason));
  EXPECT_NE(reason.find("\"LWO2\" is not supported"), std::string::npos) << reason;
}

}  // namespace
}  // namespace vt
