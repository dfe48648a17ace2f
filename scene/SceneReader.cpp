// LightWave scene files of the first version: objects, ambient light, lights with falloff and
// lens flares, camera, zoom and fog; and the key-scene variant that reads only motion paths and
// surface flags. The file is read as a stream of white-space-separated words; fixed keywords are
// searched for in the order the format writes them, and every search stops at the file's end.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"
#include "scene/ColourChannel.h"
#include "scene/NamedList.h"
#include "scene/Scene.h"

namespace vt {
namespace {

// Turns a scene file into the Scene's lists, camera, ambient light and fog in one forward pass
// over the bytes. A SceneWordReader carries the read position and the reason for a failure. Each
// section starts where the one before stopped, and some count on their opening keyword having been
// consumed already, so the order of calls in ReadScene has to follow the file. A false return goes
// straight up, and what was added to the scene by then stays there. Key scenes take the same path
// but skip meshes, colours, ranges and fog.
constexpr size_t kMaxWord = 79;  // words and paths fit an 80-byte buffer
const char* const kLensFile = "data\\lens.jpg";

}  // namespace

// A cursor that only moves forward; looking ahead takes a second instance. It refers to the
// caller's bytes and reason, so both have to outlive it.
class SceneWordReader {
 public:
  SceneWordReader(const std::vector<uint8_t>& bytes, std::string& reason) : b_(bytes), reason_(reason) {}

  bool Fail(const std::string& text) {
    reason_ = text;
    return false;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ >= b_.size();
  }
  // The next word; `what` says what was expected, for the message when the file ends.
  bool Word(std::string& word, const char* what) {
    SkipSpace();
    if (at_ >= b_.size()) return Fail(std::string("the file ends before ") + what);
    const size_t start = at_;
    while (at_ < b_.size() && !IsSpace(b_[at_])) ++at_;
    word.assign(reinterpret_cast<const char*>(&b_[start]), at_ - start);
    if (word.size() > kMaxWord)
      return Fail("word \"" + word.substr(0, 20) + "...\" is longer than " + std::to_string(kMaxWord) + " characters");
    return true;
  }
  // Reads words until one equals `keyword`.
  bool SkipTo(const char* keyword) {
    std::string word;
    do {
      SkipSpace();
      // The end is tested here, ahead of Word, so that the message names the missing keyword. The
      // match is case-sensitive and on the whole word, and an overlong word fails the search even
      // when it is only being passed over.
      if (at_ >= b_.size()) return Fail(std::string("no \"") + keyword + "\" found");
      if (!Word(word, keyword)) return false;
    } while (word != keyword);
    return true;
  }
  // Reads words until one of `keywords` (null-terminated list); `found` gets it.
  bool SkipToAny(const char* const* keywords, std::string& found, const std::string& context) {
    for (;;) {
      SkipSpace();
      if (at_ >= b_.size()) {
        std::string names;
        for (const char* const* k = keywords; *k; ++k) names += std::string(names.empty() ? "\"" : ", \"") + *k + "\"";
        return Fail("none of " + names + " found " + context);
      }
      if (!Word(found, "a keyword")) return false;
      for (const char* const* k = keywords; *k; ++k)
        if (found == *k) return true;
    }
  }
  bool SkipWords(int count, const char* what) {
    std::string word;
    for (int i = 0; i < count; ++i)
      if (!Word(word, what)) return false;
    return true;
  }
  bool Number(double& value, const std::string& what) {
    std::string word;
    if (!Word(word, what.c_str())) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // The whole word must convert, so "12x" fails, and isfinite turns down "nan" and overflow.
    // value is written even when the call fails.
    if (word.empty() || *end != '\0' || !std::isfinite(value))
      return Fail("expected a number for " + what + ", found \"" + word + "\"");
    return true;
  }
  bool Integer(int32_t& value, const std::string& what) {
    std::string word;
    if (!Word(word, what.c_str())) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
      return Fail("expected a whole number for " + what + ", found \"" + word + "\"");
    value = int32_t(v);
    return true;
  }
  // After "LoadObject": one separator character, then the rest of the line.
  bool RestOfLine(std::string& line) {
    if (at_ >= b_.size()) return Fail("the file ends after \"LoadObject\"");
    // Word leaves the cursor on the separator, so exactly one character is dropped and the path
    // may contain spaces. Stopping at a carriage return as well keeps it out of the path when
    // lines end in CR LF.
    ++at_;
    const size_t start = at_;
    while (at_ < b_.size() && b_[at_] != '\n' && b_[at_] != '\r') ++at_;
    line.assign(reinterpret_cast<const char*>(&b_[start]), at_ - start);
    if (line.size() > kMaxWord)
      return Fail("object path \"" + line.substr(0, 20) + "...\" is longer than " + std::to_string(kMaxWord) +
                  " characters");
    return true;
  }
  // Characters up to and including the next line feed.
  bool SkipLine(const char* what) {
    while (at_ < b_.size() && b_[at_] != '\n') ++at_;
    if (at_ >= b_.size()) return Fail(std::string("the file ends before ") + what);
    ++at_;
    return true;
  }
  size_t Remaining() const { return b_.size() - at_; }

