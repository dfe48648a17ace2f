// One of a scene's five object lists, with the drawing parameters the scene frame copies into
// it before each frame. Objects are linked through their own `next`.
#pragma once

#include <cstdint>
#include <vector>

namespace vt {

class GraphicsDevice;
class Light;
class SceneObject;
class Surface;
class VertexBatch;
struct Polygon;

class RenderList {
 public:
  void Append(SceneObject* object);
  int32_t Count() const;
  // polygonIndex of every polygon of every object, in list and object order; sets each
  // polygon's owner.
  void BuildPolygonIndex();

  // Scene frame.
  void AnimateObjects(double t);  // every object's path at t
  // width/height into each object and the frame's milliseconds into each flare, then the transforms
  void UpdateTransforms(uint32_t nowMs);

  // List draw operations; `lights` is the head of the scene's light list.
  void DrawSmoothList(Light* lights);
  void DrawFlatList(Light* lights);
  void DrawWireList(Light* lights);
  void DrawAdditiveOutlineList(Light* lights);
  void DrawAdditiveList(Light* lights);

  SceneObject* head = nullptr;
  SceneObject* tail = nullptr;
  std::vector<Polygon*> polygonIndex;  // built at load for flat, smooth and wire lists
  int32_t polygonTotal = 0;
  int32_t height = 0;
  int32_t width = 0;
  const double* ambient = nullptr;  // the scene's r, g, b
  double fogDistance = 0.0;
  uint8_t hideTransparentInFog = 1;  // additiveOutlineList
  double flareSize = 1.0;            // flatList
  GraphicsDevice* device = nullptr;
  VertexBatch* triangleBatch = nullptr;
  VertexBatch* lineBatch = nullptr;  // additiveOutlineList
  Surface* flareSurface = nullptr;   // flatList
  uint8_t slowFlares = 0;            // flatList
};

}  // namespace vt
