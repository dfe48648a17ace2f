// Finding an object of a loaded scene by the name of its first surface, as the script names the
// objects whose textures it turns.
#pragma once

namespace vt {

class Scene;
class SceneObject;

// The first object, in the order flat, smooth, additive, additive outline, wire, whose first
// surface is `name`; null when none is.
SceneObject* FindObjectBySurfaceName(Scene& scene, const char* name);

}  // namespace vt
