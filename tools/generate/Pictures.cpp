// The script's pictures: eight full-screen photographs-that-never-were, two tall strips that
// scroll, and the title glow. All are procedural: layers of noise for matter, soft light
// falling across it, film grain, and type.
//
// Full-screen pictures are stored 1024 x 1024 and shown stretched to the 4:3 screen, so they
// are drawn anamorphically: every shape is computed in screen proportions (x spans 4/3 of
// the height) and type is stretched vertically by 4/3 to come out upright.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/generate/GenCommon.h"
#include "tools/generate/Generate.h"
#include "tools/generate/Image.h"

namespace vt::gen {
namespace {

// Each picture function allocates an Image, lets Paint fill it pixel by pixel from a lambda over
// screen coordinates, then lays type or further pixel loops on top. All but Title end in Finish,
// so its vignette and grain fall on the lettering as well as on the background. The colour helpers
// work on float RGB and clamp nothing, so a layer may push a channel above 1 or below 0 on the
// way. GeneratePictures runs the functions from a table, encodes what they return and writes one
// file for each. Noise and random streams start from seeds written at the call, so changing a seed
// changes only the layers that name it.
constexpr double kAspect = 4.0 / 3.0;
constexpr double kTypeStretch = 4.0 / 3.0;

// Linear blend: t = 0 gives a and t = 1 gives b. t is not clamped, so a larger value extrapolates;
// Night passes up to 1.6 and lands beyond b.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {float(a.r + (b.r - a.r) * t), float(a.g + (b.g - a.g) * t), float(a.b + (b.b - a.b) * t)};
}
Rgb Scale(Rgb a, double k) { return {float(a.r * k), float(a.g * k), float(a.b * k)}; }
Rgb Add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Hex(uint32_t c) { return {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f}; }

// Fills the picture from f(X, Y) where X runs 0..4/3 and Y 0..1 in screen proportions.
void Paint(Image& img, double aspect, const std::function<Rgb(double, double)>& f) {
  // Samples sit at pixel centres, hence the + 0.5: in a picture 1024 wide with aspect 4/3, x = 0
  // gives X = 0.00065 rather than 0. Each pixel is written as soon as f returns, which matters
  // when f reads the same image, as in Bokeh.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.At(x, y) = f((x + 0.5) / img.width * aspect, (y + 0.5) / img.height);
}

// What makes them photographs: lens vignetting, a touch of warm toning, and grain.
void Finish(Image& img, double aspect, uint32_t seed, double vignette, double grain) {
  // Run this last: anything drawn afterwards would have neither grain nor darkened corners.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      double X = (x + 0.5) / img.width * aspect - aspect * 0.5, Y = (y + 0.5) / img.height - 0.5;
      // The divisor is the squared distance from centre to corner, so the ratio is 1 in the
      // corners. With vignette 0.8, the middle of a side edge at 4:3 has ratio 0.64 and keeps
      // about 0.25 of its light, while a corner comes to 1 - 0.8 * 1.6 = -0.28.
      double v = 1.0 - vignette * std::pow((X * X + Y * Y) / (0.25 + aspect * aspect * 0.25), 1.2) * 1.6;
      // Adding two hashes and subtracting 1 centres the grain on zero and makes small deviations
      // commoner than large ones. One g serves all three channels, so the grain is grey.
      double g = (HashUnit(x, y, 7, seed) + HashUnit(x, y, 8, seed) - 1.0) * grain;
      Rgb& p = img.At(x, y);
      // The clamp is needed because strong vignettes go negative in the corners. Grain is added
      // after the scaling, so it stays visible even where the picture has gone black.
      p = Scale(p, std::max(0.0, v));
      p.r = float(p.r * 1.02 + g);
      p.g = float(p.g + g);
      p.b = float(p.b * 0.97 + g);
    }
}

