// Noise and file output for the data generator.
#include "tools/generate/GenCommon.h"

#include <cstdio>

namespace vt::gen {

// Computes noise at a point purely from its coordinates and a seed, and writes finished buffers to
// disk. The value-noise functions hash the corners of the lattice cell around the point and blend
// them; the Fbm functions add octaves of that noise, while Cellular2 measures distances to hashed
// points. No state is kept between calls, so a result does not depend on call order or thread.
double ValueNoise2(double x, double y, uint32_t seed) {
  // floor, unlike a plain cast, keeps the fraction in [0, 1) below zero: x = -0.25 gives cell -1
  // and fraction 0.75.
  double fx = std::floor(x), fy = std::floor(y);
  int32_t ix = int32_t(fx), iy = int32_t(fy);
  double tx = Smooth(x - fx), ty = Smooth(y - fy);
  double a = HashUnit(ix, iy, 0, seed), b = HashUnit(ix + 1, iy, 0, seed);
  double c = HashUnit(ix, iy + 1, 0, seed), d = HashUnit(ix + 1, iy + 1, 0, seed);
  return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

double ValueNoise3(double x, double y, double z, uint32_t seed) {
  double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  int32_t ix = int32_t(fx), iy = int32_t(fy), iz = int32_t(fz);
  double tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
  double v[2];
  for (int k = 0; k < 2; ++k) {
    double a = HashUnit(ix, iy, iz + k, seed), b = HashUnit(ix + 1, iy, iz + k, seed);
    double c = HashUnit(ix, iy + 1, iz + k, seed), d = HashUnit(ix + 1, iy + 1, iz + k, seed);
    v[k] = Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
  }
  return Lerp(v[0], v[1], tz);
}

double Fbm2(double x, double y, int octaves, uint32_t seed, double gain, double lacunarity) {
  double sum = 0.0, amp = 0.5, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise2(x, y, seed + uint32_t(i) * 1013u);
    norm += amp;
    amp *= gain;
    // A small rotation between octaves hides the lattice.
    double nx = x * 0.8 - y * 0.6, ny = x * 0.6 + y * 0.8;
    x = nx * lacunarity + 17.17;
    y = ny * lacunarity + 3.71;
  }
  // Dividing by the summed amplitudes keeps the noise range for any octave count: three octaves at
  // gain 0.5 sum to 0.875. At least one octave is needed, or this is 0/0.
  return sum / norm;
}

double Fbm3(double x, double y, double z, int octaves, uint32_t seed) {
  double sum = 0.0, amp = 0.5, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise3(x, y, z, seed + uint32_t(i) * 1013u);
    norm += amp;
    amp *= 0.5;
    x = x * 2.03 + 5.1;
    y = y * 2.03 + 1.7;
    z = z * 2.03 + 9.3;
  }
  return sum / norm;
}

void Cellular2(double x, double y, uint32_t seed, double* f1, double* f2) {
  int32_t ix = int32_t(std::floor(x)), iy = int32_t(std::floor(y));
  double d1 = 1e9, d2 = 1e9;
  // A feature point can lie anywhere in its cell, so a neighbour's point may be nearer than the
  // own cell's.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int32_t cx = ix + dx, cy = iy + dy;
      double px = cx + HashUnit(cx, cy, 1, seed), py = cy + HashUnit(cx, cy, 2, seed);
      double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < d1) {
        d2 = d1;
        d1 = d;
      } else if (d < d2) {
        d2 = d;
      }
    }
  *f1 = d1;
  *f2 = d2;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "generate: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose flushes buffered data and can be the first to report a full disk. It stands first so
  // that the file is closed after a short write too.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "generate: write error on %s\n", path.c_str());
  return ok;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace vt::gen
