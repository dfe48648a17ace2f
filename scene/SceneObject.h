// An object of a scene: its mesh with per-point scratch arrays, its single surface, its motion
// path and its per-frame object-to-camera transform; and FlareObject, the camera-facing textured
// square that carries a light's lens flare.
//
// Objects are built by the readers at load time and every per-point array is sized then, so
// nothing is allocated while drawing. The per-frame order is: EvaluateMotion, UpdateTransform,
// TransformPoints, ProjectPoints, then one of the pipeline's draw routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/MotionKey.h"
#include "scene/Polygon.h"
#include "scene/TextureEntry.h"
#include "scene/Vec3.h"

namespace vt {

class Camera;
class GraphicsDevice;
class Light;
struct ObjectFile;
class PictureList;

class SceneObject {
 public:
  SceneObject() = default;
  virtual ~SceneObject() = default;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // Virtual operations.
  virtual int32_t IsFlare() const { return 0; }
  // cameraMatrix and projection from position, angles, scale and camera, for a render target
  // of width x height pixels.
  virtual void UpdateTransform(int32_t width, int32_t height);
  // Adds one light's contribution to one colour sum (point and normal in camera space).
  virtual void LightVertex(const Vec3& point, Vec3& colour, const Vec3& normal, const Light& light);

  // Readers. LoadObjectFile fills mesh, surface and texture from an object file;
  // ReadSurfaceFlags only smoothing, outline and transparency. False, with one line on stderr
  // naming the file, when the file cannot be opened or is malformed (the object is then left
  // as it was). The overloads with `reason` print nothing and say why instead.
  // Without a `device` the image map is recorded (imageFile, mapKind) but not loaded.
  bool LoadObjectFile(const char* path);
  bool LoadObjectFile(const char* path, std::string& reason);
  bool ReadSurfaceFlags(const char* path);
  bool ReadSurfaceFlags(const char* path, std::string& reason);
  // The steps of LoadObjectFile after the parse: mesh and surface from the record; the image
  // map's texture (false when it cannot be loaded, leaving the object untextured); the texture
  // coordinates from the map kind, flags and size.
  void TakeObjectFile(ObjectFile&& file, const char* path);
  bool LoadImageMapTexture();
  void ProjectImageMap(uint16_t textureFlags, bool sized);

  // Mesh helpers.
  void AllocatePoints(int32_t count);  // points and the four per-point arrays
  void BuildQuad(double width, double height, uint32_t colour);
  void ComputeExtents();
  // Texture projections: the points are turned by angles (-a0, -a1, -a2) (pitch, heading, bank,
  // degrees) and u = 0.5 + x' / size1, v = 0.5 - y' / size2. The planar one textures only the
  // triangles whose turned normal has |z| >= 0.01; the spherical one textures every triangle.
  void PlanarProjection(double a0, double a1, double a2, double size1, double size2);
  void SphericalProjection(double a0, double a1, double a2);

  // Per frame.
  void TransformPoints();                // cameraPoints = [points 1] · cameraMatrix
  void ProjectPoints();                  // screenPoints for every camera point with z > 0
  void ProjectPoint(Vec3& point) const;  // camera space to (sx, sy, z), in place

  // Lighting helpers.
  // Unnormalised (P1 - P0) × (P2 - P0) from cameraPoints; (0, 0, 0) for an edge.
  void FaceNormal(const Polygon& polygon, Vec3& normal) const;
  void ComputeVertexNormals();
  void ClearColours();
  void FillColours(const double* colour);  // r, g, b
  void LightAllPoints(const Light& light);

  Camera* camera = nullptr;
  Vec3 position;
  double pitch = 0.0;  // degrees
  double heading = 0.0;
  double bank = 0.0;
  Vec3 scale{1.0, 1.0, 1.0};
  Vec3 extents;            // twice the largest absolute coordinate per axis
  int32_t pointCount = 0;  // 0 for an object without mesh
  int32_t polygonCount = 0;
  std::vector<Vec3> points;  // object space, scene units
  std::vector<Polygon> polygons;
  SceneObject* next = nullptr;  // next object of the same RenderList
  TextureEntry* texture = nullptr;
  Vec3 projectionAngles;  // scratch of the texture projections
  PictureList* textureCache = nullptr;
  Vec3 textureSize;  // surface texture size × 101
  std::vector<Vec3> cameraPoints;
  std::vector<Vec3> screenPoints;  // sx, sy, camera z
  std::vector<Vec3> normals;       // per-point normal sums
  std::vector<Vec3> colours;       // per-point colour sums r, g, b
  double cameraMatrix[4][3] = {};
  double projection[4][4] = {};
  int32_t keyCount = 0;
  const MotionKey* keys = nullptr;
  // Room made at start-up for a path a key switch may bring: no path of its own to hand on
  // (CopyKeysFrom stops at it) until a copy gives it one.
  bool keyRoom = false;
  uint8_t smoothing = 0;
  uint8_t outline = 0;
  double transparency = 0.0;         // 0..1 (TRAN / 255)
  GraphicsDevice* device = nullptr;  // the readers load the image map's texture on it
  std::string surfaceName;           // first surface name; empty when none

  // What the readers found, kept for inspection.
  std::string sourceFile;             // the object file, as named by the scene
  uint32_t surfaceColour = 0xFFFFFF;  // the first surface's COLR (also every polygon's colour)
  std::string mapKind;                // "Planar Image Map", ...; empty when none
  std::string imageFile;              // as written in the file; empty when none
  // The entry `texture` points at when the cache does not own it (a failed load).
  std::unique_ptr<TextureEntry> ownedTexture;
};

// A light's lens flare: a double-sided square of the lens texture that faces the camera.
class FlareObject : public SceneObject {
 public:
  // A square of side `side` centred on the origin, textured with `lensTexture` with a 1 % margin.
  FlareObject(double side, TextureEntry* lensTexture);
  ~FlareObject() override = default;

  int32_t IsFlare() const override { return 1; }
  // The square turned to face the camera and scaled by `intensity`.
  void UpdateTransform(int32_t width, int32_t height) override;
  void LightVertex(const Vec3&, Vec3&, const Vec3&, const Light&) override {}  // flares are not lit

  // The fade state; the pipeline's lens flare drawing keeps it (it lives as long as the scene).
  // The size the fades run to: the scene's flare size as of the flare's last draw, so a change
  // of the setting shows from the next frame on.
  double flareSize = 1.0;
  double fadeOutStart = -1.0;  // ms when a shrink began; -1 when none runs
  double fadeInStart = -1.0;   // ms when a growth began; -1 when none runs
  double intensity = 0.0;      // current size factor, 0..flareSize
  double intensityAtStart = 0.0;
};

}  // namespace vt
