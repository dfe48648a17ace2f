// Room for key switches, made at start-up. A key switch hands motion paths from one scene to
// another position by position, and a scene that receives more paths than it has objects or
// lights grows empty ones to hold them. Growing them before the first frame keeps those
// allocations out of the frames.
#pragma once

#include "scene/NamedList.h"
#include "script/Timeline.h"

namespace vt {

class Scene;

// When the timeline switches keys: gives every scene in `scenes`, and the key-save scene, as
// many objects in each render list and as many lights as the largest scene has. The objects and
// lights added carry no mesh and no path, so they draw and light nothing, and are marked as
// room: a key copy from their scene stops before them, as it would have without them.
void PrepareKeySwitchRoom(const Timeline& timeline, SceneList& scenes, Scene& keySave);

}  // namespace vt
