// LWOB object and LWSC 1 scene writers.
#include "tools/generate/Lightwave.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vt::gen {
namespace {

// Serialises a mesh with one surface to big-endian LWOB chunks, and a scene description to LWSC
// text. Bytes is the growing output buffer; WriteLwob uses one for the file and a second for the
// surface's sub-chunks, whose total size must be known before the SURF header is written. The
// finished object is then searched for its tags and dropped if a check fails. On the text side,
// WriteLwsc appends lines through Line, with Motion and Num formatting the keyframes. Both writers
// return their result in memory and leave saving to the caller.
class Bytes {
 public:
  void U8(uint8_t v) { data.push_back(v); }
  // High byte first, as IFF files require: 0x1234 is stored as 12 34. U32 and F32 build on this
  // order.
  void U16(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v >> 16));
    U16(uint16_t(v));
  }
  void F32(double d) {
    float f = float(d);
    uint32_t u;
    // Copies the bit pattern of the single-precision value; a cast to uint32_t would convert the
    // number instead.
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Tag(const char* t) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(t[i]));
  }
  // A NUL-terminated string padded to an even length, as IFF text fields are.
  void Text(const std::string& s) {
    for (char c : s) U8(uint8_t(c));
    U8(0);
    if ((s.size() + 1) & 1) U8(0);
  }
  // Must agree with Text, because sizes are written ahead of the strings. It counts the NUL and
  // rounds up to even: 4 characters take 6 bytes, and so do 5.
  static size_t TextSize(const std::string& s) { return (s.size() + 2) & ~size_t(1); }
  void PatchU32(size_t at, uint32_t v) {
    data[at] = uint8_t(v >> 24);
    data[at + 1] = uint8_t(v >> 16);
    data[at + 2] = uint8_t(v >> 8);
    data[at + 3] = uint8_t(v);
  }
  std::vector<uint8_t> data;
};

// Compares at every byte offset and knows nothing of chunk borders, so it also matches letters
// inside names or numbers. The test i + 4 <= size keeps buffers under four bytes from wrapping the
// unsigned limit.
size_t FindTag(const std::vector<uint8_t>& d, const char* tag, size_t from) {
  for (size_t i = from; i + 4 <= d.size(); ++i)
    if (std::memcmp(&d[i], tag, 4) == 0) return i;
  return std::string::npos;
}

// Sub-chunks carry a 16-bit length, unlike the 32-bit one of the chunks around them; here it is
// the 2 bytes of v.
void SubChunk(Bytes& b, const char* tag, uint16_t v) {
  b.Tag(tag);
  b.U16(2);
  b.U16(v);
}

}  // namespace

