// Builds small scenes in code: objects with meshes given directly in world units, placed into
// chosen render lists, and the device, batches and camera a frame needs.
#pragma once

#include <array>
#include <vector>

#include "pipeline/FrameContext.h"
#include "pipeline/VertexBatch.h"
#include "scene/Scene.h"

namespace vt::test {

struct SceneBuilder {
  SceneBuilder(GraphicsDevice* device, VertexBatch* triangles, VertexBatch* lines, int32_t width, int32_t height)
      : output{device, triangles, lines, nullptr} {
    scene.device = device;
    scene.width = width;
    scene.height = height;
    scene.zoomFactor = 3.23;  // focal length = width
    scene.lastFrame = 100;
    scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.2;
  }

  // An object owned by the scene; with no keys it stays where it is put.
  SceneObject& Add(RenderList& list, const std::vector<Vec3>& points, const std::vector<std::array<int32_t, 3>>& faces,
                   uint32_t colour = 0xFFFFFF) {
    SceneObject* o = new SceneObject;
    o->AllocatePoints(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i) o->points[i] = points[i];
    o->polygonCount = int32_t(faces.size());
    o->polygons.assign(faces.size(), Polygon{});
    for (size_t i = 0; i < faces.size(); ++i) {
      for (int k = 0; k < 3; ++k) o->polygons[i].indices[k] = faces[i][size_t(k)];
      o->polygons[i].colour = colour;
      o->polygons[i].owner = o;
    }
    o->camera = &scene.camera;
    list.Append(o);
    return *o;
  }

  Light& AddLight(Vec3 position, Vec3 colour, double range = 0) {
    Light* light = new Light;
    light->position = position;
    light->colour = colour;
    light->range = range;
    light->camera = &scene.camera;
    scene.lights.Append(light);
    return *light;
  }

  Scene scene;
  FrameOutput output;  // no flare surface: flares are transformed but not drawn
};

// A square of side 2s centred at (x, y) at depth z, facing the camera, as two triangles.
inline std::vector<Vec3> Square(double x, double y, double z, double s) {
  return {{x - s, y - s, z}, {x - s, y + s, z}, {x + s, y + s, z}, {x + s, y - s, z}};
}
inline const std::vector<std::array<int32_t, 3>> kSquareFaces = {{0, 1, 2}, {0, 2, 3}};

}  // namespace vt::test