 private:
  static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  void SkipSpace() {
    while (at_ < b_.size() && IsSpace(b_[at_])) ++at_;
  }

  const std::vector<uint8_t>& b_;
  std::string& reason_;
  size_t at_ = 0;
};

namespace {

// A motion block's keys: the count (a number, truncated), then per key ten numbers and four
// words (linear, tension, continuity, bias: not used).
bool ReadKeys(SceneWordReader& in, Scene& scene, const std::string& owner, int32_t& keyCount, const MotionKey*& keys) {
  double count;
  if (!in.Number(count, "the key count of " + owner)) return false;
  // A key takes at least 28 bytes (14 one-character words): a larger count cannot be real.
  if (count < 0 || count > double(in.Remaining() / 28 + 1)) {
    // Any finite value may stand here, far beyond what an integer holds.
    char written[32];
    std::snprintf(written, sizeof written, "%g", count);
    return in.Fail(std::string("key count ") + written + " of " + owner + " is more than the file holds");
  }
  // The test above makes this conversion fit and keeps a huge count from reaching NewKeys. Its
  // extra 1 covers a last key that ends with the file and takes 27 bytes: 27 / 28 is 0, yet one
  // key must be let through.
  const int32_t n = int32_t(count);
  MotionKey* out = scene.NewKeys(n);
  for (int32_t i = 0; i < n; ++i) {
    double v[10];
    const std::string what = "key " + std::to_string(i) + " of " + owner;
    for (double& value : v)
      if (!in.Number(value, what)) return false;
    if (!in.SkipWords(4, what.c_str())) return false;
    out[i] = MotionKey{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
  }
  // Set only after the last key is read, so a failure leaves the owner's count and pointer as they
  // were.
  keyCount = n;
  keys = out;
  return true;
}

// Words read over before a key count, with the word at `keywordAt` checked, so that a block
// of another layout is reported instead of misread.
bool SkipToKeyCount(SceneWordReader& in, int words, int keywordAt, const char* keyword, const std::string& owner) {
  std::string word;
  // For an object (words 6, keywordAt 3) three words pass, the fourth must be ObjectMotion, two
  // more pass, and the key count comes next.
  for (int i = 0; i < words; ++i) {
    if (!in.Word(word, ("the motion of " + owner).c_str())) return false;
    if (i == keywordAt && word != keyword)
      return in.Fail("the motion of " + owner + " is not in the layout this reader takes: word " +
                     std::to_string(i + 1) + " is \"" + word + "\", expected \"" + keyword + "\"");
  }
  return true;
}

}  // namespace

// The order of the tests settles objects with several flags: transparency together with outline
// wins over smoothing, but smoothing wins over either one alone. Transparency 0.5 with smoothing
// and no outline gives smoothList. The result is a member pointer, so the caller applies it to the
// scene it is filling.
RenderList Scene::*RenderListFor(const SceneObject& object) {
  const bool transparent = object.transparency > 0;
  if (transparent && object.outline) return &Scene::additiveOutlineList;
  if (object.smoothing) return &Scene::smoothList;
  if (transparent) return &Scene::additiveList;
  if (object.outline) return &Scene::wireList;
  return &Scene::flatList;
}

const char* RenderListName(RenderList Scene::*list) {
  if (list == &Scene::flatList) return "flatList";
  if (list == &Scene::smoothList) return "smoothList";
  if (list == &Scene::wireList) return "wireList";
  if (list == &Scene::additiveList) return "additiveList";
  return "additiveOutlineList";
}

bool Scene::LoadScene(const char* path) {
  std::string reason;
  if (LoadScene(path, reason)) return true;
  ReportProblem(path, reason);
  return false;
}

bool Scene::LoadKeyScene(const char* path) {
  std::string reason;
  if (LoadKeyScene(path, reason)) return true;
  ReportProblem(path, reason);
  return false;
}

bool Scene::LoadScene(const char* path, std::string& reason) { return ReadScene(path, false, reason); }
bool Scene::LoadKeyScene(const char* path, std::string& reason) { return ReadScene(path, true, reason); }

bool Scene::ReadScene(const char* path, bool keysOnly, std::string& reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, reason)) return false;
  SceneWordReader in(bytes, reason);

