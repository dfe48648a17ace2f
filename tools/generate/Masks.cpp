// Alpha masks for the pictures: scanned paper, torn edges, halftone screens and ink.
//
// White keeps the picture, black lets the scene through. Every mask carries the marks of a
// flatbed scan (grain, dust, a faint uneven level), so the edges look found rather than drawn.
#include <cmath>
#include <functional>

#include "tools/generate/GenCommon.h"
#include "tools/generate/Generate.h"
#include "tools/generate/Image.h"

namespace vt::gen {
namespace {

// Draws nine grey masks from formulas and saves them as JPEG files. Each maker sets its pixels
// through Fill and then passes the picture to Scan, which adds the wear and must come last because
// it works on the finished values. Most shapes are signed distances, positive inside, that Torn
// turns into a ragged edge; the halftones turn a coverage value into dots. GenerateMasks runs the
// makers from a table, encodes, writes and records each result. Seeds are fixed, so every run
// draws the same masks.
constexpr double kAspect = 4.0 / 3.0;

// Calls f at pixel centres, with X running from 0 to aspect and Y from 0 to 1. With kAspect a
// circle in the formula is squeezed in the square picture and turns round again when shown at 4:3.
void Fill(Image& img, double aspect, const std::function<double(double, double)>& f) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float v = float(f((x + 0.5) / img.width * aspect, (y + 0.5) / img.height));
      img.At(x, y) = {v, v, v};
    }
}

void Scan(Image& img, uint32_t seed) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      double v = img.At(x, y).r;
      // Grain moves a pixel by up to 0.03 either way.
      double grain = (HashUnit(x, y, 1, seed) - 0.5) * 0.06;
      double level = 0.96 + 0.04 * ValueNoise2(x / 300.0, y / 300.0, seed + 1);
      // The integer division gives 2 by 2 pixels the same hash, so a speck is that large. About
      // 0.07 % of the blocks pass, some 180 in a picture of 1024 by 1024.
      double dust = HashUnit(x / 2, y / 2, 2, seed) > 0.9993 ? -0.6 : 0.0;
      // Dust shows on both tones: it darkens light areas by 0.6 and brightens dark ones by 0.3.
      v = Clamp01(v * level + grain + (v > 0.5 ? dust : -dust * 0.5));
      img.At(x, y) = {float(v), float(v), float(v)};
    }
}

// A torn edge: inside when d (signed distance, positive inside) beats a fibrous fringe.
double Torn(double d, double X, double Y, uint32_t seed, double scale = 1.0) {
  // Shifts the edge by up to 0.03 in coarse tears; the fibre term adds at most 0.003 of fine
  // detail.
  double rough = 0.03 * (Fbm2(X * 12 * scale, Y * 12 * scale, 6, seed) - 0.5) * 2;
  double fibre = 0.006 * (ValueNoise2(X * 220, Y * 220, seed + 7) - 0.5);
  double e = d + rough + fibre;
  // The torn paper edge shows a bright fringe of loose fibres just outside the cut.
  double fringe = SmoothStep(-0.012, 0.0, e) * 0.35 * ValueNoise2(X * 400, Y * 90, seed + 9);
  // The larger value wins, so the fringe, at most 0.35, shows outside the edge and never dims the
  // inside.
  return std::max(SmoothStep(-0.002, 0.002, e), fringe);
}

double Halftone(double X, double Y, double cover, double cells, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  double u = (X * c - Y * s) * cells, v = (X * s + Y * c) * cells;
  double fu = u - std::floor(u) - 0.5, fv = v - std::floor(v) - 0.5;
  // Gives the dot the area cover within a unit cell: cover 0.5 means radius 0.40. At cover 1 the
  // radius is 0.56, so neighbouring dots merge while the cell corners, 0.71 away, stay open.
  double r = std::sqrt(Clamp01(cover) / kPi);
  double d = std::sqrt(fu * fu + fv * fv);
  // The edges are passed in falling order, which makes SmoothStep return 1 inside the dot and 0
  // outside.
  return SmoothStep(r + 0.04, r - 0.04, d);
}

