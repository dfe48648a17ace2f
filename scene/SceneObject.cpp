// Object transform, projection, extents, the flare square and the texture projections.
#include "scene/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "scene/Camera.h"
#include "scene/Matrix.h"

namespace vt {

// Takes a mesh from object space through cameraMatrix into cameraPoints, and from there through
// projection into screenPoints. UpdateTransform has to run before TransformPoints, and
// TransformPoints before ProjectPoints, since each stage reads what the one before left in the
// object. The texture projections borrow the same matrix and cameraPoints for a turned view of the
// mesh, so they overwrite that scratch state. The loops over pointCount rely on the arrays being
// sized together here.
void SceneObject::AllocatePoints(int32_t count) {
  pointCount = count;
  points.assign(size_t(count), Vec3{});
  cameraPoints.assign(size_t(count), Vec3{});
  screenPoints.assign(size_t(count), Vec3{});
  normals.assign(size_t(count), Vec3{});
  colours.assign(size_t(count), Vec3{});
}

// Needs a camera. Points are row vectors, so the matrix is scale, then the object's rotation, then
// the transposed camera rotation; row 3 is the camera-relative position turned the same way.
void SceneObject::UpdateTransform(int32_t width, int32_t height) {
  double r[3][3];
  double c[3][3];
  RotationMatrix(pitch, heading, bank, r);
  RotationMatrix(camera->pitch, camera->heading, camera->bank, c);
  const double d[3] = {position.x - camera->position.x, position.y - camera->position.y,
                       position.z - camera->position.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      cameraMatrix[i][j] = (r[i][0] * c[j][0] + r[i][1] * c[j][1] + r[i][2] * c[j][2]) * scale[i];
  for (int j = 0; j < 3; ++j) cameraMatrix[3][j] = d[0] * c[j][0] + d[1] * c[j][1] + d[2] * c[j][2];

  // Projection coefficients: the camera axis lands on pixel (cx, cy); x carries the aspect.
  const int32_t cx = width / 2 - 1;
  const int32_t cy = height / 2 - 1;
  const double f = camera->focalLength;
  for (auto& row : projection)
    for (double& v : row) v = 0.0;
  // ProjectPoint thus gives sx = cx + f * aspect * x / z and sy = cy - f * y / z. At 640 x 480 the
  // aspect is 1 and (cx, cy) is (319, 239); with f = 1000 the camera point (10, 5, 100) lands on
  // (419, 189).
  projection[0][0] = (width * 0.0015625) / (height * 0.0020833333333333333);
  projection[1][1] = -1.0;
  projection[2][0] = cx / f;
  projection[2][1] = cy / f;
  projection[2][3] = 1.0 / f;
}

void SceneObject::TransformPoints() {
  const auto& m = cameraMatrix;
  for (int32_t i = 0; i < pointCount; ++i) {
    const Vec3& p = points[size_t(i)];
    Vec3& out = cameraPoints[size_t(i)];
    for (int j = 0; j < 3; ++j) out[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
  }
}

void SceneObject::ProjectPoint(Vec3& point) const {
  const auto& m = projection;
  const double x = point.x, y = point.y, z = point.z;
  const double w = 1.0 / (x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3]);
  point.x = w * (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]);
  point.y = w * (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]);
}

void SceneObject::ProjectPoints() {
  for (int32_t i = 0; i < pointCount; ++i) {
    const Vec3& c = cameraPoints[size_t(i)];
    // A point at or behind the camera plane keeps its earlier screen position, so check the camera
    // z before using screenPoints.
    if (c.z > 0.0) {
      Vec3 s = c;
      ProjectPoint(s);
      screenPoints[size_t(i)] = s;
    }
  }
}

void SceneObject::ComputeExtents() {
  Vec3 e;
  // The result is a box centred on the origin, not the mesh's own width: x from -1 to 3 yields 6,
  // not 4.
  for (int32_t i = 0; i < pointCount; ++i)
    for (int a = 0; a < 3; ++a) e[a] = std::fmax(e[a], std::fabs(points[size_t(i)][a]));
  extents = Vec3{e.x * 2.0, e.y * 2.0, e.z * 2.0};
}

void SceneObject::BuildQuad(double w, double h, uint32_t colour) {
  AllocatePoints(8);
  polygonCount = 4;
  polygons.assign(4, Polygon{});
  position = Vec3{};
  pitch = heading = bank = 0.0;
  const double x = w / 2, y = h / 2;
  const Vec3 corners[4] = {{-x, y, 0}, {x, y, 0}, {x, -y, 0}, {-x, -y, 0}};
  for (int i = 0; i < 4; ++i) {
    points[size_t(i)] = corners[i];
    points[size_t(i + 4)] = Vec3{corners[i].x, corners[i].y, 0.01};
  }
  // The second pair winds the other way, so the first two normals point to -z and the last two to
  // +z.
  const int32_t faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {5, 4, 7}, {5, 7, 6}};
  for (int i = 0; i < 4; ++i) {
    Polygon& p = polygons[size_t(i)];
    for (int k = 0; k < 3; ++k) p.indices[k] = faces[i][k];
    p.colour = colour;
    p.owner = this;
  }
}

