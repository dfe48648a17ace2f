// Loads an object (LWOB) or scene (first-version LWSC) file with the player's own readers, on a
// small software device so that textures and their projections are made as in the show, and
// prints what they understood as JSON. Relative paths inside a scene are taken from the working
// directory, as the player takes them (-C changes it first).
#include "tools/inspect/Inspect.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/SoftwareDevice.h"
#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"
#include "scene/NamedList.h"
#include "scene/Scene.h"

namespace vt::inspect {
namespace {

// Builds the JSON in one pass, with the single flag first_ standing in for a stack of open
// brackets. An item calls Separate, which writes a comma unless first_ is set. Open and Key set
// it, so the first item of a container and the value after a key get no comma. Nothing checks that
// brackets match or that each key gets a value; the callers must see to that.
class Json {
 public:
  std::string text;

  void Open(char bracket) {
    Separate();
    text += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    text += bracket;
    // A closed container, even an empty one, is itself an item of its parent, so what follows it
    // needs a comma.
    first_ = false;
  }
  void Key(const char* key) {
    Separate();
    String(key);
    text += ": ";
    first_ = true;  // the value follows without a comma
  }
  void Value(const std::string& s) {
    Separate();
    String(s);
  }
  void Value(const char* s) { Value(std::string(s)); }
  void Value(double v) {
    Separate();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);  // the shortest form that reads back exactly
    // 0.1 survives fifteen digits and prints as 0.1; one third does not read back equal from
    // fifteen and takes seventeen.
    if (std::strtod(buffer, nullptr) != v) std::snprintf(buffer, sizeof buffer, "%.17g", v);
    text += buffer;
  }
  void Value(int v) { Value(double(v)); }
  // Has its own name because a bool passed to Value would be promoted to int and print as 1 or 0.
  // For the same reason flags are written with Key and Bool, not with Field.
  void Bool(bool v) {
    Separate();
    text += v ? "true" : "false";
  }
  void Null() {
    Separate();
    text += "null";
  }
  template <class T>
  void Field(const char* key, const T& v) {
    Key(key);
    Value(v);
  }
  void Colour(const char* key, uint32_t rgb) {
    char buffer[16];
    // The mask drops anything above the low 24 bits, which keeps the text at six digits:
    // 0xFF123456 gives #123456.
    std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFF);
    Field(key, buffer);
  }
  void Triple(const char* key, double a, double b, double c) {
    Key(key);
    Open('[');
    Value(a);
    Value(b);
    Value(c);
    Close(']');
  }

 private:
  void Separate() {
    if (!first_) text += ", ";
    first_ = false;
  }
  void String(const std::string& s) {
    text += '"';
    // The bytes must be unsigned here: as a signed char, one above 0x7F would be negative and fall
    // into the control character branch.
    for (unsigned char c : s) {
      if (c == '"' || c == '\\') {
        text += '\\';
        text += char(c);
      } else if (c < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        text += buffer;
      } else {
        text += char(c);
      }
    }
    text += '"';
  }
  bool first_ = true;
};

// Writes one object of a scene, or the single object of an object file. A lens flare has no source
// file or surface to report, so those fields are left out and its side is given instead.
void WriteObject(Json& out, const SceneObject& object, const char* list) {
  out.Open('{');
  if (object.IsFlare()) {
    out.Field("flare", "lens flare");
    out.Field("side", object.extents.x);
  } else {
    out.Field("file", object.sourceFile);
  }
  out.Field("renderList", list);
  int triangles = 0, edges = 0, textured = 0;
  // Counted from the polygon list itself, while "polygons" below is the object's own counter, so
  // the two can be compared.
  for (const Polygon& p : object.polygons) {
    (p.IsEdge() ? edges : triangles) += 1;
    textured += p.texture != nullptr;
  }
  out.Field("points", object.pointCount);
  out.Field("polygons", object.polygonCount);
  out.Field("triangles", triangles);
  out.Field("edges", edges);
  if (!object.IsFlare()) {
    out.Field("surfaceName", object.surfaceName);
    out.Colour("colour", object.surfaceColour);
    out.Key("smoothing");
    out.Bool(object.smoothing);
    out.Key("outline");
    out.Bool(object.outline);
    out.Field("transparency", object.transparency);
  }
  out.Key("texture");
  // Null means an object that names no image. A flare gets the braces even when it holds no
  // texture; its file name is then empty and "loaded" is false.
  if (object.imageFile.empty() && !object.IsFlare()) {
    out.Null();
  } else {
    out.Open('{');
    out.Field("file", object.IsFlare() ? (object.texture ? object.texture->fileName : "") : object.imageFile.c_str());
    if (!object.IsFlare()) out.Field("mapKind", object.mapKind);
    out.Key("loaded");
    out.Bool(object.texture && object.texture->texture);
    out.Field("texturedTriangles", textured);
    if (!object.IsFlare()) out.Triple("size", object.textureSize.x, object.textureSize.y, object.textureSize.z);
    out.Close('}');
  }
  out.Triple("extents", object.extents.x, object.extents.y, object.extents.z);
  out.Field("keyCount", object.keyCount);
  out.Close('}');
}