Image TornBand() {
  Image img(1024, 1024);
  Fill(img, kAspect, [](double X, double Y) {
    // Half height 0.30 around a wavy centre line: at X = 0 the band reaches from Y = 0.2 to 0.8.
    double d = 0.30 - std::fabs(Y - 0.5 - 0.04 * std::sin(X * 2.3));
    double v = Torn(d, X, Y, 3401u);
    double hole = Fbm2(X * 5, Y * 5, 4, 3402u);
    return v * (1.0 - SmoothStep(0.74, 0.78, hole));
  });
  Scan(img, 3403u);
  return img;
}

Image HalftoneGradient() {
  Image img(1024, 1024);
  Fill(img, kAspect, [](double X, double Y) {
    double cover = SmoothStep(0.05, 1.2, X + 0.15 * (Fbm2(X * 2, Y * 2, 3, 3501u) - 0.5) + 0.1 * Y);
    return Halftone(X, Y, cover * 1.1, 38, 0.785);
  });
  Scan(img, 3502u);
  return img;
}

Image TornPiece() {
  Image img(1024, 1024);
  Fill(img, kAspect, [](double X, double Y) {
    // Scaled so that the ellipse's rim lies at distance 1 from the centre, where d becomes 0.
    double dx = (X - kAspect * 0.5) / 0.58, dy = (Y - 0.5) / 0.42;
    double d = (1.0 - std::sqrt(dx * dx + dy * dy)) * 0.4;
    // Darkens the rim: the paper starts at 0.55 of full white and reaches it about 0.05 further
    // in.
    double burn = SmoothStep(0.0, 0.05, d + 0.02 * (Fbm2(X * 8, Y * 8, 4, 3601u) - 0.5));
    return Torn(d, X, Y, 3602u, 0.7) * (0.55 + 0.45 * burn);
  });
  Scan(img, 3603u);
  return img;
}

Image InkStrokes() {
  Image img(1024, 1024);
  // All strokes and then all drops draw from this one sequence, so an added or reordered draw
  // changes everything after it. Braced lists are evaluated left to right, which fixes the order
  // within a stroke.
  Rng rng(3701u);
  struct Stroke {
    double x0, y0, x1, y1, w;
  };
  std::vector<Stroke> strokes;
  for (int i = 0; i < 5; ++i)
    strokes.push_back(
        {rng.Range(-0.1, 0.5), rng.Range(0.1, 0.9), rng.Range(0.8, 1.45), rng.Range(0.1, 0.9), rng.Range(0.08, 0.16)});
  std::vector<std::array<double, 3>> drops;
  for (int i = 0; i < 90; ++i) drops.push_back({rng.Range(0, kAspect), rng.Range(0, 1), rng.Range(0.002, 0.018)});
  Fill(img, kAspect, [&](double X, double Y) {
    double v = 0;
    for (const Stroke& s : strokes) {
      double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
      // Projects the pixel onto the stroke's axis, 0 at the start and 1 at the end. The clamp
      // makes the distance run to an end point beyond that, which rounds the ends.
      double t = Clamp01(((X - s.x0) * dx + (Y - s.y0) * dy) / len2);
      double px = s.x0 + t * dx - X, py = s.y0 + t * dy - Y;
      double d = std::sqrt(px * px + py * py);
      // A dry brush: the stroke thins and breaks into bristle streaks towards its end.
      double bristle = ValueNoise2((px * dy - py * dx) / std::sqrt(len2) * 160, t * 3, 3702u);
      double w = s.w * (1.0 - 0.5 * t) * (0.7 + 0.3 * bristle);
      double dry = SmoothStep(0.55, 0.95, t) * (bristle < 0.45 ? 1.0 : 0.0);
      // Taking the maximum joins overlapping strokes without exceeding 1.
      v = std::max(v, SmoothStep(w, w * 0.85, d) * (1.0 - dry));
    }
    for (const auto& dr : drops) {
      double d = std::sqrt((X - dr[0]) * (X - dr[0]) + (Y - dr[1]) * (Y - dr[1]));
      v = std::max(v, SmoothStep(dr[2], dr[2] * 0.8, d));
    }
    return v;
  });
  Scan(img, 3703u);
  return img;
}

