// Face and vertex normals, colour sums, the point-light model and the lights' camera transform.
#include <cmath>

#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Matrix.h"
#include "scene/SceneObject.h"

namespace vt {

// Lights an object's points in camera space, one light at a time. ComputeVertexNormals sums face
// normals from cameraPoints, so those must be current first. ClearColours or FillColours sets the
// starting colour, and LightAllPoints then adds one light's share to each point through
// LightVertex. The light's own cameraPosition must be up to date by then, because distances are
// taken between it and cameraPoints.
void SceneObject::FaceNormal(const Polygon& polygon, Vec3& normal) const {
  if (polygon.IsEdge()) {  // an edge spans no plane
    normal = Vec3{};
    return;
  }
  const Vec3& p0 = cameraPoints[size_t(polygon.indices[0])];
  const Vec3& p1 = cameraPoints[size_t(polygon.indices[1])];
  const Vec3& p2 = cameraPoints[size_t(polygon.indices[2])];
  const Vec3 a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  const Vec3 b{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
  // The cross product keeps its length, twice the triangle's area, so larger faces weigh more in
  // the vertex sums.
  normal.x = a.y * b.z - a.z * b.y;
  normal.y = a.z * b.x - a.x * b.z;
  normal.z = a.x * b.y - a.y * b.x;
}

void SceneObject::ComputeVertexNormals() {
  for (int32_t i = 0; i < pointCount; ++i) normals[size_t(i)] = Vec3{};
  for (int32_t p = 0; p < polygonCount; ++p) {
    const Polygon& polygon = polygons[size_t(p)];
    Vec3 n;
    FaceNormal(polygon, n);
    for (int k = 0; k < 3; ++k) {
      // -1 marks a corner the polygon lacks; as an index it would reach outside normals.
      if (polygon.indices[k] == -1) continue;
      Vec3& sum = normals[size_t(polygon.indices[k])];
      sum.x += n.x;
      sum.y += n.y;
      sum.z += n.z;
    }
  }
}

void SceneObject::ClearColours() {
  for (int32_t i = 0; i < pointCount; ++i) colours[size_t(i)] = Vec3{};
}

void SceneObject::FillColours(const double* colour) {
  for (int32_t i = 0; i < pointCount; ++i) colours[size_t(i)] = Vec3{colour[0], colour[1], colour[2]};
}

void SceneObject::LightVertex(const Vec3& point, Vec3& colour, const Vec3& normal, const Light& light) {
  const Vec3 d{light.cameraPosition.x - point.x, light.cameraPosition.y - point.y, light.cameraPosition.z - point.z};
  const double dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A positive range cuts the light off at twice its value. With range 100, a point facing the
  // light at distance 50 gets k = 1 / 50 * 100 * 0.1 = 0.2, and 0.05 at the cut-off of 200. Ranges
  // 0 and -1 skip both cut-off and falloff.
  if (light.range > 0.0 && dist > 2.0 * light.range) return;
  // Dividing by this product makes k the cosine of the angle to the light, however long the summed
  // normal is.
  const double g = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z) * dist;
  double k = 0.0;
  if (g != 0.0) {
    k = (d.x * normal.x + d.y * normal.y + d.z * normal.z) / g;
    // Falloff. Skipped with g = 0, where k is 0 anyway and dist may be 0 (0 / 0).
    if (light.range > 0.0) k = (k / dist) * light.range * 0.1;
  }
  if (k < 0.0) return;
  colour.x += k * light.colour.x;
  colour.y += k * light.colour.y;
  colour.z += k * light.colour.z;
  if (colour.x > 1.0) colour.x = 1.0;
  if (colour.y > 1.0) colour.y = 1.0;
  if (colour.z > 1.0) colour.z = 1.0;
}

void SceneObject::LightAllPoints(const Light& light) {
  for (int32_t i = 0; i < pointCount; ++i)
    LightVertex(cameraPoints[size_t(i)], colours[size_t(i)], normals[size_t(i)], light);
}

void Light::BuildCameraMatrix() {
  constexpr double kNegDegreesToRadians = -0.017453292519943295;
  const double p = camera->pitch * kNegDegreesToRadians;
  const double h = camera->heading * kNegDegreesToRadians;
  const double b = camera->bank * kNegDegreesToRadians;
  const double sP = std::sin(p), cP = std::cos(p);
  const double sH = std::sin(h), cH = std::cos(h);
  const double sB = std::sin(b), cB = std::cos(b);
  // The transpose of RotationMatrix for the camera's angles, so it undoes the camera's turn:
  // heading first, then pitch, then bank.
  const double r[3][3] = {
      {cH * cB - sP * sH * sB, sH * cB * sP + sB * cH, -cP * sH},
      {-cP * sB, cP * cB, sP},
      {sH * cB + sP * sB * cH, sH * sB - sP * cH * cB, cP * cH},
  };
  const double t[4][3] = {{1.0, 0.0, 0.0},
                          {0.0, 1.0, 0.0},
                          {0.0, 0.0, 1.0},
                          {-camera->position.x, -camera->position.y, -camera->position.z}};
  // The move comes before the turn, so row 3 holds the negated camera position in camera axes,
  // ready for TransformToCamera to add.
  MultiplyMatrices(&t[0][0], &r[0][0], &cameraMatrix[0][0], 4, 3, 3);
}

void Light::TransformToCamera() {
  const auto& m = cameraMatrix;
  for (int j = 0; j < 3; ++j)
    cameraPosition[j] = position.x * m[0][j] + position.y * m[1][j] + position.z * m[2][j] + m[3][j];
}

}  // namespace vt
