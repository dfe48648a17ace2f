// Writers for the two LightWave formats the player reads: LWOB objects and LWSC 1 scenes.
//
// Objects carry one surface and only triangles and two-point edges, the polygon kinds the
// player's object reader builds. Scenes are written in the order and with the line layout of
// LightWave 5 scene files, including the settings the player reads over, so that both our
// reader and other LightWave readers see an ordinary file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::gen {

using Vec3 = std::array<double, 3>;

struct Mesh {
  std::vector<Vec3> points;               // metres, as stored in the file
  std::vector<std::array<int, 3>> polys;  // third index -1: a two-point edge
};

enum SurfaceFlag : uint16_t {
  kLuminous = 1,
  kOutline = 2,
  kSmoothing = 4,
  kColorHighlights = 8,
  kColorFilter = 16,
  kOpaqueEdge = 32,
  kTransparentEdge = 64,
  kSharpTerminator = 128,
  kDoubleSided = 256,
  kAdditive = 512,
};

struct Surface {
  std::string name;
  uint8_t r = 200, g = 200, b = 200;
  uint16_t flags = 0;
  int transparency = -1;  // 0..256 in 1/256 steps; -1 writes no TRAN
  std::string mapKind;    // "Planar Image Map", "Cubic Image Map", "Spherical Image Map" or empty
  std::string image;      // image file name as the object names it
  uint16_t textureFlags = 0;
  Vec3 textureSize{1, 1, 1};
  Vec3 textureCentre{0, 0, 0};
};

// The LWOB file bytes. Fails (empty result, message on stderr) when a tag the reader searches
// for by content would be found in the wrong place.
std::vector<uint8_t> WriteLwob(const Mesh& mesh, const Surface& surface);

struct Key {
  Vec3 position{0, 0, 0};  // metres
  double heading = 0, pitch = 0, bank = 0;
  Vec3 scale{1, 1, 1};
  int frame = 0;
};

struct SceneObjectEntry {
  std::string path;  // as written after LoadObject
  std::vector<Key> keys;
};

struct SceneLight {
  std::string name;
  std::vector<Key> keys;
  int r = 255, g = 255, b = 255;
  double intensity = 1.0;
  double range = 0.0;           // metres; > 0 writes LightFalloff 1 with this LightRange
  double flareIntensity = 0.0;  // > 0 writes LensFlare 1 with this FlareIntensity
};

struct SceneDesc {
  int lastFrame = 100;
  std::vector<SceneObjectEntry> objects;
  int ambientR = 255, ambientG = 255, ambientB = 255;
  double ambientIntensity = 0.1;
  std::vector<SceneLight> lights;
  std::vector<Key> cameraKeys;
  double zoomFactor = 3.2;
  double fogMin = 0.0, fogMax = 0.0;  // metres; fogMax > 0 writes FogType 1
  int fogR = 0, fogG = 0, fogB = 0;
};

std::string WriteLwsc(const SceneDesc& scene);

}  // namespace vt::gen
