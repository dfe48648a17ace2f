// A scene object taking what its object file says: mesh and surface, then the image map's
// texture and the projection that lays it on the mesh.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"
#include "scene/NamedList.h"
#include "scene/ObjectFile.h"
#include "scene/SceneObject.h"
#include "scene/TextureEntry.h"

namespace vt {

bool SceneObject::LoadObjectFile(const char* path) {
  std::string reason;
  if (LoadObjectFile(path, reason)) return true;
  ReportProblem(path, reason);
  return false;
}

bool SceneObject::LoadObjectFile(const char* path, std::string& reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, reason)) return false;
  ObjectFile file;
  if (!ParseObjectFile(bytes, file, reason)) return false;
  if (!file.warning.empty()) ReportProblem(path, file.warning);
  const uint16_t textureFlags = file.textureFlags;
  const bool sized = file.sized;
  TakeObjectFile(std::move(file), path);
  if (imageFile.empty() || !device) return true;  // no device: the image is named, not loaded
  if (LoadImageMapTexture()) ProjectImageMap(textureFlags, sized);
  return true;
}

void SceneObject::TakeObjectFile(ObjectFile&& file, const char* path) {
  position = Vec3{};
  pitch = heading = bank = 0.0;
  scale = Vec3{1.0, 1.0, 1.0};
  surfaceName = std::move(file.surfaceName);
  sourceFile = path;
  surfaceColour = file.colour;
  smoothing = file.smoothing;
  outline = file.outline;
  transparency = file.transparency;
  AllocatePoints(int32_t(file.points.size()));
  points = std::move(file.points);
  polygons = std::move(file.polygons);
  polygonCount = int32_t(polygons.size());
  for (Polygon& p : polygons) p.owner = this;
  if (file.sized) textureSize = file.textureSize;
  mapKind = std::move(file.mapKind);
  imageFile = std::move(file.imageFile);
}

bool SceneObject::LoadImageMapTexture() {
  // Shared through the cache by file name.
  auto fresh = std::make_unique<TextureEntry>();
  fresh->device = device;
  TextureEntry* entry = fresh.get();
  bool loaded;
  if (textureCache) {
    loaded = FindOrLoadTexture(*textureCache, imageFile.c_str(), entry);
    if (entry != fresh.get()) {
      fresh.reset();  // the cache's own entry was found: the fresh one is not used
    } else if (loaded) {
      fresh.release();  // appended to the cache, which owns it now
    }
  } else {
    loaded = entry->LoadTexture(imageFile.c_str());
  }
  texture = entry;
  ownedTexture = std::move(fresh);
  return loaded;  // a failed load leaves the object untextured
}

void SceneObject::ProjectImageMap(uint16_t textureFlags, bool sized) {
  // Sizes of zero would put every coordinate at infinity: such a map textures nothing.
  const double sx = textureSize.x * 1.01, sy = textureSize.y * 1.01, sz = textureSize.z * 1.01;
  if (mapKind == "Cubic Image Map") {
    // Each axis on the two sizes it uses, so a flat map (one size 0) still projects on the others.
    if (!sized) return;
    if (sx != 0 && sy != 0) PlanarProjection(0, 0, 0, sx, sy);
    if (sz != 0 && sy != 0) PlanarProjection(0, 90, 0, sz, sy);
    if (sx != 0 && sz != 0) PlanarProjection(90, 0, 0, sx, sz);
  } else if (mapKind == "Planar Image Map") {
    if (!sized) return;
    if (textureFlags & 1) {
      if (sz != 0 && sy != 0) PlanarProjection(0, 90, 0, sz, sy);
    } else if (textureFlags & 2) {
      if (sx != 0 && sz != 0) PlanarProjection(90, 0, 0, sx, sz);
    } else if (textureFlags & 4) {
      if (sx != 0 && sy != 0) PlanarProjection(0, 0, 0, sx, sy);
    }
  } else if (mapKind == "Spherical Image Map") {
    if (textureFlags & 1) {
      SphericalProjection(1, 91, 0);
    } else if (textureFlags & 8) {
      SphericalProjection(91, 1, 0);
    } else if (textureFlags & 64) {
      SphericalProjection(1, 1, 0);
    }
  }
}

}  // namespace vt
