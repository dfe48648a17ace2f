// Which scene a frame shows: the play event that started last (the first written among equal
// starts), unless a crossfade overtaken by a later one started after it, which then plays as
// the scene; and the crossfade that started last, when it started after what plays, fading
// from that scene into its own.
#pragma once

#include "script/Timeline.h"
#include "script/TimelineEvents.h"

namespace vt {

struct SceneChoice {
  PlaySceneEvent* play = nullptr;  // null: nothing has started yet
  CrossfadeEvent* fade = nullptr;  // null: `play` alone
};

SceneChoice ChooseScenes(const Timeline& timeline, double now);

}  // namespace vt
