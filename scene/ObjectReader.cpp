// LightWave object files (LWOB): the parse into an ObjectFile record, and the surface flags
// alone for key scenes.
//
// The reader does not walk the IFF chunk structure: it finds each tag it needs by a byte search
// from a position fixed by the previous step. Every search and every read is bounded by the end
// of the file, and every stored length is checked against it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"
#include "scene/ColourChannel.h"
#include "scene/ObjectFile.h"
#include "scene/SceneObject.h"

namespace vt {
namespace {

constexpr size_t kNotFound = size_t(-1);
constexpr size_t kMaxMapKind = 79;     // characters of the image-map kind
constexpr size_t kMaxImageName = 255;  // characters of the image file name

class ObjectBytes {
 public:
  explicit ObjectBytes(const std::vector<uint8_t>& bytes) : b_(bytes) {}

  size_t size() const { return b_.size(); }
  // First offset >= start holding the tag, or kNotFound.
  size_t Find(const char* tag, size_t start) const {
    if (b_.size() < 4) return kNotFound;
    for (size_t at = start; at + 4 <= b_.size(); ++at)
      if (std::memcmp(&b_[at], tag, 4) == 0) return at;
    return kNotFound;
  }
  bool Has(size_t at, size_t count) const { return at <= b_.size() && count <= b_.size() - at; }
  uint8_t U8(size_t at) const { return b_[at]; }
  uint16_t U16(size_t at) const { return uint16_t(b_[at] << 8 | b_[at + 1]); }
  int16_t I16(size_t at) const { return int16_t(U16(at)); }
  uint32_t U32(size_t at) const {
    return uint32_t(b_[at]) << 24 | uint32_t(b_[at + 1]) << 16 | uint32_t(b_[at + 2]) << 8 | b_[at + 3];
  }
  float F32(size_t at) const {
    const uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  const char* Text(size_t at) const { return reinterpret_cast<const char*>(&b_[at]); }

 private:
  const std::vector<uint8_t>& b_;
};

struct Failure {
  std::string* reason;
  bool operator()(const std::string& text) const {
    *reason = text;
    return false;
  }
};

// Walks the chunks after the FORM header: true when each one ends inside the file and the last
// one ends with it (an odd length's pad byte may be missing at the very end).
bool EveryChunkWhole(const ObjectBytes& f) {
  size_t at = 12;
  while (at < f.size()) {
    if (!f.Has(at, 8) || !f.Has(at + 8, f.U32(at + 4))) return false;
    at += 8 + size_t(f.U32(at + 4));
    at += at & 1;
  }
  return true;
}

// Checks the IFF header: a FORM of type LWOB. Some exporters write a FORM length a few bytes
// longer than the file: with every chunk whole, such a file is read, and `warning` says so.
bool CheckHeader(const ObjectBytes& f, const Failure& fail, std::string& warning) {
  if (f.size() < 12 || std::memcmp(f.Text(0), "FORM", 4) != 0) return fail("not an IFF FORM file");
  if (std::memcmp(f.Text(8), "LWOB", 4) != 0)
    return fail("FORM type \"" + std::string(f.Text(8), 4) + "\" is not supported (only LWOB objects are)");
  if (f.U32(4) > f.size() - 8) {
    const std::string lengths =
        "FORM length " + std::to_string(f.U32(4)) + " but " + std::to_string(f.size() - 8) + " bytes follow";
    if (!EveryChunkWhole(f)) return fail("file is truncated: " + lengths);
    warning = lengths + "; every chunk is whole, so the object is read";
  }
  return true;
}

// A chunk with a 4-byte length whose data must lie inside the file.
bool ChunkAt(const ObjectBytes& f, const char* tag, size_t start, size_t& at, uint32_t& length, const Failure& fail) {
  at = f.Find(tag, start);
  if (at == kNotFound) return fail(std::string("no ") + tag + " chunk");
  if (!f.Has(at, 8)) return fail(std::string(tag) + " chunk is cut off by the end of the file");
  length = f.U32(at + 4);
  if (!f.Has(at + 8, length))
    return fail(std::string(tag) + " chunk length " + std::to_string(length) + " runs past the end of the file");
  return true;
}

// Text of a sub-chunk with a 2-byte length at +4 and the text from +6, up to its first NUL.
bool SubChunkText(const ObjectBytes& f, const char* tag, size_t at, size_t maxLength, std::string& text,
                  const Failure& fail) {
  if (!f.Has(at, 6)) return fail(std::string(tag) + " is cut off by the end of the file");
  const int16_t n = f.I16(at + 4);
  if (n < 0 || !f.Has(at + 6, size_t(n)))
    return fail(std::string(tag) + " length " + std::to_string(n) + " runs past the end of the file");
  const char* start = f.Text(at + 6);
  text.assign(start, strnlen(start, size_t(n)));
  if (text.size() > maxLength)
    return fail(std::string(tag) + " text is longer than " + std::to_string(maxLength) + " characters");
  return true;
}

bool IsNameEnd(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first surface decides colour and flags for every polygon.
bool ReadSurface(const ObjectBytes& f, ObjectFile& object, size_t& srfsEnd, const Failure& fail) {
  // Surface name: the first name of SRFS, bounded by the chunk.
  size_t srfs;
  uint32_t srfsLength;
  if (!ChunkAt(f, "SRFS", 0, srfs, srfsLength, fail)) return false;
  size_t nameLength = 0;
  while (nameLength < srfsLength && !IsNameEnd(f.Text(srfs + 8)[nameLength])) ++nameLength;
  object.surfaceName.assign(f.Text(srfs + 8), nameLength);
  srfsEnd = srfs + 8 + nameLength;

  const size_t surf = f.Find("SURF", srfsEnd);
  if (surf == kNotFound) return true;
  const size_t colr = f.Find("COLR", surf + 4);
  if (colr == kNotFound) return fail("SURF chunk without COLR");
  if (!f.Has(colr, 9)) return fail("COLR is cut off by the end of the file");
  object.colour = uint32_t(f.U8(colr + 6)) * 65536 + uint32_t(f.U8(colr + 7)) * 256 + f.U8(colr + 8);
  const size_t flag = f.Find("FLAG", colr + 10);
  if (flag == kNotFound) return fail("SURF chunk without FLAG");
  if (!f.Has(flag, 8)) return fail("FLAG is cut off by the end of the file");
  const uint8_t bits = uint8_t(f.U16(flag + 6) & 0xFF);
  object.smoothing = (bits & 4) ? 1 : 0;
  object.outline = (bits & 2) ? 1 : 0;
  const size_t tran = f.Find("TRAN", flag + 8);
  if (tran != kNotFound) {
    if (!f.Has(tran, 8)) return fail("TRAN is cut off by the end of the file");
    object.transparency = f.I16(tran + 6) / kChannelMax;
  }
  return true;
}

// Points, file metres × 100.
bool ReadPoints(const ObjectBytes& f, ObjectFile& object, size_t& pntsEnd, const Failure& fail) {
  size_t pnts;
  uint32_t pntsLength;
  if (!ChunkAt(f, "PNTS", 0, pnts, pntsLength, fail)) return false;
  const size_t count = pntsLength / 12;
  object.points.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = pnts + 8 + i * 12;
    object.points[i] = Vec3{double(f.F32(at)) * 100.0, double(f.F32(at + 4)) * 100.0, double(f.F32(at + 8)) * 100.0};
  }
  pntsEnd = pnts + 8 + count * 12;
  return true;
}

// Polygons: n indices then a surface index. A negative surface index is followed by a count
// of detail polygons, whose records come next and are read like any other. Polygons of four
// and more points become fans of triangles around their first point; one-point polygons (and
// empty ones) are skipped.
bool ReadPolygons(const ObjectBytes& f, size_t searchFrom, ObjectFile& object, const Failure& fail) {
  size_t pols;
  uint32_t polsLength;
  if (!ChunkAt(f, "POLS", searchFrom, pols, polsLength, fail)) return false;
  const int32_t count = int32_t(object.points.size());
  const size_t end = pols + 8 + polsLength;
  size_t at = pols + 8;
  int32_t record = 0;
  std::vector<int32_t> index;
  while (at < end) {
    if (end - at < 2) return fail("POLS record " + std::to_string(record) + " is cut off by the chunk's end");
    const int16_t n = f.I16(at);
    if (n < 0) return fail("POLS record " + std::to_string(record) + " has a negative point count");
    if (end - at < 2 + 2 * size_t(n) + 2)
      return fail("POLS record " + std::to_string(record) + " runs past the chunk's end");
    index.assign(size_t(n), 0);
    for (int16_t k = 0; k < n; ++k) {
      index[size_t(k)] = f.I16(at + 2 + 2 * size_t(k));
      if (index[size_t(k)] < 0 || index[size_t(k)] >= count)
        return fail("POLS record " + std::to_string(record) + ": point index " + std::to_string(index[size_t(k)]) +
                    " beyond the point count " + std::to_string(count));
    }
    const int16_t surface = f.I16(at + 2 + 2 * size_t(n));
    at += 2 + 2 * size_t(n) + 2;
    if (surface < 0) {
      if (end - at < 2) return fail("POLS record " + std::to_string(record) + ": detail count cut off");
      at += 2;
    }
    ++record;
    auto add = [&](int32_t a, int32_t b, int32_t c) {
      Polygon p;
      p.indices[0] = a;
      p.indices[1] = b;
      p.indices[2] = c;
      p.colour = object.colour;
      object.polygons.push_back(p);
    };
    if (n == 2) add(index[0], index[1], -1);
    for (size_t k = 1; k + 1 < size_t(n); ++k) add(index[0], index[k], index[k + 1]);
  }
  return true;
}

// Image map: CTEX, TIMG, TFLG, TSIZ, each searched after the one before; a missing one ends
// the chain.
bool ReadImageMap(const ObjectBytes& f, ObjectFile& object, const Failure& fail) {
  const size_t ctex = f.Find("CTEX", 0);
  if (ctex == kNotFound) return true;
  if (!SubChunkText(f, "CTEX", ctex, kMaxMapKind, object.mapKind, fail)) return false;
  const size_t timg = f.Find("TIMG", ctex + 6);
  if (timg == kNotFound) return true;
  if (!SubChunkText(f, "TIMG", timg, kMaxImageName, object.imageFile, fail)) return false;
  const size_t tflg = f.Find("TFLG", timg + 6);
  if (tflg == kNotFound) return true;
  if (!f.Has(tflg, 8)) return fail("TFLG is cut off by the end of the file");
  object.textureFlags = f.U16(tflg + 6);
  const size_t tsiz = f.Find("TSIZ", tflg + 8);
  if (tsiz == kNotFound) return true;
  if (!f.Has(tsiz, 18)) return fail("TSIZ is cut off by the end of the file");
  object.textureSize = Vec3{f.F32(tsiz + 6) * 101.0, f.F32(tsiz + 10) * 101.0, f.F32(tsiz + 14) * 101.0};
  object.sized = true;
  return true;
}

}  // namespace

bool ParseObjectFile(const std::vector<uint8_t>& bytes, ObjectFile& object, std::string& reason) {
  const Failure fail{&reason};
  const ObjectBytes f(bytes);
  object = ObjectFile{};
  size_t srfsEnd, pntsEnd;
  return CheckHeader(f, fail, object.warning) && ReadSurface(f, object, srfsEnd, fail) &&
         ReadPoints(f, object, pntsEnd, fail) && ReadPolygons(f, pntsEnd, object, fail) &&
         ReadImageMap(f, object, fail);
}

bool SceneObject::ReadSurfaceFlags(const char* path) {
  std::string reason;
  if (ReadSurfaceFlags(path, reason)) return true;
  ReportProblem(path, reason);
  return false;
}

bool SceneObject::ReadSurfaceFlags(const char* path, std::string& reason) {
  const Failure fail{&reason};
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, reason)) return false;
  const ObjectBytes f(bytes);
  std::string warning;
  if (!CheckHeader(f, fail, warning)) return false;
  if (!warning.empty()) ReportProblem(path, warning);
  const size_t srfs = f.Find("SRFS", 0);
  if (srfs == kNotFound) return fail("no SRFS chunk");
  const size_t surf = f.Find("SURF", srfs);
  if (surf == kNotFound) {  // no surface: the flags of a new object
    sourceFile = path;
    return true;
  }
  const size_t flag = f.Find("FLAG", surf + 1);
  if (flag == kNotFound) return fail("SURF chunk without FLAG");
  if (!f.Has(flag, 8)) return fail("FLAG is cut off by the end of the file");
  const uint8_t bits = uint8_t(f.U16(flag + 6) & 0xFF);
  const size_t tran = f.Find("TRAN", flag + 1);
  if (tran != kNotFound && !f.Has(tran, 8)) return fail("TRAN is cut off by the end of the file");
  sourceFile = path;
  smoothing = (bits & 4) ? 1 : 0;
  outline = (bits & 2) ? 1 : 0;
  if (tran != kNotFound) transparency = f.I16(tran + 6) / kChannelMax;
  return true;
}

}  // namespace vt