  // Only the first version's layout is understood.
  if (!in.AtEnd()) {
    std::string first, version;
    // A separate reader takes the header, so that the main one stays in front of the first word. A
    // file that does not begin with LWSC passes this test and is judged by the LastFrame search.
    SceneWordReader header(bytes, reason);
    if (header.Word(first, "the header") && first == "LWSC" && header.Word(version, "the version") && version != "1")
      return in.Fail("scene file version " + version + " is not supported (only version 1 is)");
  }

  if (!in.SkipTo("LastFrame") || !in.Integer(lastFrame, "LastFrame")) return false;
  if (lastFrame <= 0) return in.Fail("LastFrame " + std::to_string(lastFrame) + " is not positive");

  if (!ReadObjects(in, keysOnly)) return false;
  if (!keysOnly && !ReadAmbient(in)) return false;
  if (!ReadLights(in, keysOnly) || !ReadCamera(in)) return false;
  if (keysOnly) return true;
  if (!ReadFog(in)) return false;
  // Has to follow ReadLights, which still adds flares to flatList.
  flatList.BuildPolygonIndex();
  smoothList.BuildPolygonIndex();
  wireList.BuildPolygonIndex();
  return true;
}

// Objects, up to the ambient colour.
bool Scene::ReadObjects(SceneWordReader& in, bool keysOnly) {
  std::string word;
  int objectNumber = 0;
  if (!in.Word(word, "\"AmbientColor\"")) return false;
  // Other words between objects are passed over one at a time. The loop leaves AmbientColor
  // consumed, and ReadAmbient starts right after it.
  while (word != "AmbientColor") {
    if (word == "LoadObject") {
      std::string objectPath;
      if (!in.RestOfLine(objectPath)) return false;
      const std::string owner = "object " + std::to_string(++objectNumber) + " (" + objectPath + ")";
      auto object = std::make_unique<SceneObject>();
      object->camera = &camera;
      if (!keysOnly) {
        // Set before LoadObjectFile, which loads the image map's texture on this device.
        object->device = device;
        object->textureCache = textureCache;
      }
      std::string why;
      const bool read = keysOnly ? object->ReadSurfaceFlags(objectPath.c_str(), why)
                                 : object->LoadObjectFile(objectPath.c_str(), why);
      if (!read) return in.Fail("object \"" + objectPath + "\": " + why);
      if (!SkipToKeyCount(in, 6, 3, "ObjectMotion", owner)) return false;
      if (!keysOnly) object->ComputeExtents();
      // The unique_ptr holds the object until its keys are read, so a failure here frees it; only
      // then does the list take it over.
      if (!ReadKeys(in, *this, owner, object->keyCount, object->keys)) return false;
      (this->*RenderListFor(*object)).Append(object.release());
    }
    if (!in.Word(word, "\"AmbientColor\"")) return false;
  }
  return true;
}

