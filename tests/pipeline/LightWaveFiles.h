// Writes small LightWave object (LWOB) and scene files for tests: flat meshes of triangles with
// one surface, and scenes of such objects with one light, a camera, zoom and fog.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vt::test {

struct LwobSurface {
  uint8_t r = 255, g = 255, b = 255;
  uint16_t flags = 0;        // 4: smoothing, 2: outline
  int16_t transparency = 0;  // 0..255; written only when non-zero
};

// Writes the most significant byte first whatever the host's byte order: 0x01020304 goes out as 01
// 02 03 04.
inline void PutU32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}
inline void PutU16(std::string& out, uint16_t v) {
  out.push_back(char(v >> 8));
  out.push_back(char(v & 0xFF));
}
inline void PutF32(std::string& out, float f) {
  // Copying the bits gives the float's 32-bit pattern without a conversion to an integer value.
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}
// The size counts the body alone, not the 8 bytes of tag and size. IFF chunks are padded to even
// length and no pad byte is added here, so bodies must be even; points take 12 bytes each and
// triangles 10.
inline std::string Chunk(const char* tag, const std::string& body) {
  std::string out(tag, 4);
  PutU32(out, uint32_t(body.size()));
  return out + body;
}
// Surface sub-chunks have a 16-bit size, so a body must stay below 65536 bytes.
inline std::string SubChunk(const char* tag, const std::string& body) {
  std::string out(tag, 4);
  PutU16(out, uint16_t(body.size()));
  return out + body;
}

// Points in file units (metres); faces of three point indices.
inline bool WriteLwob(const std::string& path, const std::vector<std::array<float, 3>>& points,
                      const std::vector<std::array<int16_t, 3>>& faces, const LwobSurface& surface) {
  std::string pnts;
  for (const auto& p : points)
    for (float c : p) PutF32(pnts, c);
  std::string pols;
  for (const auto& f : faces) {
    // Each polygon is its corner count, its point indices and a surface number. Surface numbers
    // start at 1, which selects the single name in SRFS.
    PutU16(pols, 3);
    for (int16_t i : f) PutU16(pols, uint16_t(i));
    PutU16(pols, 1);
  }
  // The explicit length keeps the terminating zero, which the format needs and which makes the
  // name an even 8 bytes.
  const std::string name("Surface\0", 8);
  std::string surf = name;
  surf += SubChunk("COLR", std::string{char(surface.r), char(surface.g), char(surface.b), '\0'});
  std::string flag;
  PutU16(flag, surface.flags);
  surf += SubChunk("FLAG", flag);
  if (surface.transparency != 0) {
    std::string tran;
    PutU16(tran, uint16_t(surface.transparency));
    surf += SubChunk("TRAN", tran);
  }
  // The four letters LWOB belong to the body of FORM and are counted in its size.
  const std::string body =
      "LWOB" + Chunk("PNTS", pnts) + Chunk("SRFS", name) + Chunk("POLS", pols) + Chunk("SURF", surf);
  const std::string file = Chunk("FORM", body);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The close comes first in the condition so that it happens even after a short write; a failed
  // close also counts as failure, as buffered data may be lost there.
  return std::fclose(out) == 0 && ok;
}

// One key at frame 0 at position (x, y, z), file units.
inline std::string Motion(double x, double y, double z) {
  char text[160];
  // Nine channels and one key: position, zero rotation, unit scale, then the line for frame 0. %g
  // keeps six significant digits, so 123456.7 would be written as 123457.
  std::snprintf(text, sizeof text, "  9\n  1\n  %g %g %g 0 0 0 1 1 1\n  0 0 0 0 0\n", x, y, z);
  return text;
}

struct SceneObjectLine {
  std::string path;
  double x, y, z;
};

struct SceneLight {
  double x, y, z;
  int r, g, b;
  double intensity;
};

// The ambient level is used for all three channels, so ambient light is grey. fogRgb is read just
// when fogMetres is above zero; otherwise the scene is written with fog type 0.
inline std::string SceneText(const std::vector<SceneObjectLine>& objects, int ambient, double ambientIntensity,
                             const SceneLight& light, double zoom, double fogMetres, const int fogRgb[3]) {
  std::string s = "LWSC\n1\n\nFirstFrame 1\nLastFrame 100\nFrameStep 1\n\n";
  for (const auto& o : objects) {
    s += "LoadObject " + o.path + "\nShowObject 6 7\nObjectMotion (unnamed)\n" + Motion(o.x, o.y, o.z) +
         "EndBehavior 1\n\n";
  }
  char text[256];
  std::snprintf(text, sizeof text, "AmbientColor %d %d %d\nAmbIntensity %g\n\n", ambient, ambient, ambient,
                ambientIntensity);
  s += text;
  s += "AddLight\nLightName Light\nShowLight 1 7\nLightMotion (unnamed)\n" + Motion(light.x, light.y, light.z);
  std::snprintf(text, sizeof text, "LightColor %d %d %d\nLgtIntensity %g\nLightType 1\nShadowType 1\n\n", light.r,
                light.g, light.b, light.intensity);
  s += text;
  s += "ShowCamera 1 7\nCameraMotion (unnamed)\n" + Motion(0, 0, 0) + "\n";
  std::snprintf(text, sizeof text, "ZoomFactor %g\n", zoom);
  s += text;
  if (fogMetres > 0) {
    std::snprintf(text, sizeof text,
                  "FogType 1\nFogMinDist 0\nFogMaxDist %g\nFogMinAmount 0\nFogMaxAmount 1\nFogColor %d %d %d\n",
                  fogMetres, fogRgb[0], fogRgb[1], fogRgb[2]);
    s += text;
  } else {
    s += "FogType 0\n";
  }
  return s;
}

}  // namespace vt::test
