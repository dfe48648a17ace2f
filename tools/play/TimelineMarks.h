// What the preview reads from a timeline besides playing it: the ticks where events start (for
// jumping from one to the next) and the scenes a tick shows (for the overlay).
#pragma once

#include <string>
#include <vector>

#include "script/Timeline.h"

namespace vt::tool {

// Every tick at which an event of any kind starts, the music starts or the show ends, sorted,
// each once.
std::vector<double> EventStarts(const Timeline& timeline);

// The latest start before `now` - `margin` (by more than a hair), else the first start before
// `now`, or `now` when there is none; and the earliest start after `now`, or `now`.
double PreviousStart(const std::vector<double>& starts, double now, double margin = 0.0);
double NextStart(const std::vector<double>& starts, double now);

// The scene the frame at `now` plays, as the player chooses it: "name", "from > to" inside a
// crossfade, "" before any.
std::string ScenesPlaying(const Timeline& timeline, double now);

}  // namespace vt::tool
