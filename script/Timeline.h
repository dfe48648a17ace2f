// The script's timed commands as records: one event list per kind, the music start and the exit
// time. The parser makes them once at start-up; the player walks them every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/NamedList.h"

namespace vt {

struct Timeline {
  EventList playSceneEvents;
  EventList crossfadeEvents;
  EventList switchKeysEvents;
  EventList pictureLayerEvents;
  EventList fadeEvents;
  EventList sceneSettingEvents;
  EventList rotateTextureEvents;
  EventList renderToPictureEvents;
  EventList rotatePictureEvents;
  EventList showTextEvents;
  EventList switchMusicEvents;
  int32_t musicStart = -1;  // `playmusic`, or -1
  int32_t exitTime = -1;    // `exit`, or -1
  // Owns the records the parser made; the lists only link them. Items appended to the lists
  // from elsewhere are not owned.
  std::vector<std::unique_ptr<ListItem>> ownedEvents;
};

// Reads every timed command of the zero-terminated script into `timeline`, shifting times by
// the running `timeadd` offset and reading `repeat` blocks once per pass.
void ParseTimeline(const char* script, Timeline& timeline);

}  // namespace vt
