// The show's music: a synthesised piece in D minor at 128 beats a minute, in which one
// section lasts exactly one minute (32 bars), so that every picture change of the show falls
// on a section change of the music, and each black fade rides a swell into the next section.
//
//   0:00 intro      wind, dark pad, a low drone, sparse bells           (scene "black" alone)
//   1:00 pulse      kick and bass enter
//   2:00 motion     hats and the arpeggio join
//   3:00 four       breakdown: no drums, the pad opens, bells answer     (the red four)
//   4:00 drive      the full groove with snare
//   5:00 light      the peak: open filters, sixteenth hats, the lead     ("svetlo")
//   6:00 descent    the drums thin out and stop; bass leaves
//   7:00 dawn       pad and bells ring out; silence shortly after 7:20
//
// Rendered at 44.1 kHz stereo into floats, then rounded to 16 bits and encoded as MP3.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/generate/GenCommon.h"
#include "tools/generate/Generate.h"
#include "tools/generate/Mp3Encoder.h"

namespace vt::gen {
namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 60.0 / 128.0;
constexpr double kBar = 4 * kBeat;
constexpr double kSection = 32 * kBar;  // 60 s

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Chords of the 8-bar cycle (two bars each): Dm, Bb, Gm, A. MIDI notes, root first.
const int kChords[4][4] = {{50, 53, 57, 62}, {46, 50, 53, 58}, {43, 46, 50, 55}, {45, 49, 52, 57}};

int ChordAt(double t) { return int(std::floor(t / (2 * kBar))) & 3; }

struct Bus {
  explicit Bus(size_t n) : l(n, 0.f), r(n, 0.f) {}
  void Add(size_t i, double a, double pan) {
    l[i] += float(a * std::sqrt(1.0 - pan));
    r[i] += float(a * std::sqrt(pan));
  }
  std::vector<float> l, r;
};

double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Saw {
  double phase = 0;
  double Next(double inc) {
    phase += inc;
    if (phase >= 1.0) phase -= 1.0;
    return 2.0 * phase - 1.0 - PolyBlep(phase, inc);
  }
};

// Two-pole state-variable low-pass.
struct Svf {
  double low = 0, band = 0;
  double Next(double x, double f, double q) {
    low += f * band;
    double high = x - low - q * band;
    band += f * high;
    return low;
  }
};
double SvfCoef(double hz) { return 2.0 * std::sin(kPi * std::min(hz, kRate * 0.2) / kRate); }

// Section intensities: how much of each part plays at time t (0..1), ramped at the edges.
struct Arrangement {
  static double Ramp(double t, double a, double b, double fade = 4.0) {
    return SmoothStep(a - fade, a, t) * (1.0 - SmoothStep(b - fade, b, t));
  }
  static int Section(double t) { return int(t / kSection); }
  double pad(double t) const { return 0.5 + 0.5 * SmoothStep(0, 20, t) - 0.5 * SmoothStep(430, 444, t); }
  double kick(double t) const {
    int s = Section(t);
    bool on = s == 1 || s == 2 || s == 4 || s == 5 || (s == 6 && t < 6 * kSection + 24 * kBar);
    return on ? 1.0 : 0.0;
  }
  double bass(double t) const { return Ramp(t, 60, 180, 0.1) + Ramp(t, 240, 6 * kSection + 16 * kBar, 0.1); }
  double hats(double t) const { return Ramp(t, 120, 180, 0.1) + Ramp(t, 240, 6 * kSection + 24 * kBar, 0.1); }
  double arp(double t) const { return Ramp(t, 120, 400, 8.0) * (Section(t) == 3 ? 0.5 : 1.0); }
  double snare(double t) const { return Ramp(t, 240, 360, 0.1); }
  double lead(double t) const { return Ramp(t, 300, 360, 2.0); }
  double bells(double t) const {
    int s = Section(t);
    return (s == 0 || s == 3 || s >= 6) ? 1.0 : 0.25;
  }
  // The filters open towards the peak at 5:00 and close again.
  double brightness(double t) const {
    const double level[] = {0.15, 0.3, 0.45, 0.6, 0.7, 1.0, 0.5, 0.2, 0.1};
    int s = std::min(Section(t), 7);
    double f = t / kSection - s;
    return level[s] + (level[s + 1] - level[s]) * SmoothStep(0.8, 1.0, f);
  }
};

void Pad(Bus& bus, size_t n, const Arrangement& arr) {
  Svf fl, fr;
  Saw osc[4][3];
  double coef = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    if ((i & 63) == 0) coef = SvfCoef(250 + 2200 * arr.brightness(t) + 300 * std::sin(t * 0.2));
    int c = ChordAt(t);
    // Glide each voice towards the next chord's note over the last beat of a chord.
    double into = (t / (2 * kBar)) - std::floor(t / (2 * kBar));
    int next = (c + 1) & 3;
    double l = 0, r = 0;
    for (int v = 0; v < 4; ++v) {
      double m = kChords[c][v] + (kChords[next][v] - kChords[c][v]) * SmoothStep(0.9, 1.0, into);
      double hz = NoteHz(int(std::floor(m))) * std::pow(2.0, (m - std::floor(m)) / 12.0);
      double a = osc[v][0].Next(hz * 0.9960 / kRate), b = osc[v][1].Next(hz / kRate),
             d = osc[v][2].Next(hz * 1.0041 / kRate);
      l += a + 0.6 * b;
      r += d + 0.6 * b;
    }
    double breath = 0.8 + 0.2 * std::sin(t * 2 * kPi / (2 * kBar));
    double g = 0.045 * arr.pad(t) * breath;
    bus.l[i] += float(fl.Next(l, coef, 0.7) * g);
    bus.r[i] += float(fr.Next(r, coef, 0.7) * g);
  }
}