std::vector<uint8_t> WriteLwob(const Mesh& mesh, const Surface& s) {
  Bytes b;
  b.Tag("FORM");
  // Placeholder at offset 4, patched once the whole file has been built.
  b.U32(0);
  b.Tag("LWOB");

  b.Tag("SRFS");
  b.U32(uint32_t(Bytes::TextSize(s.name)));
  b.Text(s.name);

  b.Tag("PNTS");
  b.U32(uint32_t(mesh.points.size() * 12));
  for (const Vec3& p : mesh.points) {
    b.F32(p[0]);
    b.F32(p[1]);
    b.F32(p[2]);
  }

  size_t polsBytes = 0;
  // A count word, the point indices and a surface word: 10 bytes for a triangle, 8 for an edge.
  // This must match the loop below, or the chunk length is wrong.
  for (const auto& p : mesh.polys) polsBytes += (p[2] < 0 ? 2 : 3) * 2 + 4;
  b.Tag("POLS");
  b.U32(uint32_t(polsBytes));
  for (const auto& p : mesh.polys) {
    int n = p[2] < 0 ? 2 : 3;
    b.U16(uint16_t(n));
    // Indices are stored in 16 bits, so points beyond 65535 cannot be addressed.
    for (int i = 0; i < n; ++i) b.U16(uint16_t(p[i]));
    b.U16(1);  // surface 1: the only one
  }

  // SURF: the sub-chunks in LightWave's own order; the reader looks only at some of them.
  Bytes sub;
  sub.Tag("COLR");
  sub.U16(4);
  sub.U8(s.r);
  sub.U8(s.g);
  sub.U8(s.b);
  sub.U8(0);
  SubChunk(sub, "FLAG", s.flags);
  SubChunk(sub, "LUMI", (s.flags & kLuminous) ? 256 : 0);
  SubChunk(sub, "DIFF", 230);
  SubChunk(sub, "SPEC", 64);
  SubChunk(sub, "GLOS", 64);
  if (s.transparency >= 0) SubChunk(sub, "TRAN", uint16_t(s.transparency));
  // The texture sub-chunks describe the map that CTEX opens, so they are written together or not
  // at all.
  if (!s.mapKind.empty()) {
    sub.Tag("CTEX");
    sub.U16(uint16_t(Bytes::TextSize(s.mapKind)));
    sub.Text(s.mapKind);
    sub.Tag("TIMG");
    sub.U16(uint16_t(Bytes::TextSize(s.image)));
    sub.Text(s.image);
    SubChunk(sub, "TFLG", s.textureFlags);
    sub.Tag("TSIZ");
    sub.U16(12);
    for (double v : s.textureSize) sub.F32(v);
    sub.Tag("TCTR");
    sub.U16(12);
    for (double v : s.textureCentre) sub.F32(v);
  }
  b.Tag("SURF");
  b.U32(uint32_t(Bytes::TextSize(s.name) + sub.data.size()));
  b.Text(s.name);
  b.data.insert(b.data.end(), sub.data.begin(), sub.data.end());
  // The FORM size leaves out its own tag and length field: a file of 100 bytes stores 92.
  b.PatchU32(4, uint32_t(b.data.size() - 8));

  // The player finds tags by searching the bytes; make sure each search lands on the chunk
  // written for it and not on coordinates that happen to spell the tag.
  const auto& d = b.data;
  size_t surf = FindTag(d, "SURF", 12);
  struct Expect {
    const char* tag;
    size_t from;
    bool present;
  };
  const Expect checks[] = {{"SRFS", 0, true},
                           {"PNTS", 0, true},
                           {"POLS", 0, true},
                           {"SURF", 12, true},
                           {"CTEX", 0, !s.mapKind.empty()},
                           {"TRAN", 0, s.transparency >= 0}};
  for (const Expect& e : checks) {
    size_t at = FindTag(d, e.tag, e.from);
    bool inSurf = at != std::string::npos && at >= surf;
    // An optional tag that was not written must not occur anywhere, since a search would take the
    // stray letters for a real sub-chunk.
    bool ok = e.present ? (at != std::string::npos) : (at == std::string::npos);
    // A CTEX or TRAN found ahead of the first SURF match is refused, as it would come from earlier
    // data such as coordinates.
    if (ok && e.present && std::strcmp(e.tag, "CTEX") == 0) ok = inSurf;
    if (ok && e.present && std::strcmp(e.tag, "TRAN") == 0) ok = inSurf;
    if (ok && e.present && std::strcmp(e.tag, "SURF") == 0) ok = at == surf;
    if (!ok) {
      std::fprintf(stderr, "generate: object for surface %s: tag %s would be misread\n", s.name.c_str(), e.tag);
      return {};
    }
  }
  return b.data;
}

namespace {

// Lets the compiler check the arguments against the format; GCC accepts the attribute on a
// declaration but not on a definition, hence the separate line.
void Line(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* fmt, ...) {
  // Holds 511 characters and the NUL; vsnprintf cuts a longer line.
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out += buf;
  out += "\r\n";
}

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  // A negative zero prints as "-0" and is written as plain 0.
  if (std::strcmp(buf, "-0") == 0) return "0";
  return buf;
}

// Writes one motion block: the channel count 9, the number of keys, then two lines per key. The
// nine channels are position, heading, pitch, bank and scale, in that order.
void Motion(std::string& out, const char* keyword, const std::vector<Key>& keys) {
  Line(out, "%s (unnamed)", keyword);
  Line(out, "  9");
  Line(out, "  %zu", keys.size());
  for (const Key& k : keys) {
    Line(out, "  %s %s %s %s %s %s %s %s %s", Num(k.position[0]).c_str(), Num(k.position[1]).c_str(),
         Num(k.position[2]).c_str(), Num(k.heading).c_str(), Num(k.pitch).c_str(), Num(k.bank).c_str(),
         Num(k.scale[0]).c_str(), Num(k.scale[1]).c_str(), Num(k.scale[2]).c_str());
    Line(out, "  %d 0 0 0 0", k.frame);
  }
  Line(out, "EndBehavior 1");
}

}  // namespace

