// The generated show data, checked from outside: the generator is run as a program, its
// objects are read by an independent LightWave reader (OpenSceneGraph's osgconv), its MP3 is
// decoded, and every file the built-in script names must be among its output.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/datagen/GeneratedData.h"

namespace {

using namespace datagen;

TEST_F(GeneratedData, EveryFileTheBuiltInScriptNamesIsThere) {
  std::string script = Slurp(fs::path(VELTURNA_SOURCE_DIR) / "script/show.txt");
  ASSERT_FALSE(script.empty());
  std::istringstream lines(script);
  std::string line;
  int named = 0;
  while (std::getline(lines, line)) {
    size_t at = line.find("data\\");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    ++named;
    EXPECT_TRUE(fs::is_regular_file(DataFile(Dir(), name))) << name;
    EXPECT_EQ(name, [&] {
      std::string l = name;
      for (char& c : l) c = char(std::tolower(c));
      return l;
    }()) << "file names are lower case";
  }
  EXPECT_EQ(named, 23);  // 3 scenes, 10 pictures, 9 masks, 1 stream
}

TEST_F(GeneratedData, ScenesReferenceExistingObjectsAndTextures) {
  int scenes = 0;
  for (const auto& entry : fs::directory_iterator(Dir())) {
    if (entry.path().extension() != ".lws") continue;
    ++scenes;
    std::istringstream in(Slurp(entry.path()));
    std::string line;
    int objects = 0;
    while (std::getline(in, line)) {
      if (line.rfind("LoadObject ", 0) != 0) continue;
      std::string path = line.substr(11);
      if (!path.empty() && path.back() == '\r') path.pop_back();
      ++objects;
      fs::path object = DataFile(Dir(), path);
      ASSERT_TRUE(fs::is_regular_file(object)) << entry.path() << ": " << path;
      std::string bytes = Slurp(object);
      size_t timg = bytes.find("TIMG");
      if (timg != std::string::npos) {
        std::string image = bytes.c_str() + timg + 6;
        EXPECT_TRUE(fs::is_regular_file(DataFile(Dir(), image))) << path << " maps " << image;
      }
    }
    EXPECT_GT(objects, 0) << entry.path();
  }
  EXPECT_EQ(scenes, 3);
  EXPECT_TRUE(fs::is_regular_file(Dir() / "lens.jpg"));
}

struct LwobCounts {
  int points = 0, triangles = 0, edges = 0, pointsInTriangles = 0;
  bool ok = false;
};

// A plain IFF chunk walk, independent of the generator's writer.
LwobCounts CountLwob(const std::string& d) {
  LwobCounts c;
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint32_t(uint8_t(d[at + 3]));
  };
  auto u16 = [&](size_t at) { return int(uint8_t(d[at])) << 8 | int(uint8_t(d[at + 1])); };
  if (d.size() < 12 || d.compare(0, 4, "FORM") != 0 || d.compare(8, 4, "LWOB") != 0) return c;
  if (u32(4) != d.size() - 8) return c;
  std::set<int> used;
  size_t at = 12;
  while (at + 8 <= d.size()) {
    std::string tag = d.substr(at, 4);
    size_t len = u32(at + 4), body = at + 8;
    if (body + len > d.size()) return c;
    if (tag == "PNTS") c.points = int(len / 12);
    if (tag == "POLS") {
      for (size_t p = body; p < body + len;) {
        int n = u16(p);
        if (n == 3) {
          ++c.triangles;
          for (int i = 0; i < 3; ++i) used.insert(u16(p + 2 + 2 * size_t(i)));
        } else if (n == 2) {
          ++c.edges;
        }
        p += 2 + 2 * size_t(n) + 2;
      }
    }
    at = body + len + (len & 1);
  }
  c.pointsInTriangles = int(used.size());
  c.ok = at == d.size();
  return c;
}