// Centred type, in screen proportions (cx, baseline y as fractions; height as fraction of Y).
void Type(Image& img, const std::string& s, double cx, double y, double h, Rgb c, double alpha, bool bold,
          double spacing = 0.0, double stretch = kTypeStretch) {
  // DrawText stretches the letters vertically, so the size is divided by the same factor first.
  // For h = 0.10 on 1024 rows this gives 76.8, which the 4/3 stretch brings back to 102.4 rows.
  double px = h * img.height / stretch;
  // Width must be measured with the same size, weight and spacing that DrawText receives, or the
  // line drifts off centre.
  double w = TextWidth(s, px, bold, spacing);
  DrawText(img, s, cx * img.width - w * 0.5, y * img.height, px, c, alpha, bold, stretch, spacing);
}
// Same sizing as Type, but x is the left edge, so no width is measured. Like cx there, x is a
// fraction of the width and not an X of 0..4/3.
void TypeLeft(Image& img, const std::string& s, double x, double y, double h, Rgb c, double alpha, bool bold,
              double spacing = 0.0, double stretch = kTypeStretch) {
  double px = h * img.height / stretch;
  DrawText(img, s, x * img.width, y * img.height, px, c, alpha, bold, stretch, spacing);
}

// 1:00 — night over the valley: clouds lit from below by a far glow, a ridge, stars.
Image Night() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double X, double Y) {
    // The noise is sampled along a fixed second coordinate, which makes the ridge a function of X
    // alone. Dawn uses the same seed, frequencies and sine, so both pictures show the same
    // skyline; change them together.
    double ridge = 0.70 + 0.05 * (Fbm2(X * 3.0, 0.5, 5, 101u) - 0.5) * 2 + 0.03 * std::sin(X * 5.0);
    Rgb sky = Mix(Hex(0x04060c), Hex(0x1a2236), std::pow(Y, 1.6));
    double glow = std::exp(-std::pow((X - 0.9) * 1.8, 2) - std::pow((Y - 0.72) * 5.0, 2));
    sky = Add(sky, Scale(Hex(0xff8a3c), glow * 0.55));
    double cl = Fbm2(X * 2.2, Y * 5.0, 6, 102u);
    double cloud = SmoothStep(0.45, 0.75, cl) * SmoothStep(0.05, 0.45, Y);
    Rgb cloudCol = Mix(Hex(0x28304a), Hex(0xc07850), glow * 1.6);
    sky = Mix(sky, cloudCol, cloud * 0.8);
    // Truncating to a grid gives every pixel in a cell the same hash, so a star is a small block
    // and not a single sample. Only values above 0.9975 count, and the excess times 300 sets the
    // brightness, at most 0.75.
    double star = HashUnit(int(X * 700), int(Y * 525), 3, 104u);
    // Stars stop 0.05 above the ridge and fade by 1 - cloud, since they are added after the clouds
    // and would otherwise shine through them.
    if (star > 0.9975 && Y < ridge - 0.05) sky = Add(sky, Scale(Hex(0xd0d8ff), (star - 0.9975) * 300 * (1 - cloud)));
    if (Y > ridge) {
      double g = Fbm2(X * 30, Y * 30, 3, 105u);
      // Ground texture fades with depth under the ridge: 0.2 below it, only 0.4 of the noise is
      // left.
      sky = Mix(Hex(0x020203), Hex(0x0a0c12), g * (1 - (Y - ridge) * 3));
    }
    return sky;
  });
  Type(img, "B L A C K", 0.5, 0.50, 0.10, Hex(0xe8e4dc), 0.85, false, 0.25);
  Type(img, "the valley before the light", 0.5, 0.56, 0.022, Hex(0xb0a898), 0.8, false, 0.1);
  Finish(img, kAspect, 106u, 0.8, 0.05);
  return img;
}