std::string WriteLwsc(const SceneDesc& sc) {
  std::string o;
  Line(o, "LWSC");
  Line(o, "1");
  // A blank line goes through "%s" because an empty format string draws a warning from the format
  // check.
  Line(o, "%s", "");
  Line(o, "FirstFrame 0");
  Line(o, "LastFrame %d", sc.lastFrame);
  Line(o, "FrameStep 1");
  Line(o, "PreviewFirstFrame 0");
  Line(o, "PreviewLastFrame %d", sc.lastFrame);
  Line(o, "PreviewFrameStep 1");
  Line(o, "FramesPerSecond 30.000000");
  Line(o, "%s", "");
  for (const SceneObjectEntry& obj : sc.objects) {
    Line(o, "LoadObject %s", obj.path.c_str());
    Line(o, "ShowObject 8 7");
    Motion(o, "ObjectMotion", obj.keys);
    Line(o, "ShadowOptions 7");
    Line(o, "%s", "");
  }
  Line(o, "AmbientColor %d %d %d", sc.ambientR, sc.ambientG, sc.ambientB);
  Line(o, "AmbIntensity %.6f", sc.ambientIntensity);
  Line(o, "%s", "");
  for (const SceneLight& l : sc.lights) {
    Line(o, "AddLight");
    Line(o, "LightName %s", l.name.c_str());
    Line(o, "ShowLight 0 7");
    Motion(o, "LightMotion", l.keys);
    Line(o, "LightColor %d %d %d", l.r, l.g, l.b);
    Line(o, "LgtIntensity %.6f", l.intensity);
    Line(o, "LightType 1");
    // Falloff and flare lines appear only for values above zero; at zero the keywords are left out
    // altogether.
    if (l.range > 0.0) {
      Line(o, "LightFalloff 1");
      Line(o, "LightRange %.6f", l.range);
    }
    if (l.flareIntensity > 0.0) {
      Line(o, "LensFlare 1");
      Line(o, "FlareIntensity %.6f", l.flareIntensity);
      Line(o, "FlareDissolve 0.000000");
      Line(o, "LensFlareFade 4");
      Line(o, "LensFlareOptions 1");
    }
    Line(o, "ShadowType 0");
    Line(o, "%s", "");
  }
  Line(o, "ShowCamera 1 7");
  Motion(o, "CameraMotion", sc.cameraKeys);
  Line(o, "ZoomFactor %.6f", sc.zoomFactor);
  Line(o, "RenderMode 2");
  Line(o, "RayTraceEffects 0");
  Line(o, "Resolution 1");
  Line(o, "PixelAspectRatio 0");
  Line(o, "SegmentMemory 2200000");
  Line(o, "Antialiasing 0");
  Line(o, "AdaptiveSampling 1");
  Line(o, "AdaptiveThreshold 16");
  Line(o, "FilmSize 2");
  Line(o, "FieldRendering 0");
  Line(o, "MotionBlur 0");
  Line(o, "DepthOfField 0");
  Line(o, "%s", "");
  Line(o, "SolidBackdrop 1");
  // The backdrop takes the fog colour, so objects that fade out with distance merge into the
  // background. It is written with fog switched off too.
  Line(o, "BackdropColor %d %d %d", sc.fogR, sc.fogG, sc.fogB);
  Line(o, "ZenithColor 0 40 80");
  Line(o, "SkyColor 120 180 240");
  Line(o, "GroundColor 50 40 30");
  Line(o, "NadirColor 100 80 60");
  if (sc.fogMax > 0.0) {
    Line(o, "FogType 1");
    Line(o, "FogMinDist %.6f", sc.fogMin);
    Line(o, "FogMaxDist %.6f", sc.fogMax);
    Line(o, "FogMinAmount 0.000000");
    Line(o, "FogMaxAmount 1.000000");
    Line(o, "FogColor %d %d %d", sc.fogR, sc.fogG, sc.fogB);
    Line(o, "BackdropFog 1");
  } else {
    Line(o, "FogType 0");
  }
  Line(o, "DitherIntensity 1");
  Line(o, "AnimatedDither 0");
  Line(o, "%s", "");
  Line(o, "ViewMode 5");
  Line(o, "ViewAimpoint 0.000000 0.000000 0.000000");
  Line(o, "ViewDirection 0.000000 -0.174533 0.000000");
  Line(o, "ViewZoomFactor 4.000000");
  Line(o, "LayoutGrid 0");
  Line(o, "GridSize 1.000000");
  Line(o, "ShowMotionPath 1");
  Line(o, "ShowSafeAreas 0");
  Line(o, "ShowBGImage 0");
  Line(o, "ShowFogRadius 0");
  Line(o, "ShowRedraw 0");
  return o;
}

}  // namespace vt::gen
