// Objects placed straight in camera space (camera at the origin looking down +z, object
// neutral), a light, and a 640 x 480 frame of two batches on a recording device with ambient
// light 0.2 and no fog, for driving the draw routines.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "pipeline/FrameContext.h"
#include "pipeline/VertexBatch.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneObject.h"
#include "tests/support/RecordingDevice.h"

namespace vt::test {

inline std::vector<TLVertex> VerticesOf(const RecordedDraw& draw) {
  std::vector<TLVertex> v(draw.vertexBytes.size() / sizeof(TLVertex));
  std::memcpy(v.data(), draw.vertexBytes.data(), v.size() * sizeof(TLVertex));
  return v;
}

inline std::vector<TLVertex> VerticesOf(const VertexBatch& batch) {
  return std::vector<TLVertex>(batch.vertices, batch.vertices + batch.count);
}

struct DrawFixture {
  DrawFixture() : device(640, 480) {
    triangles.capacity = lines.capacity = 12000;
    triangles.Create(&device);
    lines.Create(&device);
    camera.focalLength = 640;
    light.camera = &camera;
    frame.device = &device;
    frame.triangleBatch = &triangles;
    frame.lineBatch = &lines;
    frame.width = 640;
    frame.height = 480;
    frame.ambient[0] = frame.ambient[1] = frame.ambient[2] = 0.2;
    device.ClearLog();
  }
  ~DrawFixture() {
    triangles.Release();
    lines.Release();
  }

  // One object whose points are already in camera space; faces index its points.
  SceneObject& AddObject(const std::vector<Vec3>& points, const std::vector<std::array<int32_t, 3>>& faces,
                         uint32_t colour = 0xFFFFFF) {
    objects.push_back(std::make_unique<SceneObject>());
    SceneObject& o = *objects.back();
    o.AllocatePoints(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i) o.points[i] = points[i];
    o.polygonCount = int32_t(faces.size());
    o.polygons.assign(faces.size(), Polygon{});
    for (size_t i = 0; i < faces.size(); ++i) {
      for (int k = 0; k < 3; ++k) o.polygons[i].indices[k] = faces[i][size_t(k)];
      o.polygons[i].colour = colour;
      o.polygons[i].owner = &o;
    }
    o.camera = &camera;
    o.UpdateTransform(frame.width, frame.height);
    o.TransformPoints();
    o.ProjectPoints();
    return o;
  }

  // The light at a camera-space position (the camera is at the origin, unrotated).
  Light* LightAt(Vec3 position, Vec3 colour, double range = 0) {
    light.position = position;
    light.colour = colour;
    light.range = range;
    light.BuildCameraMatrix();
    light.TransformToCamera();
    return &light;
  }

  RecordingDevice device;
  VertexBatch triangles;
  VertexBatch lines;
  Camera camera;
  Light light;
  FrameContext frame;
  std::vector<std::unique_ptr<SceneObject>> objects;
};

}  // namespace vt::test
