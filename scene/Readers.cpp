// Temporary: the LightWave readers land next.
#include <cstdio>

#include "scene/Scene.h"

namespace vt {

// Returns before opening the path or changing any member, so the object keeps its earlier mesh and
// surface.
bool SceneObject::LoadObjectFile(const char* path) {
  std::fprintf(stderr, "%s: object reading is not available yet\n", path);
  return false;
}
bool SceneObject::ReadSurfaceFlags(const char* path) {
  std::fprintf(stderr, "%s: object reading is not available yet\n", path);
  return false;
}
// Fails for every path, with the scene's lists, camera and keys left as they were.
bool Scene::LoadScene(const char* path) {
  std::fprintf(stderr, "%s: scene reading is not available yet\n", path);
  return false;
}
bool Scene::LoadKeyScene(const char* path) {
  std::fprintf(stderr, "%s: scene reading is not available yet\n", path);
  return false;
}

}  // namespace vt