void Drone(Bus& bus, size_t n, const Arrangement&) {
  double ph = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double amp = 0.09 * (SmoothStep(0, 8, t) * (1 - SmoothStep(50, 62, t)) +
                         0.6 * SmoothStep(400, 420, t) * (1 - SmoothStep(430, 442, t)));
    if (amp <= 0) continue;
    ph += NoteHz(26) / kRate;
    double v = std::sin(2 * kPi * ph) + 0.3 * std::sin(4 * kPi * ph + std::sin(t * 0.5));
    bus.Add(i, v * amp, 0.5);
  }
}

void Wind(Bus& bus, size_t n, const Arrangement&) {
  Svf fl, fr;
  Rng rng(0x77u);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double phase = std::fmod(t, kSection);
    // Always some air in the intro and outro; everywhere a swell into each section change.
    double swell = SmoothStep(44, 60, phase) * (t > 50 ? 1.0 : 0.0);
    double amp = 0.10 * (1 - SmoothStep(40, 62, t)) + 0.08 * SmoothStep(400, 425, t) * (1 - SmoothStep(432, 444, t)) +
                 0.11 * swell * swell;
    if (t > 432) swell = 0;
    double f = SvfCoef(300 + 900 * (0.5 + 0.5 * std::sin(t * 0.31)) + 4000 * swell * swell);
    double nl = rng.Uniform() * 2 - 1, nr = rng.Uniform() * 2 - 1;
    bus.l[i] += float(fl.Next(nl, f, 0.5) * amp);
    bus.r[i] += float(fr.Next(nr, f, 0.5) * amp);
  }
}