// 2:00 — a concrete wall in a spotlight with a stencilled number.
Image Concrete() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double X, double Y) {
    double base = Fbm2(X * 6, Y * 6, 7, 201u);
    double f1, f2;
    Cellular2(X * 14, Y * 14, 202u, &f1, &f2);
    double pits = SmoothStep(0.0, 0.08, f1);
    double stain = SmoothStep(0.55, 0.8, Fbm2(X * 1.5, Y * 3.5, 5, 203u)) * SmoothStep(0.2, 1.0, Y);
    double v = 0.38 + 0.35 * (base - 0.5) + 0.1;
    v *= 0.75 + 0.25 * pits;
    v *= 1.0 - 0.45 * stain;
    // seam reaches 0.5 where Y * 3 is a whole number, so 0.5 - seam is zero at Y = 0, 1/3 and 2/3.
    // There the wall drops to 0.8 of its brightness, recovering within 0.01 / 3 of the height,
    // about 3 rows.
    double seam = std::fabs(std::fmod(Y * 3.0 + 10, 1.0) - 0.5);
    v *= 0.8 + 0.2 * SmoothStep(0.0, 0.01, 0.5 - seam);
    double light = std::exp(-(std::pow(X - 0.45, 2) * 2.5 + std::pow(Y - 0.35, 2) * 4.0));
    Rgb c = Scale(Mix(Hex(0x8a8680), Hex(0xb0a99c), base), v * (0.35 + 1.1 * light));
    return c;
  });
  Type(img, "04", 0.62, 0.78, 0.55, Hex(0x1a1814), 0.75, true, -0.02);
  TypeLeft(img, "SEKTOR  4  /  NE ULAZI", 0.08, 0.12, 0.03, Hex(0x201c18), 0.7, true, 0.15);
  Finish(img, kAspect, 206u, 0.9, 0.06);
  return img;
}

// 3:00 — light rippling on the bottom of a pool.
Image Water() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double X, double Y) {
    // The lookup point is bent by noise before the cells are computed, which turns their straight
    // borders into wavering ones.
    double wx = X + 0.05 * (Fbm2(X * 3, Y * 3, 3, 301u) - 0.5);
    double wy = Y + 0.05 * (Fbm2(X * 3 + 7, Y * 3, 3, 302u) - 0.5);
    double f1, f2;
    Cellular2(wx * 9, wy * 9, 303u, &f1, &f2);
    // f2 - f1 is near zero on the border between two cells, so the bright lines follow the borders
    // and are gone once the gap reaches 0.22. Cubing narrows them.
    double caustic = std::pow(1.0 - SmoothStep(0.0, 0.22, f2 - f1), 3.0);
    // A finer second net at half strength. It overwrites f1 and f2, so the first net has to be
    // folded into caustic before this call.
    Cellular2(wx * 19 + 3, wy * 19, 304u, &f1, &f2);
    caustic += 0.5 * std::pow(1.0 - SmoothStep(0.0, 0.16, f2 - f1), 3.0);
    Rgb deep = Mix(Hex(0x03303c), Hex(0x0a5a66), Fbm2(X * 2, Y * 2, 4, 305u));
    double sun = std::exp(-(std::pow(X - 1.0, 2) + std::pow(Y - 0.25, 2)) * 3.0);
    deep = Scale(deep, 0.6 + 0.8 * sun);
    return Add(deep, Scale(Hex(0x9ef0e8), caustic * (0.35 + 0.6 * sun)));
  });
  TypeLeft(img, "voda pamti svetlo", 0.07, 0.90, 0.035, Hex(0xd8fff8), 0.6, false, 0.08);
  Finish(img, kAspect, 306u, 0.7, 0.05);
  return img;
}