bool Scene::ReadAmbient(SceneWordReader& in) {
  double c[3], k;
  for (double& v : c)
    if (!in.Number(v, "AmbientColor")) return false;
  if (!in.SkipWords(1, "the ambient intensity") || !in.Number(k, "the ambient intensity")) return false;
  for (int i = 0; i < 3; ++i) ambient[i] = k * c[i] * kPerChannelStep;
  return true;
}

// Lights, up to the camera.
bool Scene::ReadLights(SceneWordReader& in, bool keysOnly) {
  // At least one light is required: a file without AddLight fails here.
  if (!in.SkipTo("AddLight")) return false;
  lensTexture_ = nullptr;
  int lightNumber = 0;
  std::string word;
  for (;;) {
    if (!ReadLight(in, keysOnly, "light " + std::to_string(++lightNumber))) return false;
    if (!in.Word(word, "\"ShowCamera\"")) return false;
    // Passes over the light's remaining settings. ShowCamera ends up consumed, and ReadCamera
    // counts its words from just after it.
    while (word != "ShowCamera" && word != "AddLight")
      if (!in.Word(word, "\"ShowCamera\"")) return false;
    if (word == "ShowCamera") return true;
  }
}

bool Scene::ReadLight(SceneWordReader& in, bool keysOnly, const std::string& owner) {
  std::string word;
  if (!in.SkipTo("LightMotion") || !in.SkipLine(("the motion of " + owner).c_str())) return false;
  double channels;
  if (!in.Number(channels, "the channel count of " + owner)) return false;
  auto light = std::make_unique<Light>();
  if (!ReadKeys(in, *this, owner, light->keyCount, light->keys)) return false;

  if (!keysOnly) {
    double c[3], k;
    if (!in.SkipTo("LightColor")) return false;
    for (double& v : c)
      if (!in.Number(v, "LightColor of " + owner)) return false;
    if (!in.SkipWords(1, "the light intensity") || !in.Number(k, "the intensity of " + owner)) return false;
    light->colour = Vec3{k * c[0] * kPerChannelStep, k * c[1] * kPerChannelStep, k * c[2] * kPerChannelStep};
    light->range = 0.0;
    static const char* const kFalloffOrAfter[] = {"LightFalloff", "LensFlare", "ShadowType", nullptr};
    // Looking for all three at once keeps a light without falloff from running on into the next
    // light's LightFalloff.
    if (!in.SkipToAny(kFalloffOrAfter, word, "after " + owner)) return false;
    if (word == "LightFalloff") {
      double falloff;
      if (!in.Number(falloff, "LightFalloff of " + owner)) return false;
      if (falloff == 1) {
        double r;
        if (!in.SkipTo("LightRange") || !in.Number(r, "LightRange of " + owner)) return false;
        // -1 marks falloff with a range of 0, which keeps the light out of the lights list below;
        // 0 stands for no falloff. A LightRange of 2.5 becomes 250.
        light->range = r == 0 ? -1.0 : r * 100.0;
      }
    }
  }
  // word is still empty in a key scene and can be LightFalloff in a full one; either way the
  // search must go on. Otherwise the keyword is already consumed, and searching again would run
  // past it.
  if (word != "LensFlare" && word != "ShadowType") {
    static const char* const kFlareOrShadow[] = {"LensFlare", "ShadowType", nullptr};
    if (!in.SkipToAny(kFlareOrShadow, word, "after " + owner)) return false;
  }
  if (word == "LensFlare" && !ReadLensFlare(in, keysOnly, owner, *light)) return false;
  light->camera = &camera;
  if (keysOnly || light->range != -1.0) {
    lights.Append(light.release());
  } else {
    // The scene keeps owning the light although it is not listed; its flare, if it has one, is
    // already in flatList.
    unlistedLights_.push_back(std::move(light));
  }
  return true;
}