Image Shreds() {
  Image img(1024, 1024);
  Fill(img, kAspect, [](double X, double Y) {
    // Nine strips per unit of X, so the width of 4/3 holds 12. The strip index feeds the hashes,
    // giving each its own shift, gap and length.
    double strip = X * 9.0;
    int i = int(std::floor(strip));
    double f = strip - i;
    double shift = (HashUnit(i, 0, 0, 3801u) - 0.5) * 0.25;
    double gap = 0.08 + 0.1 * HashUnit(i, 1, 0, 3801u);
    // Distance to the nearer side of the strip; dividing by 9 turns it from strip units back into
    // X units.
    double d = std::min(f - gap * 0.5, 1 - gap * 0.5 - f) / 9.0;
    double endY = 0.85 + shift - 0.1 * HashUnit(i, 2, 0, 3801u);
    double startY = 0.05 + shift * 0.5;
    d = std::min(d, std::min(endY - Y, Y - startY) * 0.5);
    return Torn(d, X, Y, 3802u + uint32_t(i), 1.3);
  });
  Scan(img, 3803u);
  return img;
}

Image RadialHalftone() {
  Image img(1024, 1024);
  Fill(img, kAspect, [](double X, double Y) {
    double dx = X - kAspect * 0.5, dy = Y - 0.5;
    double r = std::sqrt(dx * dx + dy * dy);
    // Falling edges again: full cover within 0.1 of the centre, none beyond 0.78, which leaves the
    // corners black.
    double cover = SmoothStep(0.78, 0.1, r);
    return Halftone(X, Y, cover * 1.15, 30, 0.26);
  });
  Scan(img, 3902u);
  return img;
}

Image Sheet() {
  Image img(1024, 1024);
  Fill(img, kAspect, [](double X, double Y) {
    double dx = std::fabs(X - kAspect * 0.5) - (kAspect * 0.5 - 0.06);
    double dy = std::fabs(Y - 0.5) - 0.44;
    // Negating the larger overshoot gives a distance that is positive inside the sheet and 0 at a
    // margin of 0.06.
    double d = -std::max(dx, dy);
    // One torn-off corner.
    double corner = (X + Y) - 0.3;
    // The factor 0.7, about 1/√2, turns X + Y into distance from the diagonal cut; min keeps only
    // what lies inside both shapes.
    d = std::min(d, corner * 0.7);
    double soft = 0.8 + 0.2 * Fbm2(X * 4, Y * 4, 4, 4001u);
    return Torn(d, X, Y, 4002u) * soft;
  });
  Scan(img, 4003u);
  return img;
}

Image StripMask() {
  Image img(512, 2048);
  const double aspect = 1.0;
  Fill(img, aspect, [](double X, double Y) {
    double d = std::min(X - 0.01, 0.99 - X) * 0.5;
    // Repeats 32 times down the strip, every 64 pixels; a hole is about 28 pixels high and 36
    // wide.
    double fy = std::fmod(Y * 32, 1.0);
    bool hole = (std::fabs(X - 0.08) < 0.035 || std::fabs(X - 0.92) < 0.035) && std::fabs(fy - 0.5) < 0.22;
    return hole ? 0.0 : SmoothStep(0.0, 0.004, d);
  });
  Scan(img, 4101u);
  return img;
}

Image ColumnMask() {
  Image img(512, 2048);
  const double aspect = 0.25;
  Fill(img, aspect, [aspect](double X, double Y) {
    double d = std::min(X - 0.012, aspect - 0.012 - X);
    // Scaling X up and Y down stretches the tears along the column, four times as long as wide.
    return Torn(d, X * 2, Y * 0.5, 4201u, 2.0);
  });
  Scan(img, 4202u);
  return img;
}

}  // namespace

bool GenerateMasks(const std::string& dir, GenerateStats& stats) {
  struct Job {
    const char* file;
    Image (*make)();
  };
  // In the order of the pictures they belong to (opi1 ... opi7, then the two strips).
  const Job jobs[] = {{"scan0034.jpg", TornBand},  {"scan0035.jpg", HalftoneGradient}, {"scan0036.jpg", InkStrokes},
                      {"scan0037.jpg", TornPiece}, {"scan0038.jpg", RadialHalftone},   {"scan0039.jpg", Shreds},
                      {"scan0040.jpg", Sheet},     {"scan0041.jpg", StripMask},        {"scan0042.jpg", ColumnMask}};
  bool ok = true;
  for (const Job& j : jobs) {
    std::vector<uint8_t> bytes = EncodeJpeg(j.make(), 90, true);
    // The write comes before && ok, so one failed file does not stop the remaining masks.
    ok = WriteFileBytes(dir + "/" + j.file, bytes) && ok;
    stats.Add(j.file, bytes.size());
  }
  return ok;
}

}  // namespace vt::gen