// 4:00 — a printed sheet with a huge red four.
Image Four() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double X, double Y) {
    double fibre = Fbm2(X * 40, Y * 8, 3, 401u);
    double blot = Fbm2(X * 2, Y * 2, 5, 402u);
    Rgb paper = Mix(Hex(0xd8cfb8), Hex(0xeee6d2), fibre);
    paper = Scale(paper, 0.85 + 0.2 * blot);
    // gx and gy approach 0.5 at whole multiples, so the 0.47 test marks the last 0.03 on either
    // side of a grid line. X * 24 over a width of 4/3 makes 32 columns of 32 pixels, with lines
    // about 2 pixels wide.
    double gx = std::fabs(std::fmod(X * 24, 1.0) - 0.5), gy = std::fabs(std::fmod(Y * 18, 1.0) - 0.5);
    if (gx > 0.47 || gy > 0.47) paper = Mix(paper, Hex(0x7fa0b8), 0.35);
    return paper;
  });
  Type(img, "4", 0.60, 0.93, 1.05, Hex(0xb8201c), 0.88, true);
  const char* lines[] = {"cetiri strane sveta", "cetiri godisnja doba", "cetiri zida sobe",
                         "cetiri minuta do svitanja"};
  for (int i = 0; i < 4; ++i) TypeLeft(img, lines[i], 0.06, 0.16 + i * 0.05, 0.03, Hex(0x1c1a18), 0.85, false, 0.02);
  TypeLeft(img, "IV", 0.06, 0.90, 0.08, Hex(0x1c1a18), 0.8, true, 0.1);
  Finish(img, kAspect, 406u, 0.6, 0.04);
  return img;
}

// 5:00 — rusted plates with rivets and scratches.
Image Rust() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double X, double Y) {
    double r = Fbm2(X * 5, Y * 5, 7, 501u);
    double spots = SmoothStep(0.5, 0.7, Fbm2(X * 12, Y * 12, 4, 502u));
    Rgb metal = Mix(Hex(0x3c3e40), Hex(0x5a5c5e), Fbm2(X * 60, Y * 2, 2, 503u));
    Rgb rust = Mix(Hex(0x5a2a10), Hex(0xb0561c), spots);
    Rgb c = Mix(metal, rust, SmoothStep(0.38, 0.62, r));
    double px = std::fmod(X * 2.0, 1.0), py = std::fmod(Y * 1.5, 1.0);
    // Distance to the nearest plate border, measured in plates; the next line darkens the joint to
    // 0.55 of its colour.
    double edge = std::min(std::min(px, 1 - px), std::min(py, 1 - py));
    c = Scale(c, 0.55 + 0.45 * SmoothStep(0.0, 0.02, edge));
    // Adding an offset before fmod and taking it off afterwards lets rx and ry run slightly
    // negative, so a rivet is whole around its centre instead of being cut at the wrap. The
    // offsets must exceed the rivet's reach, which is 0.015 in rx and 0.02 in ry.
    double rx = std::fmod(X * 2.0 + 0.04, 0.5) - 0.04, ry = std::fmod(Y * 1.5 + 0.05, 1.0 / 3) - 0.05;
    double rd = std::sqrt(rx * rx * 4 + ry * ry * 2.25);
    // Replaces the plate colour, so rivets also cover the joints. The left half gets the stronger
    // factor, which shades the rivet as a dome.
    if (rd < 0.03) c = Scale(Hex(0x6a5040), 0.6 + 8 * (0.03 - rd) * (rx < 0 ? 1.4 : 0.6));
    double light = std::exp(-(std::pow(X - 0.3, 2) + std::pow(Y - 0.2, 2)) * 1.5);
    return Scale(c, 0.5 + 0.9 * light);
  });
  Rng rng(504u);
  for (int s = 0; s < 60; ++s) {
    // Odd scratches are turned a quarter circle, so the set runs roughly across and roughly down,
    // each within 0.3 radians of its axis.
    double x0 = rng.Range(0, 1024), y0 = rng.Range(0, 1024), a = rng.Range(-0.3, 0.3) + (s & 1) * kPi / 2;
    double len = rng.Range(30, 220);
    for (int i = 0; i < int(len); ++i) {
      int x = int(x0 + std::cos(a) * i), y = int(y0 + std::sin(a) * i);
      // A straight line that has left the picture cannot come back, so the rest of the scratch can
      // be dropped.
      if (x < 0 || y < 0 || x >= 1024 || y >= 1024) break;
      Rgb& p = img.At(x, y);
      p = Mix(p, Hex(0xc8c0b0), 0.35);
    }
  }
  TypeLeft(img, "R-5  0429", 0.70, 0.93, 0.04, Hex(0xe0d8c8), 0.55, true, 0.1);
  Finish(img, kAspect, 505u, 0.85, 0.07);
  return img;
}