// `listed` only ends up in the output: the caller knows which collection the light came from.
void WriteLight(Json& out, const Light& light, bool listed) {
  out.Open('{');
  out.Triple("colour", light.colour.x, light.colour.y, light.colour.z);
  out.Field("range", light.range);
  out.Key("inLightList");
  out.Bool(listed);
  out.Key("flareSide");
  // A side of zero or less is written as null, so a reader can tell a light without a flare from
  // one with a size.
  if (light.flareSide > 0) {
    out.Value(light.flareSide);
  } else {
    out.Null();
  }
  out.Field("keyCount", light.keyCount);
  out.Close('}');
}

void WriteScene(Json& out, const Scene& scene, bool keysOnly) {
  out.Field("kind", keysOnly ? "key scene" : "scene");
  out.Field("lastFrame", scene.lastFrame);
  out.Field("zoomFactor", scene.zoomFactor);
  if (!keysOnly) {
    out.Triple("ambient", scene.ambient[0], scene.ambient[1], scene.ambient[2]);
    out.Field("fogDistance", scene.fogDistance);
    out.Colour("fogColour", scene.fogColour);
  }
  out.Key("camera");
  out.Open('{');
  out.Field("keyCount", scene.camera.keyCount);
  out.Close('}');
  out.Key("objects");
  out.Open('[');
  // The member pointer serves twice: it selects the list to walk and gives RenderListName the name
  // to print for its objects.
  for (RenderList Scene::*member : Scene::kListOrder)
    for (const SceneObject* o = (scene.*member).head; o; o = o->next) WriteObject(out, *o, RenderListName(member));
  out.Close(']');
  out.Key("lights");
  out.Open('[');
  for (const Light* l = scene.lights.head; l; l = l->next) WriteLight(out, *l, true);
  for (const auto& l : scene.UnlistedLights()) WriteLight(out, *l, false);
  out.Close(']');
}

// Only the four byte tag is compared, not the type that follows. A file that cannot be read also
// gives false and drops its reason here, so it goes on to the scene reader, which reports its own.
bool IsObjectFile(const char* path) {
  std::vector<uint8_t> bytes;
  std::string reason;
  return ReadWholeFile(path, bytes, reason) && bytes.size() >= 4 && std::memcmp(bytes.data(), "FORM", 4) == 0;
}

int Usage() {
  std::fprintf(stderr, "usage: velturna-tool inspect [-C DIR] [--keys] FILE\n");
  return 2;
}

}  // namespace

// argv holds just the words after the command name, since the loop starts at 0 and the first word
// without a dash becomes FILE. Returns 2 for bad arguments or a failed -C, before anything is
// printed on stdout.
int RunInspect(int argc, char** argv) {
  const char* file = nullptr;
  bool keysOnly = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-C") == 0 && i + 1 < argc) {
      // Takes effect at once, so a second -C is relative to the first. FILE is opened after the
      // loop and so is found from the final directory, even when it stands before -C.
      if (::chdir(argv[++i]) != 0) {
        std::fprintf(stderr, "velturna-tool inspect: cannot change to %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--keys") == 0) {
      keysOnly = true;
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (!file) return Usage();

  PresentParameters parameters;
  parameters.backBufferWidth = 64;
  parameters.backBufferHeight = 64;
  GraphicsDevice* device = nullptr;
  // Without a device the load is still tried, with a null pointer; the release at the end tests
  // for it.
  if (Failed(SoftwareDevice::Create(parameters, nullptr, SoftwareDeviceOptions{}, &device))) device = nullptr;

  Json out;
  out.Open('{');
  out.Field("file", file);
  // Declared outside both branches because the object and the scene keep a pointer to it and must
  // be gone before it is.
  PictureList cache;
  std::string reason;
  bool loaded;
  if (IsObjectFile(file)) {
    SceneObject object;
    object.device = device;
    object.textureCache = &cache;
    loaded = keysOnly ? object.ReadSurfaceFlags(file, reason) : object.LoadObjectFile(file, reason);
    out.Field("kind", "object");
    if (loaded) {
      // Must come before WriteObject, which prints the extents.
      object.ComputeExtents();
      out.Key("object");
      WriteObject(out, object, RenderListName(RenderListFor(object)));
    }
  } else {
    auto scene = std::make_unique<Scene>();
    scene->device = device;
    scene->textureCache = &cache;
    scene->width = 640;
    scene->height = 480;
    loaded = keysOnly ? scene->LoadKeyScene(file, reason) : scene->LoadScene(file, reason);
    if (loaded) WriteScene(out, *scene, keysOnly);
  }
  // Written on failure too, so stdout carries a closed JSON object either way. For a scene that
  // failed, "kind" is absent, as WriteScene is what writes it.
  out.Key("loaded");
  out.Bool(loaded);
  if (!loaded) {
    out.Field("error", reason);
    std::fprintf(stderr, "velturna-tool inspect: %s: %s\n", Printable(file).c_str(), Printable(reason).c_str());
  }
  out.Close('}');
  std::printf("%s\n", out.text.c_str());
  // The object or scene has already been destroyed at the end of its branch; the cached pictures
  // go next, and the device they were made on goes last.
  cache.ReleaseAll();
  if (device) device->Release();
  return loaded ? 0 : 1;
}

}  // namespace vt::inspect