TEST_F(GeneratedData, ObjectsReadByOsgconvHaveTheWrittenCounts) {
  if (std::system("command -v osgconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "osgconv is not installed";
  fs::path out = TempDir("osg");
  int objects = 0;
  for (const auto& entry : fs::directory_iterator(Dir())) {
    if (entry.path().extension() != ".lwo") continue;
    ++objects;
    LwobCounts counts = CountLwob(Slurp(entry.path()));
    ASSERT_TRUE(counts.ok) << entry.path() << ": chunk walk failed";
    EXPECT_GT(counts.points, 0) << entry.path();
    EXPECT_LT(counts.points, 32768) << entry.path();
    fs::path obj = out / (entry.path().stem().string() + ".obj");
    std::string cmd = "osgconv '" + entry.path().string() + "' '" + obj.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // osgconv writes every triangle corner as its own vertex and drops two-point edges:
    // compare the triangles, and the distinct corner positions with the points they use.
    std::istringstream in(Slurp(obj));
    std::string line;
    int faces = 0;
    std::set<std::string> positions;
    while (std::getline(in, line)) {
      if (line.rfind("f ", 0) == 0) ++faces;
      if (line.rfind("v ", 0) == 0) positions.insert(line);
    }
    EXPECT_EQ(faces, counts.triangles) << entry.path();
    EXPECT_EQ(int(positions.size()), counts.pointsInTriangles) << entry.path();
    if (counts.edges == 0) {
      EXPECT_EQ(counts.pointsInTriangles, counts.points) << entry.path() << ": unused points";
    }
  }
  EXPECT_GE(objects, 10);
  std::error_code ec;
  fs::remove_all(out, ec);
}

TEST_F(GeneratedData, MusicDecodesToTheIntendedLength) {
  ASSERT_EQ(mpg123_init(), MPG123_OK);
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(mpg123_open(h, (Dir() / "music.mp3").c_str()), MPG123_OK);
  long rate = 0;
  int channels = 0, encoding = 0;
  ASSERT_EQ(mpg123_getformat(h, &rate, &channels, &encoding), MPG123_OK);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  std::vector<unsigned char> buf(65536);
  size_t total = 0, done = 0;
  int err;
  while ((err = mpg123_read(h, buf.data(), buf.size(), &done)) == MPG123_OK || err == MPG123_NEW_FORMAT) total += done;
  total += done;
  EXPECT_EQ(err, MPG123_DONE);
  // The Info frame carries the encoder delay and padding, so decoding is sample-exact.
  EXPECT_EQ(total, size_t(kShortMusic * 44100) * 2 * 2);
  mpg123_close(h);
  mpg123_delete(h);
}

TEST_F(GeneratedData, ModuleAndKeyMapAreWellFormed) {
  std::string mod = Slurp(Dir() / "tiny.mod");
  ASSERT_GE(mod.size(), 1084u + 2 * 1024u);
  EXPECT_EQ(mod.substr(1080, 4), "M.K.");
  size_t samples = 0;
  for (int i = 0; i < 31; ++i)
    samples += 2 * (size_t(uint8_t(mod[size_t(42 + 30 * i)])) << 8 | uint8_t(mod[size_t(43 + 30 * i)]));
  int patterns = 0;
  for (int i = 0; i < 128; ++i) patterns = std::max(patterns, int(uint8_t(mod[size_t(952 + i)])) + 1);
  EXPECT_EQ(mod.size(), 1084u + size_t(patterns) * 1024u + samples);

  std::istringstream in(Slurp(Dir() / "font.txt"));
  std::string label, line;
  int width = 0, height = 0;
  double glyph = 0;
  in >> label >> width >> label >> height >> label >> glyph;
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 512);
  EXPECT_GT(glyph, 0.0);
  std::getline(in, line);
  std::set<char> glyphs;
  while (std::getline(in, line)) {
    ASSERT_GE(line.size(), 2u);
    glyphs.insert(line[0]);
    int x = -1, y = -1, w = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + 1, "%d %d %d", &x, &y, &w), 3) << line;
    EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && x + w <= width && y + glyph <= height) << line;
  }
  EXPECT_EQ(glyphs.size(), 95u);  // every printable character, the blank included
  EXPECT_NE(Slurp(Dir() / "font.txt")[0], ' ');
}

// Two runs write the same bytes: the parts that are cheap to make, compared with the suite's.
TEST_F(GeneratedData, GenerationIsDeterministic) {
  fs::path again = TempDir("again");
  ASSERT_EQ(Generate(again, "--only scenes,textures,font,module,music --music-seconds " + std::to_string(kShortMusic)),
            0);
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(again)) {
    if (entry.path().filename().string()[0] == '.') continue;
    ++compared;
    fs::path first = Dir() / entry.path().filename();
    ASSERT_TRUE(fs::is_regular_file(first)) << first;
    EXPECT_TRUE(Slurp(first) == Slurp(entry.path())) << entry.path().filename() << " differs between runs";
  }
  EXPECT_GT(compared, 20);
  std::error_code ec;
  fs::remove_all(again, ec);
}

// Every build of the generator writes the same pictures. These three came out different from a
// sanitizer build while the compiler vectorised away a rounding to float (see CMakeLists.txt);
// the sanitizer suite makes its own data set, so it checks them too. A picture changed on
// purpose changes its row here. FNV-1a 64 of the file's bytes.
TEST_F(GeneratedData, PicturesAreTheSameFromEveryBuild) {
  const struct {
    const char* file;
    uint64_t hash;
  } kPinned[] = {
      {"beton.jpg", 0x8bcee5f82405bc98ull}, {"stone.jpg", 0x678d88522431498aull}, {"trak2.jpg", 0xe77a5d2180151c57ull}};
  for (const auto& pinned : kPinned) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : Slurp(Dir() / pinned.file)) hash = (hash ^ c) * 0x100000001b3ull;
    EXPECT_EQ(hash, pinned.hash) << pinned.file;
  }
}

TEST(GenerateCommandLine, RejectsUnknownPartsAndMissingFolder) {
  std::string cmd = "'" + kTool + "' generate >/dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  fs::path dir = TempDir("bad");
  EXPECT_NE(Generate(dir, "--only nonsense"), 0);
  EXPECT_TRUE(fs::is_empty(dir));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