// 6:00 — night lights out of focus: the city seen through wet glass.
Image Bokeh() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double, double Y) {
    Rgb c = Mix(Hex(0x05030a), Hex(0x140a1c), Y);
    return c;
  });
  Rng rng(601u);
  const uint32_t palette[] = {0xff9a40, 0xffd080, 0x60a0ff, 0xff4080, 0xa0ffe0, 0xffffff};
  for (int i = 0; i < 140; ++i) {
    double cx = rng.Range(-0.1, kAspect + 0.1), cy = rng.Range(0.1, 1.0) * rng.Range(0.5, 1.0) + 0.2;
    double r = rng.Range(0.015, 0.09);
    Rgb col = Hex(palette[rng.Int(0, 5)]);
    double k = rng.Range(0.08, 0.35);
    // The box around the disc is clipped to the picture. Centres may lie outside it, and a disc
    // wholly off one side gives x1 < x0 or y1 < y0, so its loops never run.
    int x0 = std::max(0, int((cx - r) / kAspect * 1024)), x1 = std::min(1023, int((cx + r) / kAspect * 1024) + 1);
    int y0 = std::max(0, int((cy - r) * 1024)), y1 = std::min(1023, int((cy + r) * 1024) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double X = (x + 0.5) / 1024 * kAspect, Y = (y + 0.5) / 1024;
        // Distance as a fraction of the radius, computed in screen proportions so that the disc is
        // round on screen although it is stored as an ellipse.
        double d = std::sqrt((X - cx) * (X - cx) + (Y - cy) * (Y - cy)) / r;
        if (d > 1) continue;
        // Flat disc with a brighter rim: 0.75 in the middle, rising towards 1 before the outer
        // edge fades over the last 0.08. The first SmoothStep gets its edges in falling order and
        // relies on that giving a falling ramp.
        double disc = SmoothStep(1.0, 0.92, d) * (0.75 + 0.25 * SmoothStep(0.6, 0.95, d));
        Rgb& p = img.At(x, y);
        p = Add(p, Scale(col, disc * k));
      }
  }
  // A horizontal streak through the brightest light, as an anamorphic lens makes.
  Paint(img, kAspect, [&img](double X, double Y) {
    // Paint asks for the centre of pixel x, so this maps back to the same pixel, read just before
    // it is overwritten. Reading a neighbour instead would mix finished and unfinished pixels.
    Rgb p = img.At(std::min(1023, int(X / kAspect * 1024)), std::min(1023, int(Y * 1024)));
    double streak = std::exp(-std::pow((Y - 0.62) * 90, 2)) * std::exp(-std::pow((X - 0.8) * 1.5, 2));
    return Add(p, Scale(Hex(0x80b0ff), streak * 0.7));
  });
  Type(img, "S V E T L O", 0.5, 0.30, 0.07, Hex(0xffffff), 0.75, false, 0.3);
  Finish(img, kAspect, 602u, 0.5, 0.05);
  return img;
}

