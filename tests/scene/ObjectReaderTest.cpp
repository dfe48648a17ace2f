/*
 * Builds LWOB objects in memory, writes them to a scratch directory and checks what the object
 * readers make of them. LoadObjectFile yields the mesh, the surface and the image map coordinates,
 * while ReadSurfaceFlags yields surface values without a mesh, and the two have to agree.
 * Malformed and cut files must fail with a reason; a FORM length that is merely too long gives a
 * warning. The texture tests also give each object a device and a shared texture cache, which have
 * to be set before loading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ImageWriter.h"
#include "LightWaveFixtures.h"
#include "ScratchDir.h"
#include "scene/NamedList.h"
#include "scene/SceneObject.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

using test::Lwob;

// Needs four bytes from at onwards. The casts widen each byte to unsigned before shifting, so a
// high byte of 0x80 or more does not run into a sign bit.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The corners of a unit square in the x-y plane and one point above its first corner, in file
// units; loading multiplies them by 100.
const std::vector<float> kPoints = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};

// Each record is a point count, that many point indices and a surface number; after surface -1
// comes one more word, the number of detail polygons that follow. The six records give 1 + 1 + 2 +
// 0 + 1 + 1 = 6 polygons.
std::vector<uint16_t> MixedPolygons() {
  return {
      3, 0, 1, 2, 1,          // triangle
      2, 0, 4, 1,             // edge
      4, 0, 1, 2, 3,      1,  // quad: a fan of two
      1, 4, 1,                // one point: skipped
      3, 0, 1, 4, 0xFFFF, 1,  // detail-bearing polygon (surface -1), one detail polygon follows
      3, 1, 2, 4, 1,          // the detail polygon
  };
}

// A well-formed object on which the other tests build. Its FLAG of 6 sets both smoothing and
// outline, and "Other" is listed as a surface without having a SURF chunk.
Lwob Standard(std::vector<uint8_t> surface = Lwob::Join({Lwob::Colr(10, 20, 30), Lwob::Word("FLAG", 6),
                                                         Lwob::Word("TRAN", 128)})) {
  Lwob o;
  o.Srfs({"Hull", "Other"}).Pnts(kPoints).RawPols({MixedPolygons()}).Surf("Hull", surface);
  return o;
}

class ObjectFiles : public ::testing::Test {
 protected:
  // Reusing a name replaces the earlier file, so a test that needs several files at once must pass
  // different names.
  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "object.lwo") {
    const std::string path = dir / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  test::ScratchDir dir;
};

TEST_F(ObjectFiles, ReadsMeshSurfaceAndSplitsPolygons) {
  SceneObject object;
  // Values left from before, which loading has to reset to position 0 and scale 1.
  object.position = Vec3{5, 5, 5};
  object.scale = Vec3{3, 3, 3};
  ASSERT_TRUE(object.LoadObjectFile(Write(Standard().Bytes()).c_str()));
  EXPECT_EQ(object.surfaceName, "Hull");
  EXPECT_EQ(object.smoothing, 1);
  EXPECT_EQ(object.outline, 1);
  EXPECT_EQ(object.transparency, 128 / 255.0);
  EXPECT_EQ(object.position.x, 0);
  EXPECT_EQ(object.scale.x, 1);
  ASSERT_EQ(object.pointCount, 5);
  EXPECT_EQ(object.points[2].x, 100);
  EXPECT_EQ(object.points[4].z, 100);
  // The per-point arrays are sized together with the points, because transforming and lighting
  // index them by the same numbers.
  EXPECT_EQ(object.cameraPoints.size(), 5u);
  EXPECT_EQ(object.colours.size(), 5u);
  // The quad 0, 1, 2, 3 becomes a fan around its first point: 0, 1, 2 and 0, 2, 3. The edge keeps
  // its two points and has -1 as its third index; the one-point record leaves no entry.
  const int32_t expected[][3] = {{0, 1, 2}, {0, 4, -1}, {0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {1, 2, 4}};
  ASSERT_EQ(object.polygonCount, 6);
  for (int i = 0; i < 6; ++i) {
    const Polygon& p = object.polygons[size_t(i)];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.indices[k], expected[i][k]) << "polygon " << i;
    EXPECT_EQ(p.colour, 0x0A141Eu);
    // Polygons store the address of their object, so an object that moved in memory would leave
    // them pointing at its old place.
    EXPECT_EQ(p.owner, &object);
    EXPECT_EQ(p.texture, nullptr);
  }
}

// Runs each file through both readers and expects the same flags. The cases separate the bits of
// FLAG: 4 sets smoothing, 2 sets outline, and the extra high bit in 0x0104 changes neither.
TEST_F(ObjectFiles, SurfaceValuesAgreeWithTheFlagsReader) {
  struct Case {
    const char* name;
    Lwob object;
    uint32_t colour;
    uint8_t smoothing, outline;
    double transparency;
  };
  // With no SURF chunk at all the load still succeeds: the colour is white and the flags and the
  // transparency are 0.
  Lwob noSurface;
  noSurface.Srfs({"Bare"}).Pnts(kPoints).Pols({{0, 1, 2, 1}});
  Lwob laterTran;  // the first surface has no TRAN; the second one's is taken
  laterTran.Srfs({"A", "B"})
      .Pnts(kPoints)
      .Pols({{0, 1, 2, 1}})
      .Surf("A", Lwob::Join({Lwob::Colr(1, 2, 3), Lwob::Word("FLAG", 4)}))
      .Surf("B", Lwob::Join({Lwob::Colr(9, 9, 9), Lwob::Word("FLAG", 2), Lwob::Word("TRAN", 51)}));
  // TRAN is read as a signed 16-bit number and not clamped: 0xFF00 is -256 and gives -256 / 255.
  // In the later TRAN case just the transparency comes from the second surface; its colour and
  // FLAG are ignored.
  const Case cases[] = {
      {"standard", Standard(), 0x0A141E, 1, 1, 128 / 255.0},
      {"no surface", noSurface, 0xFFFFFF, 0, 0, 0},
      {"smooth only", Standard(Lwob::Join({Lwob::Colr(255, 0, 0), Lwob::Word("FLAG", 0x0104)})), 0xFF0000, 1, 0, 0},
      {"later TRAN", laterTran, 0x010203, 1, 0, 51 / 255.0},
      {"negative TRAN", Standard(Lwob::Join({Lwob::Colr(0, 0, 0), Lwob::Word("FLAG", 2), Lwob::Word("TRAN", 0xFF00)})),
       0, 0, 1, -256 / 255.0},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.object.Bytes());
    SceneObject full, flags;
    ASSERT_TRUE(full.LoadObjectFile(path.c_str())) << c.name;
    ASSERT_TRUE(flags.ReadSurfaceFlags(path.c_str())) << c.name;
    // The colour is checked on the full load alone, since ReadSurfaceFlags produces no polygons
    // that could carry it.
    EXPECT_EQ(full.polygons[0].colour, c.colour) << c.name;
    for (const SceneObject* o : {&full, &flags}) {
      EXPECT_EQ(o->smoothing, c.smoothing) << c.name;
      EXPECT_EQ(o->outline, c.outline) << c.name;
      EXPECT_EQ(o->transparency, c.transparency) << c.name;
    }
    EXPECT_EQ(flags.pointCount, 0);
  }
}

// Each case breaks one thing and names the words its message must contain, so a file refused for
// some other reason still fails the test.
TEST_F(ObjectFiles, MalformedFilesFailWithOneLineNamingTheFile) {
  const auto standard = Standard().Bytes();
  auto withBody = [](Lwob o) { return o.Bytes(); };
  // Overwrites bytes in place, so the file keeps its size and the offsets after the patch stay
  // valid. The patch must fit inside the standard object.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    auto b = standard;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  // Gives the offset of a tag's first occurrence. The chunk's length field starts 4 bytes later,
  // and the PNTS case sets it to 0x1000 = 4096, more than the whole file holds.
  auto find = [&](const char* tag) {
    return size_t(std::search(standard.begin(), standard.end(), tag, tag + 4) - standard.begin());
  };
  Lwob noPnts, noPols, noSrfs, noColr, noFlag, badIndex, longKind, pastChunk, negativeCount;
  noPnts.Srfs({"A"}).Pols({{0, 1, 2, 1}});
  noPols.Srfs({"A"}).Pnts(kPoints);
  noSrfs.Pnts(kPoints).Pols({{0, 1, 2, 1}});
  noColr.Srfs({"A"}).Pnts(kPoints).Pols({{0, 1, 2, 1}}).Surf("A", Lwob::Word("FLAG", 0));
  noFlag.Srfs({"A"}).Pnts(kPoints).Pols({{0, 1, 2, 1}}).Surf("A", Lwob::Colr(1, 1, 1));
  // One past the end: five points allow the indices 0 to 4.
  badIndex.Srfs({"A"}).Pnts(kPoints).Pols({{0, 1, 5, 1}});
  // The map kind has 80 characters, one more than the longest accepted.
  longKind.Srfs({"A"})
      .Pnts(kPoints)
      .Pols({{0, 1, 2, 1}})
      .Surf("A", Lwob::Join({Lwob::Colr(1, 1, 1), Lwob::Word("FLAG", 0), Lwob::Text("CTEX", std::string(80, 'x'))}));
  pastChunk.Srfs({"A"}).Pnts(kPoints).RawPols({3, 0, 1, 1});  // claims 3 points, holds 2 and a surface
  // 0x8000 is -32768 as a signed 16-bit count.
  negativeCount.Srfs({"A"}).Pnts(kPoints).RawPols({0x8000, 0, 1});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> lwo2 = standard;
  // Bytes 8 to 11 hold the form type, after "FORM" and the 32-bit length.
  std::memcpy(&lwo2[8], "LWO2", 4);
  const Case cases[] = {
      {"empty", {}, "not an IFF FORM"},
      {"LWO2", lwo2, "only LWOB"},
      {"no PNTS", withBody(noPnts), "no PNTS"},
      {"no POLS", withBody(noPols), "no POLS"},
      {"no SRFS", withBody(noSrfs), "no SRFS"},
      {"no COLR", withBody(noColr), "without COLR"},
      {"no FLAG", withBody(noFlag), "without FLAG"},
      {"index beyond the points", withBody(badIndex), "point index 5 beyond the point count 5"},
      {"long map kind", withBody(longKind), "longer than 79"},
      {"record past the chunk", withBody(pastChunk), "past the chunk"},
      {"negative point count", withBody(negativeCount), "negative point count"},
      {"PNTS length past the end", patched(find("PNTS") + 4, {0, 0, 0x10, 0}), "PNTS chunk length"},
      {"FORM longer than the file, its last chunk cut", std::vector<uint8_t>(standard.begin(), standard.end() - 3),
       "truncated"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.bytes, "bad.lwo");
    SceneObject object;
    // Without a reason argument LoadObjectFile prints its message to standard error, so the text
    // is taken from there; the overload used further down returns it instead.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(object.LoadObjectFile(path.c_str())) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match at the start alone, so this tests that the message begins
    // with the program name and the path.
    EXPECT_EQ(err.rfind("velturna: " + path + ": ", 0), 0u) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
    // A failed load must not leave a partly read mesh behind, even when the points had been read
    // before the error.
    EXPECT_EQ(object.pointCount, 0) << c.name;
  }
  // Every copy cut off inside a chunk fails cleanly, in both readers. (A cut between chunks
  // leaves every chunk whole: such a file is read, as the test below shows.)
  std::vector<size_t> chunkEnds;
  // Walks the chunks from offset 12, just after "LWOB", and records where each begins. A step is
  // the 8-byte header plus the length; no padding needs adding, because every chunk of the
  // standard object has an even size.
  for (size_t at = 12; at < standard.size(); at += 8 + BigEndian32(standard, at + 4)) chunkEnds.push_back(at);
  // Tries every length from the empty file to one byte short of the whole, so each header field
  // and each chunk's data is cut at every possible place.
  for (size_t length = 0; length < standard.size(); ++length) {
    if (std::find(chunkEnds.begin(), chunkEnds.end(), length) != chunkEnds.end()) continue;
    const std::string path = Write(std::vector<uint8_t>(standard.begin(), standard.begin() + long(length)), "cut.lwo");
    SceneObject object;
    std::string reason;
    EXPECT_FALSE(object.LoadObjectFile(path.c_str(), reason)) << length;
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(object.ReadSurfaceFlags(path.c_str(), reason)) << length;
  }
  std::string reason;
  SceneObject object;
  EXPECT_FALSE(object.LoadObjectFile((dir / "absent.lwo").c_str(), reason));
  EXPECT_NE(reason.find("cannot open"), std::string::npos);
}

// Some exporters write a FORM length a few bytes longer than the file: with every chunk whole the
// object is read as usual, with one warning line naming the file, by both readers.
TEST_F(ObjectFiles, FormLongerThanTheFileWithEveryChunkWholeIsReadWithAWarning) {
  auto bytes = Standard().Bytes();
  // Raises the FORM length by 6 without adding any bytes, then writes it back high byte first. The
  // chunks themselves are untouched.
  const uint32_t claimed = BigEndian32(bytes, 4) + 6;
  bytes[4] = uint8_t(claimed >> 24), bytes[5] = uint8_t(claimed >> 16), bytes[6] = uint8_t(claimed >> 8);
  bytes[7] = uint8_t(claimed);
  const std::string path = Write(bytes, "long-form.lwo");
  SceneObject full, flags;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(full.LoadObjectFile(path.c_str()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("velturna: " + path + ": FORM length", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(full.polygonCount, 6);
  EXPECT_EQ(full.surfaceName, "Hull");
  // A second capture, because the flags reader has to give the warning on its own and not rely on
  // the full load having given it.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(flags.ReadSurfaceFlags(path.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("velturna: " + path + ": FORM length", 0), 0u);
  EXPECT_EQ(flags.smoothing, 1);
}

// Gives every object the same device and texture cache, so that sharing between objects can be
// checked.
class TexturedObjects : public ObjectFiles {
 protected:
  void SetUp() override {
    image = dir / "Skin.png";
    // A small valid image; the tests look at coordinates and at the sharing of textures, not at
    // these pixels.
    test::WritePng(image, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, false);
  }
  // TFLG and TSIZ are written after TIMG because the reader looks for them from there on. The
  // serial number gives each object a file of its own.
  std::string MapObject(const std::string& kind, uint16_t flags, const std::string& file, float size = 2) {
    // The fourth triangle lies in the plane x = -1, so it faces the x axis like the second one.
    // The last polygon is an edge.
    Lwob o;
    // Triangles: facing z, facing x, facing y, and one around the back of the sphere.
    o.Srfs({"Skin"})
        .Pnts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, -1, 0, -0.2f, -1, 0, 0.2f, -1, 1, 0})
        .Pols({{0, 1, 2, 1}, {0, 3, 4, 1}, {0, 5, 3, 1}, {6, 7, 8, 1}, {0, 1, 1}})
        .Surf("Skin", Lwob::Join({Lwob::Colr(1, 1, 1), Lwob::Word("FLAG", 0), Lwob::Text("CTEX", kind),
                                  Lwob::Text("TIMG", file), Lwob::Word("TFLG", flags), Lwob::Tsiz(size, size, size)}));
    return Write(o.Bytes(), "mapped-" + std::to_string(serial++) + ".lwo");
  }
  SceneObject& Load(const std::string& path) {
    auto object = std::make_unique<SceneObject>();
    // Both pointers have to be set before LoadObjectFile, which fetches the texture during the
    // call.
    object->device = &device;
    object->textureCache = &cache;
    EXPECT_TRUE(object->LoadObjectFile(path.c_str()));
    // The vector holds pointers, so growing it does not move the objects, and references returned
    // earlier stay valid.
    objects.push_back(std::move(object));
    return *objects.back();
  }
  void TearDown() override {
    // The objects point to cached textures, so they are destroyed before the entries.
    objects.clear();
    for (TextureEntry* e = cache.head; e;) {
      // next is read before the delete, since the entry is gone afterwards.
      TextureEntry* next = e->next;
      delete e;
      e = next;
    }
  }
  test::RecordingDevice device;
  PictureList cache;
  std::string image;
  std::vector<std::unique_ptr<SceneObject>> objects;
  int serial = 0;
};

TEST_F(TexturedObjects, PlanarMapsTextureTheTrianglesFacingTheirAxis) {
  // The size of 2 from the file is scaled by 101 when it is stored, giving 202, and by 1.01 again
  // in the projection, giving 204.02.
  const double s = 2 * 101.0 * 1.01;
  struct {
    uint16_t flags;
    int facing;                                                            // the triangle whose coordinates are checked
    // The value 2 | 8 covers triangles 1 and 3, the two that face the x axis.
    int textured;                                                          // bit i: triangle i is textured
  } const cases[] = {{4, 0, 1}, {1, 1, 2 | 8}, {2, 2, 4}, {5, 1, 2 | 8}};  // Z, X, Y; X wins over Z
  for (const auto& c : cases) {
    SceneObject& o = Load(MapObject("Planar Image Map", c.flags, image));
    ASSERT_NE(o.texture, nullptr);
    ASSERT_NE(o.texture->texture, nullptr);
    EXPECT_EQ(o.textureSize.x, double(2.0f) * 101.0);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(o.polygons[size_t(i)].texture, (c.textured >> i) & 1 ? o.texture : nullptr) << i;
    EXPECT_EQ(o.polygons[4].texture, nullptr);  // edges get no coordinates
    // For flag 4 the corner checked is (100, 0, 0), so u = 0.5 + 100 / 204.02, about 0.99, and v =
    // 0.5. The x axis projection takes u from z with a minus sign, and the y axis projection takes
    // v from z in place of y.
    const Polygon& p = o.polygons[size_t(c.facing)];
    const Vec3& corner = o.points[size_t(p.indices[1])];
    const double u = c.facing == 1 ? 0.5 - corner.z / s : 0.5 + corner.x / s;
    const double v = c.facing == 2 ? 0.5 - corner.z / s : 0.5 - corner.y / s;
    EXPECT_NEAR(p.uv[1][0], u, 1e-12) << c.flags;
    EXPECT_NEAR(p.uv[1][1], v, 1e-12) << c.flags;
  }
  // All four share the one cached texture.
  EXPECT_EQ(cache.count, 1);
}

TEST_F(TexturedObjects, CubicMapEndsWithTheLastAxisThatAccepts) {
  SceneObject& o = Load(MapObject("Cubic Image Map", 0, image));
  // A cubic map needs no axis flag: with TFLG 0 every triangle gets the texture, whichever way it
  // faces.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o.polygons[size_t(i)].texture, o.texture) << i;
  const double s = 2 * 101.0 * 1.01;
  EXPECT_NEAR(o.polygons[0].uv[2][0], 0.5 + 100 / s, 1e-12);  // Z projection of (100, 100, 0)
  EXPECT_NEAR(o.polygons[0].uv[2][1], 0.5 - 100 / s, 1e-12);
  EXPECT_NEAR(o.polygons[2].uv[1][1], 0.5 - 100 / s, 1e-12);  // Y projection of (100, 0, 100): v from z
}

// A cubic map with one size 0 still projects along the axes whose two sizes are not 0.
TEST_F(TexturedObjects, CubicMapWithAZeroSizeProjectsOnTheOtherAxes) {
  const double s = 2 * 101.0 * 1.01;
  // A flat square in the x-y plane, mapped (2, 2, 0): the z-axis projection lays the image on it.
  Lwob square;
  square.Srfs({"Skin"})
      .Pnts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})
      .Pols({{0, 1, 2, 3, 1}})
      .Surf("Skin", Lwob::Join({Lwob::Colr(1, 1, 1), Lwob::Word("FLAG", 0), Lwob::Text("CTEX", "Cubic Image Map"),
                                Lwob::Text("TIMG", image), Lwob::Word("TFLG", 0), Lwob::Tsiz(2, 2, 0)}));
  SceneObject& flat = Load(Write(square.Bytes(), "flat.lwo"));
  // The square arrives as two triangles, and both must be mapped as one continuous image, so every
  // corner is compared with the same formula.
  for (int i = 0; i < 2; ++i) {
    const Polygon& p = flat.polygons[size_t(i)];
    EXPECT_EQ(p.texture, flat.texture) << i;
    for (int k = 0; k < 3; ++k) {
      const Vec3& corner = flat.points[size_t(p.indices[k])];
      EXPECT_NEAR(p.uv[k][0], 0.5 + corner.x / s, 1e-12) << i << "," << k;
      EXPECT_NEAR(p.uv[k][1], 0.5 - corner.y / s, 1e-12) << i << "," << k;
    }
  }
  // An oblique triangle that every axis accepts, mapped (2, 0, 2): only the y-axis projection has
  // both its sizes (x and z), so the triangle's coordinates come from x and z.
  Lwob oblique;
  oblique.Srfs({"Skin"})
      .Pnts({1, 0, 0, 0, 1, 0, 0, 0, 1})
      .Pols({{0, 1, 2, 1}})
      .Surf("Skin", Lwob::Join({Lwob::Colr(1, 1, 1), Lwob::Word("FLAG", 0), Lwob::Text("CTEX", "Cubic Image Map"),
                                Lwob::Text("TIMG", image), Lwob::Word("TFLG", 0), Lwob::Tsiz(2, 0, 2)}));
  SceneObject& tilted = Load(Write(oblique.Bytes(), "oblique.lwo"));
  const Polygon& p = tilted.polygons[0];
  EXPECT_EQ(p.texture, tilted.texture);
  // The corner (100, 0, 0) gives about (0.99, 0.5) and (0, 0, 100) gives about (0.5, 0.01). The
  // corner on the y axis lands in the middle, at (0.5, 0.5).
  for (int k = 0; k < 3; ++k) {
    const Vec3& corner = tilted.points[size_t(p.indices[k])];
    EXPECT_NEAR(p.uv[k][0], 0.5 + corner.x / s, 1e-12) << k;
    EXPECT_NEAR(p.uv[k][1], 0.5 - corner.z / s, 1e-12) << k;
  }
}

TEST_F(TexturedObjects, SphericalMapRepairsTheSeam) {
  SceneObject& o = Load(MapObject("Spherical Image Map", 64, image));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o.polygons[size_t(i)].texture, o.texture) << i;
  // Its corners have z = -20, 20 and 0 at x = -100, so they lie on both sides of the seam. Around
  // the y axis they span about 23 degrees, roughly 0.06 of a turn.
  const Polygon& back = o.polygons[3];
  double low = 1e9, high = -1e9;
  for (int k = 0; k < 3; ++k) {
    // Checked separately because std::min and std::max, called in this order, would pass over a
    // NaN without any trace in low and high.
    EXPECT_TRUE(std::isfinite(back.uv[k][0]));
    low = std::min(low, back.uv[k][0]);
    high = std::max(high, back.uv[k][0]);
  }
  EXPECT_LT(high - low, 0.25);  // contiguous across the seam, not wrapped around
  // A point at the origin: r is taken as 0.0001 and lat = 0, so v = 0.5.
  EXPECT_NEAR(o.polygons[0].uv[0][1], 0.5, 1e-12);
}

TEST_F(TexturedObjects, CacheSharesFilesNamedInAnotherCaseAndFailuresStayUntextured) {
  std::string upper = image;
  // Replaces the last 8 characters, the length of "Skin.png", and leaves the directory part as it
  // is.
  upper.replace(upper.size() - 8, 8, "SKIN.PNG");
  SceneObject& a = Load(MapObject("Planar Image Map", 4, image));
  SceneObject& b = Load(MapObject("Planar Image Map", 4, upper));
  EXPECT_EQ(a.texture, b.texture);
  EXPECT_EQ(cache.count, 1);
  // Keeps the output of the load that is expected to fail out of the test log; its text is not
  // checked.
  testing::internal::CaptureStderr();
  SceneObject& missing = Load(MapObject("Planar Image Map", 4, dir / "none.jpg"));
  testing::internal::GetCapturedStderr();
  // A failed image still leaves the object with an entry, but one whose inner texture is null. It
  // is not counted in the cache, and the polygons stay untextured, so code that draws has to test
  // the inner pointer too.
  ASSERT_NE(missing.texture, nullptr);
  EXPECT_EQ(missing.texture->texture, nullptr);
  EXPECT_EQ(missing.polygons[0].texture, nullptr);
  EXPECT_EQ(cache.count, 1);
  // No projection handles this kind of map. The image is still taken from the cache and the kind
  // is recorded, but no polygon receives the texture.
  SceneObject& unknown = Load(MapObject("Cylindrical Image Map", 4, image));
  EXPECT_EQ(unknown.texture, a.texture);
  EXPECT_EQ(unknown.polygons[0].texture, nullptr);
  EXPECT_EQ(unknown.mapKind, "Cylindrical Image Map");
}

}  // namespace
}  // namespace vt
