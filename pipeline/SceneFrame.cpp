// The scene frame: clear, animate, transform and draw the five lists.
// Placeholder definitions so everything links; replaced by the scene frame.
#include "scene/Scene.h"

namespace vt {

void Scene::RenderFrame(double) {}
void Scene::AnimateLights(double) {}
void RenderList::AnimateObjects(double) {}
void RenderList::UpdateTransforms() {}

}  // namespace vt