// 7:00 — dawn: the sky warming over the ridge, the credits.
Image Dawn() {
  Image img(1024, 1024);
  Paint(img, kAspect, [](double X, double Y) {
    Rgb sky = Mix(Hex(0x1c2a48), Hex(0xf0a060), std::pow(Y / 0.72, 2.2));
    double sun = std::exp(-(std::pow(X - 0.66, 2) + std::pow(Y - 0.70, 2) * 1.0) * 40.0);
    sky = Add(sky, Scale(Hex(0xfff0c0), sun * 1.2 + std::exp(-std::pow(Y - 0.70, 2) * 60) * 0.25));
    double cl = Fbm2(X * 2.5, Y * 9.0, 6, 701u);
    // A rising and a falling ramp multiplied together: cloud starts at Y = 0.15, is fullest at
    // 0.55 and has gone by 0.75.
    double cloud = SmoothStep(0.5, 0.72, cl) * SmoothStep(0.15, 0.55, Y) * SmoothStep(0.75, 0.55, Y);
    sky = Mix(sky, Mix(Hex(0x503850), Hex(0xffb078), Y), cloud * 0.75);
    double ridge = 0.72 + 0.04 * (Fbm2(X * 3.0, 0.5, 5, 101u) - 0.5) * 2 + 0.03 * std::sin(X * 5.0);
    // Painted last so that the land covers the sun's glow, which is centred at Y = 0.70, close to
    // the ridge line.
    if (Y > ridge) sky = Mix(Hex(0x0c0a10), Hex(0x201820), Fbm2(X * 30, Y * 30, 3, 702u));
    return sky;
  });
  Type(img, "velturna", 0.5, 0.30, 0.08, Hex(0xfff4e0), 0.9, true, 0.12);
  Type(img, "scene  mesh  light  sound  type", 0.5, 0.36, 0.024, Hex(0xfff0dc), 0.75, false, 0.15);
  Type(img, "made with numbers only", 0.5, 0.40, 0.02, Hex(0xfff0dc), 0.6, false, 0.15);
  Finish(img, kAspect, 703u, 0.6, 0.04);
  return img;
}

// 0:00 and 6:40 — the first pages: a film strip of the show's own places.
Image FilmStrip() {
  Image img(512, 2048);
  // Works out to 1.0, so X and Y both run 0..1 here.
  const double aspect = 512.0 / 2048.0 * 4.0;  // drawn 0.5 wide and 3 high on a 4:3 screen
  Paint(img, aspect, [aspect](double X, double Y) {
    Rgb base = Hex(0x16120e);
    double fx = X / aspect;
    if (fx > 0.16 && fx < 0.84) {
      // Eight frames of 256 rows. fy is the position within a frame, and the 0.06 margins leave
      // about 31 dark rows between neighbouring pictures.
      int frame = int(Y * 8);
      double fy = Y * 8 - frame;
      if (fy > 0.06 && fy < 0.94) {
        double u = (fx - 0.16) / 0.68, v = (fy - 0.06) / 0.88;
        // The frame number shifts both the noise position and the seed, so no two frames share a
        // texture.
        double n = Fbm2(u * 3 + frame * 5.3, v * 3, 5, 801u + uint32_t(frame));
        // Stays within 0.40..0.70, which keeps the divisions by horizon and by 1 - horizon below
        // well away from zero.
        double horizon = 0.55 + 0.15 * std::sin(frame * 1.7 + u * 3);
        Rgb sky = Mix(Hex(0xf0e0c0), Hex(0x806040), v / horizon);
        Rgb ground = Mix(Hex(0x302418), Hex(0x100c08), (v - horizon) / (1 - horizon));
        Rgb pic = v < horizon ? sky : ground;
        double orb = std::exp(-(std::pow(u - 0.3 - 0.05 * (frame % 3), 2) + std::pow(v - horizon + 0.15, 2)) * 60);
        pic = Add(Scale(pic, 0.7 + 0.5 * n), Scale(Hex(0xfff0d0), orb));
        return Mix(pic, Hex(0xc08040), 0.25);  // orange-brown film base
      }
    }
    return base;
  });
  // Sprocket holes are left for the mask; mark them light on the strip itself too.
  for (int y = 0; y < 2048; ++y)
    for (int x = 0; x < 512; ++x) {
      // 32 holes along the strip make four to a frame, 64 rows apart and about 28 rows high.
      double fx = x / 512.0, fy = std::fmod(y / 2048.0 * 32, 1.0);
      bool hole = (std::fabs(fx - 0.08) < 0.035 || std::fabs(fx - 0.92) < 0.035) && std::fabs(fy - 0.5) < 0.22;
      if (hole) img.At(x, y) = Hex(0xe0d8c8);
    }
  for (int f = 0; f < 8; ++f)
    DrawText(img, std::to_string(12 + f) + "A", 0.86 * 512, (f * 0.125 + 0.03) * 2048, 18, Hex(0xe09040), 0.8, true,
             1.0);
  Finish(img, aspect, 802u, 0.2, 0.06);
  return img;
}

