// velturna-tool inspect, run as a program on files the test writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ImageWriter.h"
#include "LightWaveFixtures.h"
#include "ScratchDir.h"

namespace vt {
namespace {

// status is what pclose returns, 0 when the tool exits with code 0; it stays -1 if the pipe could
// not be opened.
struct ToolRun {
  int status;
  std::string out;
};

// arguments becomes part of a shell command line, so spaces in it separate arguments, as the -C
// call below needs. Standard error is dropped, and out holds standard output alone.
ToolRun Inspect(const std::string& arguments) {
  const std::string tool = std::string(VELTURNA_BINARY_DIR) + "/velturna-tool";
  ToolRun run{-1, {}};
  FILE* pipe = popen((tool + " inspect " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  // The loop above has read to the end of the output, so the tool cannot be stuck on a full pipe
  // while pclose waits for it to exit.
  run.status = pclose(pipe);
  return run;
}

TEST(InspectTool, PrintsWhatTheReadersUnderstood) {
  if (!std::filesystem::exists(std::string(VELTURNA_BINARY_DIR) + "/velturna-tool")) GTEST_SKIP() << "tool not built";
  test::ScratchDir dir;
  // The four-point polygon becomes two triangles and the two-point one an edge, which gives the
  // counts expected below. FLAG 6 sets smoothing and outline together, and TRAN 51 gives 51 / 255
  // = 0.2.
  test::Lwob object;
  object.Srfs({"Glow"})
      .Pnts({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})
      .Pols({{0, 1, 3, 2, 1}, {0, 1, 1}})
      .Surf("Glow", test::Lwob::Join(
                        {test::Lwob::Colr(255, 16, 1), test::Lwob::Word("FLAG", 6), test::Lwob::Word("TRAN", 51)}));
  test::WriteBytes(dir / "glow.lwo", object.Bytes());
  std::ofstream(dir / "show.lws")
      << "LWSC\n1\nLastFrame 10\nLoadObject glow.lwo\nShowObject 8 7\nObjectMotion (unnamed)\n  9\n  1\n"
         "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nAmbientColor 0 0 0\nAmbIntensity 0\nAddLight\nLightMotion (unnamed)\n"
         "  9\n  0\nLightColor 255 255 255\nLgtIntensity 1\nLightFalloff 1\nLightRange 2\nLensFlare 1\n"
         "FlareIntensity 0.5\nShadowType 0\nShowCamera 1 7\nCameraMotion (unnamed)\n  9\n  0\nZoomFactor 3.2\n"
         "FogType 1\nFogMinDist 0\nFogMaxDist 40\nFogColor 0 0 255\n";

  const ToolRun objectRun = Inspect(dir / "glow.lwo");
  EXPECT_EQ(objectRun.status, 0);
  // The colour 255, 16, 1 shows that each channel is printed as two hex digits: the 1 must come
  // out as 01.
  for (const char* expected : {"\"kind\": \"object\"", "\"renderList\": \"additiveOutlineList\"", "\"points\": 4",
                               "\"triangles\": 2", "\"edges\": 1", "\"surfaceName\": \"Glow\"",
                               "\"colour\": \"#FF1001\"", "\"smoothing\": true", "\"transparency\": 0.2"})
    EXPECT_NE(objectRun.out.find(expected), std::string::npos) << expected << "\n" << objectRun.out;

  // The scene and the object it loads are both given by bare names, so the tool has to resolve
  // them against the directory passed with -C.
  const ToolRun sceneRun = Inspect("-C " + dir.str() + " show.lws");
  EXPECT_EQ(sceneRun.status, 0);
  // Distances are printed after scaling by 100: FogMaxDist 40 becomes 4000 and LightRange 2
  // becomes 200. The comma after 3.2 makes sure that no further digits follow.
  for (const char* expected :
       {"\"lastFrame\": 10", "\"fogDistance\": 4000", "\"fogColour\": \"#0000FF\"", "\"range\": 200",
        "\"flareSide\": 300", "\"flare\": \"lens flare\"", "\"zoomFactor\": 3.2,", "\"loaded\": true"})
    EXPECT_NE(sceneRun.out.find(expected), std::string::npos) << expected << "\n" << sceneRun.out;

  // A scene that cannot be opened gives a failing exit status, but the error is still reported as
  // JSON on standard output.
  const ToolRun missing = Inspect(dir / "none.lws");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.out.find("\"loaded\": false, \"error\": \"cannot open"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace vt