void Kick(Bus& bus, size_t n, const Arrangement& arr, double seconds) {
  // A boom at every section change, and the beat where the arrangement wants it.
  for (double beat = 0; beat * kBeat < seconds; beat += 1) {
    double t0 = beat * kBeat;
    bool boom = std::fmod(t0 + 1e-9, kSection) < 1e-6 && t0 > 0 && t0 < 430;
    if (arr.kick(t0) < 0.5 && !boom) continue;
    double len = boom ? 2.5 : 0.45, ph = 0;
    size_t s0 = size_t(t0 * kRate);
    for (size_t k = 0; k < size_t(len * kRate) && s0 + k < n; ++k) {
      double dt = double(k) / kRate;
      double hz = 42 + 110 * std::exp(-dt * 28.0);
      ph += hz / kRate;
      double env = std::exp(-dt * (boom ? 2.0 : 7.5));
      double v = std::sin(2 * kPi * ph) * env * (boom ? 0.55 : 0.42);
      if (dt < 0.004) v += (HashUnit(int(k), 0, 0, 5u) - 0.5) * 0.3 * (1 - dt / 0.004);
      bus.Add(s0 + k, v, 0.5);
    }
  }
}

void Bass(Bus& bus, size_t n, const Arrangement& arr) {
  Saw saw;
  Svf f;
  double sub = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double on = arr.bass(t);
    if (on <= 0) {
      f.low = f.band = 0;
      continue;
    }
    double eighth = t / (kBeat / 2);
    int step = int(eighth) & 7;
    double into = eighth - std::floor(eighth);
    int root = kChords[ChordAt(t)][0] - 12;
    const int pattern[8] = {0, 0, 12, 0, 0, 7, 0, 12};
    double hz = NoteHz(root + pattern[step]);
    double env = std::exp(-into * 3.0) * (step == 0 ? 1.0 : 0.8);
    double cut = SvfCoef(120 + (400 + 1400 * arr.brightness(t)) * std::exp(-into * 5.0));
    sub += hz / kRate;
    double v = f.Next(saw.Next(hz / kRate), cut, 0.6) * 0.6 + std::sin(2 * kPi * sub) * 0.5;
    // Side-chain feel: duck under the kick.
    double beatInto = std::fmod(t, kBeat) / kBeat;
    double duck = arr.kick(t) > 0.5 ? 0.4 + 0.6 * SmoothStep(0.0, 0.35, beatInto) : 1.0;
    bus.Add(i, v * env * 0.16 * on * duck, 0.5);
  }
}

void Hats(Bus& bus, size_t n, const Arrangement& arr, double seconds) {
  for (double s16 = 0; s16 * kBeat / 4 < seconds; s16 += 1) {
    double t0 = s16 * kBeat / 4;
    double on = arr.hats(t0);
    if (on <= 0) continue;
    int pos = int(s16) & 3;
    bool peak = Arrangement::Section(t0) == 5;
    if (pos != 2 && !(peak && pos != 0)) continue;
    double open = pos == 2 ? 1.0 : 0.45;
    size_t s0 = size_t(t0 * kRate);
    double prev = 0, len = pos == 2 ? 0.12 : 0.04;
    double pan = pos == 2 ? 0.6 : (pos == 1 ? 0.3 : 0.75);
    for (size_t k = 0; k < size_t(len * kRate) && s0 + k < n; ++k) {
      double x = HashUnit(int(s0 + k), 1, 0, 9u) * 2 - 1;
      double hp = x - prev;  // crude high-pass: the hiss of a hat
      prev = x;
      double env = std::exp(-double(k) / kRate * (pos == 2 ? 30.0 : 80.0));
      bus.Add(s0 + k, hp * env * 0.06 * open * on, pan);
    }
  }
}

void Snare(Bus& bus, size_t n, const Arrangement& arr, double seconds) {
  for (double beat = 1; beat * kBeat < seconds; beat += 2) {
    double t0 = beat * kBeat;
    double on = arr.snare(t0);
    if (on <= 0) continue;
    size_t s0 = size_t(t0 * kRate);
    Svf f;
    double ph = 0;
    for (size_t k = 0; k < size_t(0.3 * kRate) && s0 + k < n; ++k) {
      double dt = double(k) / kRate;
      double x = HashUnit(int(s0 + k), 2, 0, 11u) * 2 - 1;
      double noise = x - f.Next(x, SvfCoef(1500), 0.8);
      ph += (180 + 60 * std::exp(-dt * 40)) / kRate;
      double v = noise * std::exp(-dt * 14) * 0.22 + std::sin(2 * kPi * ph) * std::exp(-dt * 25) * 0.18;
      bus.Add(s0 + k, v * on, 0.45);
    }
  }
}