// 3:20 — a column of words on torn paper, read as it scrolls past.
Image WordColumn() {
  Image img(512, 2048);
  const double aspect = 512.0 / 2048.0 * 4.0;
  Paint(img, aspect, [](double X, double Y) {
    double fibre = Fbm2(X * 30, Y * 60, 3, 901u);
    Rgb paper = Mix(Hex(0xcac2b0), Hex(0xe8e0cc), fibre);
    return Scale(paper, 0.8 + 0.3 * Fbm2(X * 3, Y * 8, 4, 902u));
  });
  const char* words[] = {"tama", "magla", "kamen",  "prsten", "cetiri", "meseca", "oko",  "diska",
                         "zica", "tunel", "zvezde", "brzo",   "svetlo", "i",      "onda", "zora"};
  // The count, the baseline step and the red index 12 ("svetlo") all depend on the order and
  // length of words. The last baseline is 140 + 15 * 118 = 1910, inside the 2048 rows; one more
  // word would land at 2028.
  for (int i = 0; i < 16; ++i) {
    bool big = (i % 3) == 0;
    DrawText(img, words[i], 40, 140 + i * 118, big ? 70 : 44, i == 12 ? Hex(0xb02018) : Hex(0x18161a), 0.9, big, 1.0);
  }
  Finish(img, aspect, 903u, 0.3, 0.05);
  return img;
}

// The title: light on black, added over the opening.
Image Title() {
  Image img(1024, 512);
  const double aspect = 1024.0 / 512.0 * 0.75;  // shown 1.0 x 0.5 of a 4:3 screen
  Paint(img, aspect, [aspect](double X, double Y) {
    double dx = X - aspect * 0.5, dy = Y - 0.5;
    double glow =
        std::exp(-(dx * dx * 6 + dy * dy * 40)) * 0.35 + std::exp(-dy * dy * 900) * 0.25 * std::exp(-dx * dx * 3);
    return Scale(Hex(0x6090ff), glow);
  });
  double px = 0.2 * 512;
  double w = TextWidth("VELTURNA", px, false, 0.3);
  // Offsets are 6, 3 and 0 pixels, each drawn at -1, 0 and +1 along a shallow diagonal. The white
  // pass must come last or the blue halo would tint the letters.
  for (int pass = 0; pass < 3; ++pass) {
    // Soft halo first, then the crisp letters.
    double off = (2 - pass) * 3.0;
    for (int k = -1; k <= 1; ++k)
      DrawText(img, "VELTURNA", 512 - w * 0.5 + k * off, 300 + k * off * 0.5, px, Hex(pass == 2 ? 0xffffff : 0x4070c0),
               pass == 2 ? 1.0 : 0.3, false, 1.0, 0.3);
  }
  // Finish is not called: grain would lift the black, and black has to add nothing when the title
  // is added to the picture beneath.
  return img;
}

struct Job {
  const char* file;
  Image (*make)();
};

}  // namespace

// Writes every picture into dir and returns false if any write failed; the remaining pictures are
// still made.
bool GeneratePictures(const std::string& dir, GenerateStats& stats) {
  const Job jobs[] = {{"black.jpg", Night},      {"beton.jpg", Concrete}, {"voda.jpg", Water}, {"cetiri.jpg", Four},
                      {"rdja.jpg", Rust},        {"svetlo.jpg", Bokeh},   {"kraj.jpg", Dawn},  {"trak1.jpg", FilmStrip},
                      {"trak2.jpg", WordColumn}, {"naslov.jpg", Title}};
  bool ok = true;
  for (const Job& j : jobs) {
    std::vector<uint8_t> bytes = EncodeJpeg(j.make(), 88, false);
    // The write stands to the left of && so that an earlier failure cannot short-circuit it.
    ok = WriteFileBytes(dir + "/" + j.file, bytes) && ok;
    stats.Add(j.file, bytes.size());
  }
  return ok;
}

}  // namespace vt::gen
