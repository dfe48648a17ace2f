// Shared pieces of the data generator: a seeded random source, lattice noise and file output.
//
// Everything the generator writes must come out byte-identical on every run, so all randomness
// flows from explicit seeds through this one generator (never rand() or the clock), and all
// noise is computed from integer hashes rather than from tables filled at start-up.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::gen {

// SplitMix64: tiny, fast, and with a fixed, documented output sequence for a given seed.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }

 private:
  uint64_t state_;
};

inline uint32_t Hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = seed * 0x27D4EB2Du;
  h ^= uint32_t(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= uint32_t(y) * 0xC2B2AE35u;
  h = (h << 11) | (h >> 21);
  h ^= uint32_t(z) * 0x165667B1u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

inline double HashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  return double(Hash3(x, y, z, seed) >> 8) * (1.0 / 16777216.0);
}

inline double Smooth(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
inline double SmoothStep(double e0, double e1, double x) {
  double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

// Value noise in 2-D and 3-D, range [0, 1).
double ValueNoise2(double x, double y, uint32_t seed);
double ValueNoise3(double x, double y, double z, uint32_t seed);
// Fractal sum of value noise; roughly [0, 1], mean 0.5.
double Fbm2(double x, double y, int octaves, uint32_t seed, double gain = 0.5, double lacunarity = 2.0);
double Fbm3(double x, double y, double z, int octaves, uint32_t seed);
// Distance to the nearest feature point of a jittered grid (cellular noise), first and second.
void Cellular2(double x, double y, uint32_t seed, double* f1, double* f2);

constexpr double kPi = 3.14159265358979323846;

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFileText(const std::string& path, const std::string& text);

}  // namespace vt::gen