// After "LensFlare": the flag, and with it the flare's object in flatList, on the light's path.
bool Scene::ReadLensFlare(SceneWordReader& in, bool keysOnly, const std::string& owner, Light& light) {
  double flare;
  if (!in.Number(flare, "LensFlare of " + owner)) return false;
  if (flare != 1) return true;
  double intensity;
  if (!in.SkipTo("FlareIntensity") || !in.Number(intensity, "FlareIntensity of " + owner)) return false;
  SceneObject* object;
  if (keysOnly) {
    object = new SceneObject;  // takes the flare's place so the lists line up
  } else {
    // An intensity of 0.5 gives a square of side 300, and flareSide gets the same number.
    auto* flareObject = new FlareObject(intensity * 600.0, LensTexture());
    flareObject->device = device;
    flareObject->textureCache = textureCache;
    light.flareSide = intensity * 600.0;
    object = flareObject;
  }
  // Has to come after construction, because FlareObject's constructor clears camera.
  object->camera = &camera;
  // The flare needs its own copy, since its scale is forced to 1 and the light's keys must stay as
  // read. ReadLight therefore reads those keys before it calls this.
  MotionKey* keys = NewKeys(light.keyCount);
  for (int32_t i = 0; i < light.keyCount; ++i) {
    keys[i] = light.keys[i];
    keys[i].sx = keys[i].sy = keys[i].sz = 1.0;
  }
  object->keyCount = light.keyCount;
  object->keys = keys;
  flatList.Append(object);
  return true;
}

// Camera and zoom.
bool Scene::ReadCamera(SceneWordReader& in) {
  if (!SkipToKeyCount(in, 5, 2, "CameraMotion", "the camera (after \"ShowCamera\")")) return false;
  if (!ReadKeys(in, *this, "the camera", camera.keyCount, camera.keys)) return false;
  if (!in.SkipTo("ZoomFactor") || !in.Number(zoomFactor, "ZoomFactor")) return false;
  if (zoomFactor == 0) return in.Fail("ZoomFactor is 0");
  return true;
}

bool Scene::ReadFog(SceneWordReader& in) {
  double fog;
  if (!in.SkipTo("FogType") || !in.Number(fog, "FogType")) return false;
  // With a type other than 1 the distance stays 0 and fogColour is not touched.
  fogDistance = 0;
  if (fog == 1) {
    double d, c[3];
    if (!in.SkipWords(3, "the fog distance") || !in.Number(d, "the fog distance")) return false;
    if (!in.SkipTo("FogColor")) return false;
    for (double& v : c)
      if (!in.Number(v, "FogColor")) return false;
    fogDistance = d * 100.0;
    // Packs the channels as 0xRRGGBB: 10, 20, 30 gives 655360 + 5120 + 30 = 660510, or 0x0A141E.
    // The bounds are tested on the double, because converting an out-of-range value to uint32_t is
    // undefined.
    const double packed = std::trunc(c[0] * 65536 + c[1] * 256 + c[2]);
    fogColour = packed <= 0 ? 0u : packed >= double(0xFFFFFF) ? 0xFFFFFFu : uint32_t(packed);
  }
  return true;
}

// Flares of one load share the entry. lensTexture_ only points at it; the owner is the cache if
// the entry was found or appended there, and lensEntry_ otherwise. Without a device the entry is
// returned with no picture loaded.
TextureEntry* Scene::LensTexture() {
  if (lensTexture_) return lensTexture_;
  auto fresh = std::make_unique<TextureEntry>();
  fresh->device = device;
  TextureEntry* entry = fresh.get();
  if (device && textureCache) {
    // entry goes in pointing at fresh and can come back pointing at another entry, so comparing
    // the two tells a cache hit from a new load. If the load fails, fresh keeps its entry.
    const bool loaded = FindOrLoadTexture(*textureCache, kLensFile, entry);
    if (entry != fresh.get()) {
      fresh.reset();  // found in the cache
    } else if (loaded) {
      fresh.release();  // appended to the cache, which owns it now
    }
  } else if (device) {
    entry->LoadTexture(kLensFile);
  }
  // fresh is empty in both cache cases, so the cache's entry does not get a second owner.
  lensEntry_ = std::move(fresh);
  lensTexture_ = entry;
  return entry;
}

}  // namespace vt
