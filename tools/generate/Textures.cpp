// Object textures and the lens-flare glow.
//
// "vfg" is the disc texture that the script keeps turning, so it is made of shapes whose
// turning reads at a glance: petals, rings and a spiral. The lens glow is added onto the
// frame, so everything that should not glow is pure black, edges included.
#include <cmath>

#include "tools/generate/GenCommon.h"
#include "tools/generate/Generate.h"
#include "tools/generate/Image.h"

namespace vt::gen {
namespace {

Rgb Mix(Rgb a, Rgb b, double t) {
  return {float(a.r + (b.r - a.r) * t), float(a.g + (b.g - a.g) * t), float(a.b + (b.b - a.b) * t)};
}
Rgb Hex(uint32_t c) { return {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f}; }

Image Flower() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      double u = (x + 0.5) / 128.0 - 1.0, v = (y + 0.5) / 128.0 - 1.0;
      double r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
      // Dark ground with glowing lines: the picture is added over the show, so only the
      // lines should carry light.
      double petals = std::pow(0.5 + 0.5 * std::cos(a * 8 + r * 9.0), 12.0);
      double rings = std::pow(0.5 + 0.5 * std::cos(r * 26.0), 16.0);
      double spiral = std::pow(0.5 + 0.5 * std::sin(a * 3 - r * 14.0), 20.0);
      double fade = SmoothStep(1.25, 0.15, r);
      Rgb c = Mix(Hex(0x0c0418), Hex(0x1c0830), fade);
      c = Mix(c, Hex(0xff7a30), petals * fade * 0.9);
      c = Mix(c, Hex(0xffe8a0), rings * 0.7);
      c = Mix(c, Hex(0x30c0ff), spiral * 0.8);
      double n = Fbm2(u * 6, v * 6, 3, 1101u);
      img.At(x, y) = {float(c.r * (0.8 + 0.4 * n)), float(c.g * (0.8 + 0.4 * n)), float(c.b * (0.8 + 0.4 * n))};
    }
  return img;
}

Image Planet() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Sample the noise on the sphere so that the map has no seam at its vertical edges.
      double lon = (x + 0.5) / 256.0 * 2 * kPi, lat = ((y + 0.5) / 256.0 - 0.5) * kPi;
      double px = std::cos(lat) * std::cos(lon), py = std::sin(lat), pz = std::cos(lat) * std::sin(lon);
      double h = Fbm3(px * 2.2, py * 2.2, pz * 2.2, 6, 1201u);
      double ice = SmoothStep(0.9, 0.97, std::fabs(py) + 0.15 * (h - 0.5));
      Rgb c = h < 0.5 ? Mix(Hex(0x081c40), Hex(0x1c5878), h / 0.5)
                      : Mix(Hex(0x4a5a2a), Hex(0xa08860), SmoothStep(0.5, 0.75, h));
      img.At(x, y) = Mix(c, Hex(0xf0f4ff), ice);
    }
  return img;
}

Image Stone() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      double u = (x + 0.5) / 256.0, v = (y + 0.5) / 256.0;
      double n = Fbm2(u * 8, v * 8, 6, 1301u);
      double f1, f2;
      Cellular2(u * 10, v * 10, 1302u, &f1, &f2);
      double g = 0.25 + 0.35 * n + 0.12 * SmoothStep(0.0, 0.1, f2 - f1);
      // Carved lines: a meander engraved across the slab.
      double m = std::fabs(std::fmod(u * 8 + (std::fmod(v * 8, 2.0) < 1 ? 0.0 : 0.5), 1.0) - 0.5);
      double line = std::fabs(std::fmod(v * 8, 1.0) - 0.5) < 0.06 || m < 0.05 ? 0.55 : 1.0;
      Rgb c = Mix(Hex(0x3c3a3e), Hex(0x9a948a), g);
      img.At(x, y) = {float(c.r * line), float(c.g * line), float(c.b * line)};
    }
  return img;
}

Image Lens() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      double u = (x + 0.5) / 128.0 - 1.0, v = (y + 0.5) / 128.0 - 1.0;
      double r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
      double core = std::exp(-r * r * 60.0);
      double halo = std::exp(-r * r * 7.0) * 0.55;
      double ring = std::exp(-std::pow((r - 0.72) * 22.0, 2)) * 0.22;
      double rays = std::pow(std::fabs(std::cos(a * 3.0)), 40.0) * std::exp(-r * 3.5) * 0.5 +
                    std::pow(std::fabs(std::cos(a * 2.0 + 0.4)), 60.0) * std::exp(-r * 2.5) * 0.3;
      double edge = SmoothStep(1.0, 0.85, r);
      Rgb c{float(core + halo * 1.0 + ring * 0.6 + rays), float(core + halo * 0.8 + ring * 0.8 + rays),
            float(core + halo * 0.6 + ring * 1.0 + rays)};
      img.At(x, y) = {float(c.r * edge), float(c.g * edge), float(c.b * edge)};
    }
  return img;
}

}  // namespace

bool GenerateTextures(const std::string& dir, GenerateStats& stats) {
  struct Job {
    const char* file;
    Image (*make)();
  };
  const Job jobs[] = {{"vfg.jpg", Flower}, {"planet.jpg", Planet}, {"stone.jpg", Stone}, {"lens.jpg", Lens}};
  bool ok = true;
  for (const Job& j : jobs) {
    std::vector<uint8_t> bytes = EncodeJpeg(j.make(), 92, false);
    ok = WriteFileBytes(dir + "/" + j.file, bytes) && ok;
    stats.Add(j.file, bytes.size());
  }
  return ok;
}

}  // namespace vt::gen
