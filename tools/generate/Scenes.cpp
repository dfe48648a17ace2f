// The show's three scenes and their objects.
//
// "black" is the slow backdrop of the whole show: a dark, fogged valley of flat-shaded rock
// with smooth forms and two textured monoliths, crossed by three lights whose lens flares
// glow through the fog. "cetiri" (four) circles a rippled disc whose planar texture the
// script keeps turning, with four textured moons and a translucent halo. "svetlo" (light)
// races through a wire tunnel with outlined glass stars and fast lights. Together they use
// all five render lists: flat, smooth, additive, wire and additive outlined.
#include <cmath>
#include <cstdio>

#include "tools/generate/Generate.h"
#include "tools/generate/Meshes.h"

namespace vt::gen {
namespace {

// Builds meshes, writes each as an object file, then describes a scene that refers to those
// objects by path and writes that too. One Writer passes through Black, Cetiri and Svetlo in turn,
// collecting sizes and a single success flag. Motion is a list of keys made by At, with angles in
// degrees; LookAt derives a camera key from two points, and UnwrapHeadings has to follow once a
// camera list is complete. Objects are saved under a bare name but referenced with a "data\\"
// prefix, so renaming one means changing both strings.
double Deg(double r) { return r * 180.0 / kPi; }

// Angles are in degrees and s scales all three axes alike, so uneven shapes have to be built into
// the mesh, as the rock and the halo are.
Key At(int frame, Vec3 p, double h = 0, double pi = 0, double b = 0, double s = 1.0) {
  Key k;
  k.frame = frame;
  k.position = p;
  k.heading = h;
  k.pitch = pi;
  k.bank = b;
  k.scale = {s, s, s};
  return k;
}

// A key at `from` looking at `target` (heading about y, positive pitch looks down).
Key LookAt(int frame, Vec3 from, Vec3 target, double bank = 0) {
  // Heading 0 looks along +z and grows towards +x. The first camera key of Black goes from {0,
  // 2.2, -8} to {0, 1.0, 20}: dx is 0, so heading is 0, and a drop of 1.2 over 28 gives a pitch of
  // about 2.5 degrees.
  double dx = target[0] - from[0], dy = target[1] - from[1], dz = target[2] - from[2];
  return At(frame, from, Deg(std::atan2(dx, dz)), Deg(std::atan2(-dy, std::sqrt(dx * dx + dz * dz))), bank);
}

// Headings computed one by one may jump by 360 degrees; motion keys interpolate numerically.
void UnwrapHeadings(std::vector<Key>& keys) {
  // Each key is compared with its already corrected predecessor, so a shift carries on down the
  // list. Headings 170 and -170 differ by -340, so the second becomes 190 and the camera turns 20
  // degrees instead of nearly a full circle. Only heading is changed; deliberate full turns in
  // bank are left as they are.
  for (size_t i = 1; i < keys.size(); ++i) {
    while (keys[i].heading - keys[i - 1].heading > 180) keys[i].heading -= 360;
    while (keys[i].heading - keys[i - 1].heading < -180) keys[i].heading += 360;
  }
}

// Holds references only, so dir and stats must outlive it. ok starts true and, once false, stays
// false while later files are still attempted.
struct Writer {
  const std::string& dir;
  GenerateStats& stats;
  bool ok = true;
  void Object(const std::string& file, const Mesh& mesh, const Surface& s) {
    std::vector<uint8_t> bytes = WriteLwob(mesh, s);
    // An empty result counts as failure: nothing is written or added to the statistics.
    if (bytes.empty()) {
      ok = false;
      return;
    }
    ok = WriteFileBytes(dir + "/" + file, bytes) && ok;
    stats.Add(file, bytes.size());
  }
  void Scene(const std::string& file, const SceneDesc& sc) {
    std::string text = WriteLwsc(sc);
    ok = WriteFileText(dir + "/" + file, text) && ok;
    stats.Add(file, text.size());
  }
};

// Colours are narrowed to 8 bits without a check, so callers must keep them within 0..255; 256
// would become 0.
Surface Surf(const std::string& name, int r, int g, int b, uint16_t flags, int tran = -1) {
  Surface s;
  s.name = name;
  s.r = uint8_t(r);
  s.g = uint8_t(g);
  s.b = uint8_t(b);
  s.flags = flags;
  s.transparency = tran;
  return s;
}

// ---- black -------------------------------------------------------------------------------

void Black(Writer& w) {
  // Valley floor: a long flat-shaded height field the camera glides over.
  Mesh floor = HeightField(44, 90, 22, 44, [](double x, double z) {
    // The floor rises with the square of the distance from the middle line. The cap of 9 takes
    // hold at about |x| = 13.4, so the sides level off instead of climbing on.
    double valley = 0.05 * x * x;
    double n = Fbm2(x * 0.12, z * 0.12, 4, 11u) - 0.5;
    return -3.0 + std::min(valley, 9.0) + 3.5 * n;
  });
  w.Object("tlo.lwo", floor, Surf("tlo", 70, 78, 96, 0));

  Mesh rock = Icosphere(1.0, 1);
  // Noise is sampled from the position on the sphere, so the surface has no seam. Faces are
  // oriented only after the vertices have moved, with the origin as the inside point.
  Displace(rock, [](const Vec3& p) {
    double k = 0.75 + 0.5 * Fbm3(p[0] * 1.7, p[1] * 1.7, p[2] * 1.7, 3, 23u);
    return Vec3{p[0] * k * 1.3, p[1] * k * 0.9, p[2] * k};
  });
  OrientOutward(rock, [](const Vec3&) { return Vec3{0, 0, 0}; });
  w.Object("kamen.lwo", rock, Surf("kamen", 120, 112, 104, kSharpTerminator));

  Surface slab = Surf("monolit", 255, 255, 255, 0);
  slab.mapKind = "Cubic Image Map";
  slab.image = "data\\stone.jpg";
  slab.textureFlags = 2 | 32;  // Y axis, pixel blending
  slab.textureSize = {1.2, 1.2, 1.2};
  Mesh mono = Box({1.2, 5.0, 0.5}, 2);
  w.Object("monolit.lwo", mono, slab);

  Mesh orb = UvSphere(2.2, 28, 16);
  w.Object("kugla.lwo", orb, Surf("kugla", 150, 170, 220, kSmoothing));

  Mesh ring = Torus(3.2, 0.35, 32, 8);
  w.Object("prsten.lwo", ring, Surf("prsten", 200, 150, 110, kSmoothing));

  SceneDesc sc;
  sc.lastFrame = 900;
  auto obj = [&](const char* path, std::vector<Key> keys) { sc.objects.push_back({path, std::move(keys)}); };
  obj("data\\tlo.lwo", {At(0, {0, 0, 25})});
  Rng rng(0xB1ACCu);
  for (int i = 0; i < 6; ++i) {
    // Rocks alternate sides, 3.5 to 7 units off the middle line, and advance 9 units each with 2
    // of jitter. The draws come from one stream in the order x, z, s, h0, so an added draw changes
    // every rock after it.
    double x = (i & 1 ? 1 : -1) * rng.Range(3.5, 7.0), z = 4.0 + i * 9.0 + rng.Range(-2, 2);
    double s = rng.Range(0.8, 1.6), h0 = rng.Range(0, 360);
    obj("data\\kamen.lwo", {At(0, {x, -1.2, z}, h0, 0, 0, s), At(900, {x, -1.2, z}, h0 + 40, 10, 0, s)});
  }
  obj("data\\monolit.lwo", {At(0, {-2.6, 0.8, 20}, 20, 0, 4), At(900, {-2.6, 0.8, 20}, 32, 0, 4)});
  obj("data\\monolit.lwo", {At(0, {3.0, 0.6, 44}, -15, 0, -3), At(900, {3.0, 0.6, 44}, -5, 0, -3)});
  obj("data\\kugla.lwo", {At(0, {1.5, 3.2, 32}, 0, 0, 0), At(300, {1.0, 3.8, 32}, 60, 10, 0),
                          At(600, {1.8, 3.4, 32}, 120, 0, 10), At(900, {1.5, 3.2, 32}, 180, -10, 0)});
  obj("data\\prsten.lwo", {At(0, {1.5, 3.2, 32}, 0, 70, 0), At(300, {1.5, 3.2, 32}, 90, 40, 30),
                           At(600, {1.5, 3.2, 32}, 180, 80, 60), At(900, {1.5, 3.2, 32}, 270, 50, 90)});
  obj("data\\prsten.lwo", {At(0, {-1.0, 4.0, 58}, 30, 20, 0, 1.6), At(450, {-1.0, 4.5, 58}, 120, 60, 20, 1.6),
                           At(900, {-1.0, 4.0, 58}, 210, 20, 40, 1.6)});
  sc.ambientR = 120;
  sc.ambientG = 140;
  sc.ambientB = 200;
  sc.ambientIntensity = 0.08;

  SceneLight moon{"Moon", {At(0, {-20, 25, 60})}, 150, 170, 255, 0.8, 0, 0};
  SceneLight ember{"Ember", {}, 255, 150, 70, 1.6, 45, 0.45};
  for (int i = 0; i <= 9; ++i) {
    double f = i / 9.0;
    ember.keys.push_back(At(i * 100, {2.5 * std::sin(f * 9.0), 0.6 + 1.2 * std::sin(f * 5.0), 6 + f * 50}));
  }
  SceneLight ice{"Ice", {}, 130, 180, 255, 1.4, 40, 0.35};
  for (int i = 0; i <= 9; ++i) {
    double f = i / 9.0;
    ice.keys.push_back(At(i * 100, {-3.0 * std::cos(f * 7.0), 3.5 + std::sin(f * 11.0), 18 + f * 42}));
  }
  SceneLight pale{"Pale", {}, 255, 235, 200, 1.2, 40, 0.6};
  for (int i = 0; i <= 6; ++i) {
    double f = i / 6.0;
    pale.keys.push_back(At(i * 150, {4.0 * std::sin(f * 4.0 + 1), 6.0 - f * 2, 40 + 12 * std::cos(f * 3.0)}));
  }
  // The lights are copied here, so all their keys must have been added by now.
  sc.lights = {moon, ember, ice, pale};

  // A slow glide up the valley, turning towards the lights and the orb.
  const Vec3 path[] = {{0, 2.2, -8},   {0.8, 2.0, -1},  {-1.0, 1.6, 6},  {0.5, 1.9, 13}, {1.6, 2.4, 19},
                       {0.0, 2.0, 24}, {-1.5, 2.6, 30}, {-0.5, 3.2, 36}, {1.0, 2.8, 42}, {0.0, 2.5, 48}};
  const Vec3 look[] = {{0, 1.0, 20}, {0.5, 1.5, 25}, {-1, 1.5, 28}, {1.5, 2.5, 32}, {1.5, 3.0, 32},
                       {0, 2.5, 40}, {1.5, 3.2, 32}, {0, 3.5, 58},  {-1, 4, 58},    {0, 3, 70}};
  // path and look are read in parallel, ten entries 100 frames apart, which ends exactly on
  // lastFrame. Key 6 stands at {-1.5, 2.6, 30} and looks at the orb near {1.5, 3.2, 32}, giving a
  // heading of about 56 degrees.
  for (int i = 0; i < 10; ++i) sc.cameraKeys.push_back(LookAt(i * 100, path[i], look[i], i % 3 == 1 ? 4 : -2));
  UnwrapHeadings(sc.cameraKeys);
  sc.zoomFactor = 3.2;
  sc.fogMin = 0.0;
  sc.fogMax = 30.0;
  sc.fogR = 6;
  sc.fogG = 8;
  sc.fogB = 16;
  w.Scene("black.lws", sc);
}

// ---- cetiri ------------------------------------------------------------------------------

void Cetiri(Writer& w) {
  Surface disc = Surf("vfg", 255, 255, 255, kSmoothing);
  disc.mapKind = "Planar Image Map";
  disc.image = "data\\vfg.jpg";
  disc.textureFlags = 4 | 32;  // Z axis, pixel blending
  disc.textureSize = {3.0, 3.0, 3.0};
  w.Object("vfg.lwo", RippleDisc(3.0, 14, 48, 0.25, 3.0), disc);

  Surface moon = Surf("mesec", 255, 255, 255, kSmoothing);
  moon.mapKind = "Spherical Image Map";
  moon.image = "data\\planet.jpg";
  moon.textureFlags = 2 | 64;  // Y axis, antialiasing
  moon.textureSize = {1, 1, 1};
  w.Object("mesec.lwo", UvSphere(0.55, 16, 10), moon);

  Mesh halo = Icosphere(1.0, 2);
  // Positive scale factors cannot turn a face inside out, so no reorienting is needed as it was
  // for the rock.
  Displace(halo, [](const Vec3& p) { return Vec3{p[0] * 4.2, p[1] * 4.2, p[2] * 1.2}; });
  w.Object("oreol.lwo", halo, Surf("oreol", 90, 60, 140, 0, 150));

  SceneDesc sc;
  sc.lastFrame = 900;
  // The last key says 360 and not 0, because keys interpolate as plain numbers and 0 would turn
  // the disc back again.
  sc.objects.push_back(
      {"data\\vfg.lwo", {At(0, {0, 0, 0}, 0, 0, 0), At(450, {0, 0, 0}, 0, 0, 180), At(900, {0, 0, 0}, 0, 0, 360)}});
  for (int m = 0; m < 4; ++m) {
    std::vector<Key> keys;
    for (int i = 0; i <= 12; ++i) {
      // m / 4 sets the moons a quarter circle apart. Key 12 lands one full turn after key 0, at
      // the same position, and its heading of 720 is two whole turns, so the motion loops without
      // a jump. The 3.6 orbit less the 0.55 sphere leaves 3.05, just outside the 3.0 given to the
      // disc.
      double a = 2 * kPi * (i / 12.0 + m / 4.0);
      keys.push_back(At(i * 75, {3.6 * std::cos(a), 3.6 * std::sin(a), -0.8 + 0.6 * std::sin(a * 2)}, i * 60.0, 0, 0));
    }
    sc.objects.push_back({"data\\mesec.lwo", keys});
  }
  sc.objects.push_back({"data\\oreol.lwo", {At(0, {0, 0, 0.5}, 0, 0, 0), At(900, {0, 0, 0.5}, 0, 0, -90)}});
  sc.ambientIntensity = 0.08;
  SceneLight a{"Warm", {}, 255, 200, 140, 0.75, 0, 0};
  SceneLight b{"Cold", {}, 120, 160, 255, 0.6, 0, 0};
  for (int i = 0; i <= 6; ++i) {
    double t = 2 * kPi * i / 6.0;
    a.keys.push_back(At(i * 150, {6 * std::cos(t), 4 * std::sin(t), -6}));
    b.keys.push_back(At(i * 150, {-6 * std::cos(t), 3, -4 + 2 * std::sin(t)}));
  }
  sc.lights = {a, b};
  for (int i = 0; i <= 9; ++i) {
    // All camera terms are periodic in t, so the tenth key repeats the first.
    double t = 2 * kPi * i / 9.0;
    sc.cameraKeys.push_back(LookAt(i * 100, {2.5 * std::sin(t), 1.5 * std::cos(t * 2), -9.0 + 1.5 * std::sin(t)},
                                   {0, 0, 0}, 8 * std::sin(t)));
  }
  UnwrapHeadings(sc.cameraKeys);
  w.Scene("cetiri.lws", sc);
}

// ---- svetlo ------------------------------------------------------------------------------

void Svetlo(Writer& w) {
  w.Object("tunel.lwo", WireTube(3.0, 60.0, 16, 31), Surf("tunel", 150, 200, 255, kOutline));
  Mesh geo = Icosphere(1.5, 1);
  w.Object("mreza.lwo", geo, Surf("mreza", 255, 170, 110, kOutline));
  w.Object("zvezda.lwo", Star(0.35, 0.9), Surf("zvezda", 150, 220, 255, kOutline, 160));
  w.Object("kristal.lwo", Icosphere(0.6, 1), Surf("kristal", 255, 180, 90, kOutline | kSmoothing, 128));

  SceneDesc sc;
  sc.lastFrame = 2100;
  sc.objects.push_back({"data\\tunel.lwo", {At(0, {0, 0, 0}, 0, 0, 0), At(2100, {0, 0, 0}, 0, 0, 90)}});
  Rng rng(0x5E7u);
  for (int i = 0; i < 3; ++i) {
    double z = 12 + i * 18;
    sc.objects.push_back({"data\\mreza.lwo", {At(0, {0, 0, z}, 0, 0, 0), At(2100, {0, 0, z}, 720, 360, 0)}});
  }
  for (int i = 0; i < 10; ++i) {
    std::vector<Key> keys;
    double a0 = rng.Range(0, 2 * kPi), r = rng.Range(0.8, 2.2), z0 = rng.Range(0, 60);
    double spin = rng.Range(-1.0, 1.0) > 0 ? 1 : -1;
    for (int k = 0; k <= 6; ++k) {
      // Two turns around the axis in six steps, 120 degrees per key, in the direction of spin. The
      // sine in z and the whole turns in heading and pitch bring each star back to its starting
      // pose at frame 2100.
      double f = k / 6.0, a = a0 + spin * f * 4 * kPi;
      keys.push_back(At(k * 350, {r * std::cos(a), r * std::sin(a), z0 + 25 * std::sin(f * 2 * kPi)}, f * 1440 * spin,
                        f * 720, 0, 1.0));
    }
    // Indices 0, 3, 6 and 9 become crystals, the other six stars.
    sc.objects.push_back({i % 3 == 0 ? "data\\kristal.lwo" : "data\\zvezda.lwo", keys});
  }
  // Additive drawing weighs a colour by itself, so the glowing parts need strong light.
  sc.ambientR = 200;
  sc.ambientG = 220;
  sc.ambientB = 255;
  sc.ambientIntensity = 0.75;
  const int colours[3][3] = {{255, 255, 255}, {120, 200, 255}, {255, 140, 60}};
  for (int l = 0; l < 3; ++l) {
    // Each light swings up and down the tunnel, rushing past the camera a few times a loop.
    SceneLight light{"Streak" + std::to_string(l + 1), {}, colours[l][0], colours[l][1], colours[l][2], 1.4, 40, 0.22};
    for (int k = 0; k <= 42; ++k) {
      // Light l circles 3 + l times and swings along z 2 + l times, always whole numbers, so the
      // last key meets the first. The fastest makes five circles over 42 steps, about eight keys
      // per circle; far fewer would cut its path into corners.
      double f = k / 42.0, a = 2 * kPi * (f * (3 + l) + l / 3.0);
      // Ranges over -2..58, a little beyond the camera's own run from -2 to 52.
      double z = 28 + 30 * std::cos(2 * kPi * f * (2 + l) + l * 2.1);
      light.keys.push_back(At(k * 50, {1.8 * std::cos(a), 1.8 * std::sin(a), z}));
    }
    sc.lights.push_back(light);
  }
  for (int k = 0; k <= 7; ++k) {
    double f = k / 7.0;
    Vec3 p{0.9 * std::sin(f * 2 * kPi * 2), 0.7 * std::cos(f * 2 * kPi * 3), -2 + f * 54};
    // The target stays 12 units ahead of the camera and sways one radian out of step with it, so
    // the view wanders gently. The bank in the key below makes one full roll over the flight.
    Vec3 t{0.5 * std::sin(f * 2 * kPi * 2 + 1), 0.4 * std::cos(f * 2 * kPi * 3 + 1), p[2] + 12};
    sc.cameraKeys.push_back(LookAt(k * 300, p, t, f * 360));
  }
  UnwrapHeadings(sc.cameraKeys);
  sc.zoomFactor = 2.6;
  sc.fogMax = 26.0;
  w.Scene("svetlo.lws", sc);
}

}  // namespace

// Returns false if any object or scene failed; a failure in one scene does not stop the next.
bool GenerateScenes(const std::string& dir, GenerateStats& stats) {
  Writer w{dir, stats};
  Black(w);
  Cetiri(w);
  Svetlo(w);
  return w.ok;
}

}  // namespace vt::gen
