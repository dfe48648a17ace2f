/*
 * Scans the play events and then the crossfades, ignoring those that start after `now`, and
 * settles what plays before deciding whether a fade runs over it.
 */
#include "script/SceneChoice.h"

namespace vt {

SceneChoice ChooseScenes(const Timeline& timeline, double now) {
  SceneChoice choice;
  for (int32_t i = 0; i < timeline.playSceneEvents.count; ++i) {
    auto* e = timeline.playSceneEvents.At<PlaySceneEvent>(i);
    if (now - e->start < 0) continue;
    if (!choice.play || e->start > choice.play->start) choice.play = e;
  }
  if (!choice.play) return choice;

  // The latest started crossfade, and the one it overtook.
  CrossfadeEvent* fade = nullptr;
  CrossfadeEvent* overtaken = nullptr;
  for (int32_t i = 0; i < timeline.crossfadeEvents.count; ++i) {
    auto* e = timeline.crossfadeEvents.At<CrossfadeEvent>(i);
    if (now - e->start < 0) continue;
    if (!fade) {
      fade = e;
    } else if (e->start > fade->start) {
      overtaken = fade;
      fade = e;
    }
  }
  // Must precede the fade test, which compares with the updated scene. Play at 2, fades at 4 and
  // 9, now 10: fade 4 becomes the scene and 9 fades over it.
  if (overtaken && overtaken->start > choice.play->start) choice.play = overtaken;
  if (fade && fade->start > choice.play->start) choice.fade = fade;
  return choice;
}

}  // namespace vt