namespace {

// Runs `body` with the object turned by (-a0, -a1, -a2) as seen by an unrotated camera at the
// origin, its points in cameraPoints; puts back the object's and camera's placement afterwards.
template <class Body>
void WithProjectionTransform(SceneObject& object, double a0, double a1, double a2, Body body) {
  Camera temporary;
  // UpdateTransform reads through object.camera, so an object without one, such as a flare under
  // construction, borrows the local camera.
  Camera* camera = object.camera ? object.camera : &temporary;
  const Camera savedCamera = *camera;
  const Vec3 savedPosition = object.position, savedScale = object.scale;
  const double savedPitch = object.pitch, savedHeading = object.heading, savedBank = object.bank;
  Camera* const savedLink = object.camera;

  object.projectionAngles = Vec3{a0, a1, a2};
  object.camera = camera;
  camera->position = Vec3{};
  camera->pitch = camera->heading = camera->bank = 0.0;
  camera->focalLength = 1.0;  // with the 1 x 1 size below, keeps the unused projection finite
  object.position = Vec3{};
  object.scale = Vec3{1.0, 1.0, 1.0};
  object.pitch = -object.projectionAngles.x;
  object.heading = -object.projectionAngles.y;
  object.bank = -object.projectionAngles.z;
  object.SceneObject::UpdateTransform(1, 1);  // the plain transform, also for a flare
  object.TransformPoints();
  body();

  *camera = savedCamera;
  // Only the placement is put back; cameraMatrix, projection and cameraPoints stay as the body saw
  // them until the next per-frame pass.
  object.camera = savedLink;
  object.position = savedPosition;
  object.scale = savedScale;
  object.pitch = savedPitch;
  object.heading = savedHeading;
  object.bank = savedBank;
}

}  // namespace

void SceneObject::PlanarProjection(double a0, double a1, double a2, double size1, double size2) {
  WithProjectionTransform(*this, a0, a1, a2, [&] {
    for (Polygon& polygon : polygons) {
      if (polygon.IsEdge()) continue;
      Vec3 n;
      FaceNormal(polygon, n);
      // The normal is unnormalised, so a tiny triangle is passed over like one seen edge-on and
      // keeps its old uv and texture.
      if (!(n.z >= 0.01 || n.z <= -0.01)) continue;
      for (int k = 0; k < 3; ++k) {
        const Vec3& p = cameraPoints[size_t(polygon.indices[k])];
        polygon.uv[k][0] = 0.5 + p.x / size1;
        polygon.uv[k][1] = 0.5 - p.y / size2;
      }
      polygon.texture = texture;
    }
  });
}

void SceneObject::SphericalProjection(double a0, double a1, double a2) {
  constexpr double kPi = 3.141592653589793;
  WithProjectionTransform(*this, a0, a1, a2, [&] {
    for (Polygon& polygon : polygons) {
      if (polygon.IsEdge()) continue;
      double lat[3], lon[3];
      for (int k = 0; k < 3; ++k) {
        const Vec3& p = cameraPoints[size_t(polygon.indices[k])];
        double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // A corner on the centre has no direction; this gives it uv (0.75, 0.5) instead of
        // dividing by zero.
        if (r == 0.0) r = 0.0001;
        lat[k] = std::asin(p.y / r);
        if (std::cos(lat[k]) == 0.0) lat[k] = lat[k] * 0.9999000099990001;
        // Rounding can push the quotient a hair past 1; asin would then give NaN.
        lon[k] = std::asin(std::clamp(p.z / (r * std::cos(lat[k])), -1.0, 1.0));
        // asin covers only the +x half; mirroring extends the range to -pi/2..3pi/2, with the seam
        // at -z.
        if (p.x <= 0.0) lon[k] = kPi - lon[k];
      }
      bool backHigh = false, backLow = false;
      for (int k = 0; k < 3; ++k) {
        if (lon[k] > kPi && lon[k] <= 1.5 * kPi) backHigh = true;
        if (lon[k] >= -0.5 * kPi && lon[k] < 0.0) backLow = true;
      }
      // Keeps a triangle across the seam from running backwards over the whole map: corners at u
      // 0.95 and 0.05 become 0.95 and 1.05.
      if (backHigh && backLow)
        for (double& l : lon)
          if (l >= -0.5 * kPi && l < 0.0) l += 2.0 * kPi;
      for (int k = 0; k < 3; ++k) {
        polygon.uv[k][0] = (lon[k] + kPi / 2) * 0.15915494309189535;
        polygon.uv[k][1] = (kPi / 2 - lat[k]) * 0.3183098861837907;
      }
      polygon.texture = texture;
    }
  });
}

FlareObject::FlareObject(double side, TextureEntry* lensTexture) {
  texture = lensTexture;
  BuildQuad(side, side, 0xFFFFFF);
  ComputeExtents();
  camera = nullptr;
  // extents.x equals the side, so the right corners get u = 0.5 + 0.5 / 1.01, about 0.995. With a
  // side of 0 the normals vanish and the division is not reached.
  PlanarProjection(0.0, 0.0, 0.0, extents.x * 1.01, extents.y * 1.01);
}

}  // namespace vt
