// Lens flares: the camera-facing update and the occlusion-tested additive draw.
// Placeholder definitions so everything links; replaced by the lens flares.
#include "scene/SceneObject.h"

namespace vt {

void FlareObject::UpdateTransform() { SceneObject::UpdateTransform(); }
void FlareObject::Draw(Light*) {}

}  // namespace vt
