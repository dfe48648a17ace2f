// The list draw operations and the per-object draw routines.
// Placeholder definitions so everything links; replaced by the draw routines.
#include "scene/Scene.h"

namespace vt {

void RenderList::DrawSmoothList(Light*) {}
void RenderList::DrawFlatList(Light*) {}
void RenderList::DrawWireList(Light*) {}
void RenderList::DrawAdditiveOutlineList(Light*) {}
void RenderList::DrawAdditiveList(Light*) {}

void SceneObject::Draw(Light*) {}
void SceneObject::DrawSmooth(Light*) {}
void SceneObject::DrawSmoothTextured(Light*) {}
void SceneObject::DrawFlat(Light*) {}
void SceneObject::DrawFlatOutlined(Light*) {}
void SceneObject::DrawWire(Light*) {}
void SceneObject::DrawFlatTexturedOutlined(Light*) {}

}  // namespace vt