void Arp(Bus& bus, size_t n, const Arrangement& arr, double seconds) {
  const int order[8] = {0, 1, 2, 3, 2, 1, 3, 1};
  for (double s16 = 0; s16 * kBeat / 4 < seconds; s16 += 1) {
    double t0 = s16 * kBeat / 4;
    double on = arr.arp(t0);
    if (on <= 0.01) continue;
    int step = int(s16) & 7;
    int note = kChords[ChordAt(t0)][order[step]] + 24 + ((int(s16) >> 3) & 1 ? 12 : 0);
    double hz = NoteHz(note), ph = 0;
    size_t s0 = size_t(t0 * kRate);
    double bright = arr.brightness(t0);
    double pan = 0.5 + 0.35 * std::sin(s16 * 0.7);
    for (size_t k = 0; k < size_t(0.25 * kRate) && s0 + k < n; ++k) {
      double dt = double(k) / kRate;
      ph += hz / kRate;
      double tri = 1.0 - 4.0 * std::fabs(ph - std::floor(ph) - 0.5);
      double sq = (ph - std::floor(ph)) < 0.5 ? 1.0 : -1.0;
      double v = (tri * (1 - bright * 0.5) + sq * bright * 0.25) * std::exp(-dt * 18.0);
      bus.Add(s0 + k, v * 0.05 * on, pan);
    }
  }
}

void Lead(Bus& bus, size_t n, const Arrangement& arr) {
  // A slow call over the peak: one note per two beats, stepping through the chord tones.
  const int motif[16] = {74, 77, 76, 74, 70, 74, 72, 70, 67, 70, 69, 67, 69, 73, 76, 74};
  Saw a, b;
  Svf f;
  double vib = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double on = arr.lead(t);
    if (on <= 0) continue;
    double slot = t / (2 * kBeat);
    int idx = int(slot) & 15;
    double into = slot - std::floor(slot);
    double m = motif[idx];
    vib += 5.5 / kRate;
    double hz = NoteHz(int(m)) * (1.0 + 0.004 * std::sin(2 * kPi * vib) * SmoothStep(0.2, 0.6, into));
    double v = f.Next(a.Next(hz / kRate) + b.Next(hz * 1.006 / kRate), SvfCoef(1800), 0.5);
    double env = SmoothStep(0.0, 0.05, into) * (0.7 + 0.3 * std::exp(-into * 3));
    bus.Add(i, v * env * 0.05 * on, 0.42);
  }
}

void Bells(Bus& bus, size_t n, const Arrangement& arr, double seconds) {
  Rng rng(0xBE11u);
  for (double bar = 0; bar * kBar < seconds - 4; bar += 1) {
    double t0 = bar * kBar + kBeat * rng.Int(0, 3);
    double on = arr.bells(t0);
    if (rng.Uniform() > 0.45 * on + 0.05) continue;
    int note = kChords[ChordAt(t0)][rng.Int(0, 3)] + 24;
    double hz = NoteHz(note), pan = rng.Range(0.2, 0.8);
    size_t s0 = size_t(t0 * kRate);
    double ph = 0, mph = 0;
    for (size_t k = 0; k < size_t(4.0 * kRate) && s0 + k < n; ++k) {
      double dt = double(k) / kRate;
      ph += hz / kRate;
      mph += hz * 3.5 / kRate;
      double index = 2.0 * std::exp(-dt * 3.0);
      double v = std::sin(2 * kPi * ph + index * std::sin(2 * kPi * mph)) * std::exp(-dt * 1.3);
      bus.Add(s0 + k, v * 0.06 * std::min(1.0, on + 0.3), pan);
    }
  }
}

