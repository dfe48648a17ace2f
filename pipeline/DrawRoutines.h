// The per-object draw routines, one variant of the polygon scheme each. `lights` is the head of
// the scene's light list, already in camera space; the object's points are transformed and
// projected for this frame. Untextured routines leave their vertices in the frame's batches for
// their list to flush; textured ones bind the object's texture, flush and unbind it.
#pragma once

#include "pipeline/FrameContext.h"

namespace vt {

class Light;
class SceneObject;

// Smooth lit per point from black (no ambient term).
void DrawSmooth(SceneObject& object, Light* lights, const FrameContext& frame);
// Smooth lit per point from the ambient light, textured.
void DrawSmoothTextured(SceneObject& object, Light* lights, const FrameContext& frame);
// Lit per drawn corner with the face normal; only faces towards the camera.
void DrawFlat(SceneObject& object, Light* lights, const FrameContext& frame);
void DrawFlatTextured(SceneObject& object, Light* lights, const FrameContext& frame);
// As DrawFlat, with each triangle's edges into the line batch; fog culls only when the frame
// hides transparent objects in fog.
void DrawFlatOutlined(SceneObject& object, Light* lights, const FrameContext& frame);
void DrawFlatTexturedOutlined(SceneObject& object, Light* lights, const FrameContext& frame);
// Edges only, into the triangle batch, which the wire list flushes as lines.
void DrawWire(SceneObject& object, Light* lights, const FrameContext& frame);

}  // namespace vt
