/*
 * Flattens the event lists of a timeline into one sorted list of start ticks, steps back and forth
 * through such a list by binary search, and names the scenes a tick shows. PreviousStart and
 * NextStart rely on ascending order, which EventStarts provides. ScenesPlaying doesn't use the
 * list: it asks ChooseScenes.
 */
#include "tools/play/TimelineMarks.h"

#include <algorithm>

#include "script/SceneChoice.h"
#include "script/TimelineEvents.h"

namespace vt::tool {
namespace {

// Starts this close to `now` count as being at it, so rounding can't make a jump land where it
// began: from 99.9999999, NextStart skips a start at 100.
constexpr double kHair = 1e-6;

template <class Event, class StartOf>
void AddStarts(const EventList& list, StartOf startOf, std::vector<double>& starts) {
  for (int32_t i = 0; i < list.count; ++i) starts.push_back(startOf(*const_cast<EventList&>(list).At<Event>(i)));
}

}  // namespace

std::vector<double> EventStarts(const Timeline& t) {
  std::vector<double> starts;
  auto start = [](const auto& e) { return double(e.start); };
  auto time = [](const auto& e) { return double(e.time); };
  AddStarts<PlaySceneEvent>(t.playSceneEvents, start, starts);
  AddStarts<CrossfadeEvent>(t.crossfadeEvents, start, starts);
  AddStarts<RenderToPictureEvent>(t.renderToPictureEvents, start, starts);
  AddStarts<SwitchKeysEvent>(t.switchKeysEvents, time, starts);
  AddStarts<PictureLayerEvent>(t.pictureLayerEvents, start, starts);
  AddStarts<FadeEvent>(t.fadeEvents, start, starts);
  AddStarts<SceneSettingEvent>(t.sceneSettingEvents, time, starts);
  AddStarts<RotateTextureEvent>(t.rotateTextureEvents, time, starts);
  AddStarts<RotatePictureEvent>(t.rotatePictureEvents, start, starts);
  AddStarts<ShowTextEvent>(t.showTextEvents, start, starts);
  AddStarts<SwitchMusicEvent>(t.switchMusicEvents, time, starts);
  if (t.musicStart != -1) starts.push_back(t.musicStart);
  if (t.exitTime != -1) starts.push_back(t.exitTime);
  std::sort(starts.begin(), starts.end());
  // std::unique drops only equal neighbours, so the sort has to come first.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

double PreviousStart(const std::vector<double>& starts, double now, double margin) {
  // The start in front of the first one at or past the limit is the answer. With starts 0, 100 and
  // 200, now 205 and margin 10, the limit is just under 195, which gives 100.
  auto it = std::lower_bound(starts.begin(), starts.end(), now - margin - kHair);
  if (it != starts.begin()) return *(it - 1);
  // Within the margin of the first start: that one.
  return !starts.empty() && starts.front() < now - kHair ? starts.front() : now;
}

double NextStart(const std::vector<double>& starts, double now) {
  auto it = std::upper_bound(starts.begin(), starts.end(), now + kHair);
  return it == starts.end() ? now : *it;
}

std::string ScenesPlaying(const Timeline& timeline, double now) {
  const SceneChoice choice = ChooseScenes(timeline, now);
  if (!choice.play) return "";
  if (!choice.fade) return choice.play->sceneName;
  // Past its end the fade's scene stands alone; at the end tick itself both names still show.
  if (now > choice.fade->end) return choice.fade->sceneName;
  return std::string(choice.play->sceneName) + " > " + choice.fade->sceneName;
}

}  // namespace vt::tool