// A small feedback-delay-network reverb over the whole mix's send.
void Reverb(const Bus& send, Bus& out, size_t n) {
  const size_t lens[4] = {1553, 1877, 2269, 2647};
  std::vector<float> lines[4];
  size_t pos[4] = {0, 0, 0, 0};
  double lp[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) lines[k].assign(lens[k] * 3, 0.f);
  for (size_t i = 0; i < n; ++i) {
    double o[4];
    for (int k = 0; k < 4; ++k) {
      size_t len = lens[k] * 3;
      o[k] = lines[k][(pos[k] + 1) % len];
      lp[k] += 0.35 * (o[k] - lp[k]);  // damp the highs on every pass
      o[k] = lp[k];
    }
    double h0 = o[0] + o[1] + o[2] + o[3], h1 = o[0] - o[1] + o[2] - o[3];
    double h2 = o[0] + o[1] - o[2] - o[3], h3 = o[0] - o[1] - o[2] + o[3];
    const double g = 0.5 * 0.86;
    double in[4] = {send.l[i] + g * h0, send.r[i] + g * h1, send.l[i] + g * h2, send.r[i] + g * h3};
    for (int k = 0; k < 4; ++k) {
      size_t len = lens[k] * 3;
      lines[k][pos[k]] = float(in[k]);
      pos[k] = (pos[k] + 1) % len;
    }
    out.l[i] += float((o[0] + o[2]) * 0.5);
    out.r[i] += float((o[1] + o[3]) * 0.5);
  }
}

std::vector<int16_t> Render(double seconds) {
  size_t n = size_t(std::llround(seconds * kRate));
  Arrangement arr;
  Bus dry(n), wet(n);
  Kick(dry, n, arr, seconds);
  Bass(dry, n, arr);
  Hats(dry, n, arr, seconds);
  Snare(dry, n, arr, seconds);
  Drone(dry, n, arr);
  Pad(wet, n, arr);
  Wind(wet, n, arr);
  Arp(wet, n, arr, seconds);
  Lead(wet, n, arr);
  Bells(wet, n, arr, seconds);
  Bus mix(n);
  Reverb(wet, mix, n);
  for (size_t i = 0; i < n; ++i) {
    mix.l[i] += dry.l[i] + wet.l[i] * 0.7f;
    mix.r[i] += dry.r[i] + wet.r[i] * 0.7f;
  }
  float peak = 1e-6f;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::max(std::fabs(mix.l[i]), std::fabs(mix.r[i])));
  float gain = 0.89f / peak;
  std::vector<int16_t> pcm(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // Soft clip keeps the rare transient round; the gain has already left headroom.
    auto q = [gain](float v) { return int16_t(std::lrint(std::tanh(double(v * gain)) * 32767.0)); };
    pcm[2 * i] = q(mix.l[i]);
    pcm[2 * i + 1] = q(mix.r[i]);
  }
  return pcm;
}

}  // namespace

bool GenerateMusic(const std::string& dir, GenerateStats& stats, double seconds) {
  std::vector<int16_t> pcm = Render(seconds);
  std::vector<uint8_t> mp3;
  std::string error;
  // A fast LAME setting: the music is smooth synthesis, and 7 minutes must encode quickly.
  Mp3EncodeOptions options;
  options.bitrateKbps = 160;
  options.quality = 7;
  if (!EncodeMp3(pcm.data(), pcm.size() / 2, mp3, &error, options)) {
    std::fprintf(stderr, "generate: music.mp3: %s\n", error.c_str());
    return false;
  }
  stats.Add("music.mp3", mp3.size());
  return WriteFileBytes(dir + "/music.mp3", mp3);
}

}  // namespace vt::gen
