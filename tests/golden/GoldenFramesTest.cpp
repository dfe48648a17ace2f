// Golden frames: whole frames of the show, drawn at fixed ticks, must hash to the values in
// tests/golden/frames.txt. A change that alters pixels on purpose rewrites the table with
// scripts/golden, so the diff shows which frames moved.
//
// Each tick is drawn on its own, straight after the load phase and the ticks before it in the
// table (one-shot events and texture rotation carry over from them), with the lens-flare clock at
// 0: the frames are fixed-step and so the same on every run. They are the same on every CPU as
// well: the fast path picks its kernels by the CPU's vector width (AVX2 or the scalar loop), and
// both draw exactly what the reference rasteriser draws (tests/device/FastPathTest.cpp proves
// that on random triangles; ReferenceRasterizerDrawsTheSameFrames below on the show itself).
// The hash is of the frame's own pixel bytes (little-endian, rows packed), not of an image file.
//
// With VELTURNA_GOLDEN_RECORD=DIR each group writes what it drew instead of comparing: its
// hashes to DIR/GROUP.hashes and each frame to DIR/GROUP-TICK.raw; when DIR already holds a
// frame from an earlier run, the largest difference in 8-bit levels and the number of pixels
// that moved are added to DIR/changes.txt first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/SoftwareDevice.h"
#include "device/raster/PixelFormat.h"
#include "tools/render/OfflineShow.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

struct Group {
  const char* script;  // "show" (built in) or a script under tests/golden/
  uint32_t width, height, bitsPerPixel;
};

std::string GroupName(const Group& g) {
  return std::string(g.script) + "-" + std::to_string(g.width) + "x" + std::to_string(g.height) + "-" +
         std::to_string(g.bitsPerPixel);
}

void PrintTo(const Group& g, std::ostream* os) { *os << GroupName(g); }

struct Row {
  std::string tick;  // as written in the table
  std::string hash;
};

// The table's rows of one group, in table order: "SCRIPT WxH BPP TICK HASH"; '#' starts a comment.
std::vector<Row> ReadTable(const Group& g) {
  std::ifstream in(std::string(VELTURNA_SOURCE_DIR) + "/tests/golden/frames.txt");
  std::vector<Row> rows;
  std::string line;
  const std::string size = std::to_string(g.width) + "x" + std::to_string(g.height);
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string script, wxh, bpp;
    Row row;
    if (!(fields >> script >> wxh >> bpp >> row.tick >> row.hash)) continue;
    if (script == g.script && wxh == size && bpp == std::to_string(g.bitsPerPixel)) rows.push_back(row);
  }
  return rows;
}

// FNV-1a, 64 bits.
std::string HashOf(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

// Draws the group's ticks in table order; one frame's bytes per row.
std::vector<std::vector<uint8_t>> DrawFrames(const Group& g, const std::vector<Row>& rows, RasterPath path) {
  tool::ShowOptions options;
  if (std::string(g.script) != "show")
    options.scriptFile = std::string(VELTURNA_SOURCE_DIR) + "/tests/golden/" + g.script + ".txt";
  options.width = g.width;
  options.height = g.height;
  options.bitsPerPixel = g.bitsPerPixel;
  tool::OfflineShow show;
  std::string error;
  if (!show.Start(options, error)) {
    ADD_FAILURE() << GroupName(g) << ": " << error << " (is build/data generated?)";
    return {};
  }
  static_cast<SoftwareDevice*>(show.player->Device())->SetRasterPath(path);
  std::vector<std::vector<uint8_t>> frames;
  for (const Row& row : rows) {
    // Frame 0 of a range starting at the tick: the tick itself, flare clock at 0.
    show.from = std::strtod(row.tick.c_str(), nullptr);
    if (!show.DrawFrame(0)) {
      ADD_FAILURE() << GroupName(g) << ": the show ended before tick " << row.tick;
      return {};
    }
    frames.push_back(show.presenter.frame);
  }
  return frames;
}

std::vector<uint32_t> Argb(const std::vector<uint8_t>& frame, Format format) {
  int bpp = BytesPerPixel(format);
  std::vector<uint32_t> pixels(frame.size() / size_t(bpp));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = raster::ReadArgb(format, frame.data() + i * size_t(bpp));
  return pixels;
}

// Compares with the frame an earlier recording left, then keeps this one in its place.
void Record(const fs::path& dir, const Group& g, const Row& row, const std::vector<uint8_t>& frame) {
  const fs::path raw = dir / (GroupName(g) + "-" + row.tick + ".raw");
  const Format format = g.bitsPerPixel == 32 ? Format::X8R8G8B8 : Format::R5G6B5;
  std::ifstream before(raw, std::ios::binary);
  std::vector<uint8_t> old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  if (old.size() == frame.size()) {
    std::vector<uint32_t> a = Argb(old, format), b = Argb(frame, format);
    int largest = 0;
    size_t moved = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
      largest = std::max(largest, most);
      moved += most != 0;
    }
    std::ofstream(dir / "changes.txt", std::ios::app)
        << GroupName(g) << " " << row.tick << " " << largest << " " << moved << " " << a.size() << "\n";
  }
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
}

class GoldenFrames : public ::testing::TestWithParam<Group> {};

TEST_P(GoldenFrames, MatchTheTable) {
  const Group& g = GetParam();
  std::vector<Row> rows = ReadTable(g);
  ASSERT_FALSE(rows.empty()) << "no rows for " << GroupName(g) << " in tests/golden/frames.txt";
  std::vector<std::vector<uint8_t>> frames = DrawFrames(g, rows, RasterPath::Fast);
  ASSERT_EQ(frames.size(), rows.size());

  if (const char* record = std::getenv("VELTURNA_GOLDEN_RECORD")) {
    std::ofstream hashes(fs::path(record) / (GroupName(g) + ".hashes"));
    for (size_t i = 0; i < rows.size(); ++i) {
      hashes << g.script << " " << g.width << "x" << g.height << " " << g.bitsPerPixel << " " << rows[i].tick << " "
             << HashOf(frames[i]) << "\n";
      Record(record, g, rows[i], frames[i]);
    }
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(HashOf(frames[i]), rows[i].hash)
        << GroupName(g) << " at tick " << rows[i].tick
        << " drew other pixels; when that is meant, scripts/golden rewrites the table";
}

INSTANTIATE_TEST_SUITE_P(Show, GoldenFrames,
                         ::testing::Values(Group{"show", 640, 480, 32}, Group{"show", 640, 480, 16},
                                           Group{"show", 1024, 768, 32}, Group{"show", 1024, 768, 16},
                                           Group{"extras", 640, 480, 32}, Group{"extras", 640, 480, 16},
                                           Group{"extras", 1024, 768, 32}, Group{"extras", 1024, 768, 16}),
                         [](const ::testing::TestParamInfo<Group>& info) {
                           std::string name = GroupName(info.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The reference rasteriser draws the show's frames to the same hashes as the fast path.
TEST(GoldenFramesReference, ReferenceRasterizerDrawsTheSameFrames) {
  const Group g{"show", 640, 480, 32};
  std::vector<Row> rows = ReadTable(g);
  std::vector<std::vector<uint8_t>> frames = DrawFrames(g, rows, RasterPath::Reference);
  ASSERT_EQ(frames.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(HashOf(frames[i]), rows[i].hash) << "tick " << rows[i].tick;
}

}  // namespace
}  // namespace vt
