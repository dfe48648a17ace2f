// One frame of the show: music, render-to-picture passes, the playing scene (or a crossfade),
// one-shot scene settings, texture rotation, picture layers, texts and the fade, in that order.
// Every event list is walked in full each frame; names are looked up each time, and an event
// naming something that was never loaded is skipped for the frame.
#include <cstring>

#include "audio/Music.h"
#include "effects/PictureLayer.h"
#include "effects/RenderToPicture.h"
#include "effects/TextLayer.h"
#include "pipeline/SceneFrame.h"
#include "platform/DemoTicks.h"
#include "platform/MillisecondClock.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "scene/ObjectBySurface.h"
#include "scene/Picture.h"
#include "scene/Scene.h"
#include "scene/TextItem.h"
#include "script/SceneChoice.h"
#include "script/TimelineEvents.h"
#include "text/KeyMap.h"

namespace vt {
namespace {

// from + (to − from) / (end − start) × (now − start); a zero span keeps the from-value.
double Interpolate(double from, double to, int32_t start, int32_t end, double now) {
  // Both ends are widened before subtracting, so the span of two far-apart ticks cannot overflow
  // int32_t.
  double span = double(end) - double(start);
  if (span == 0.0) return from;
  // Nothing is clamped: callers test IsActive first, since a time outside the span would run past
  // the end values. From 10 to 20 over ticks 100 to 300, tick 150 gives 10 + 10 / 200 × 50 = 12.5.
  return from + (to - from) / span * (now - start);
}

// Both ends count as active, so an event with equal start and end is active only in a frame that
// falls exactly on that tick.
bool IsActive(int32_t start, int32_t end, double now) { return now - start >= 0 && now <= end; }

// Scene time of a play-like event.
double SceneTime(const PlaySceneEvent& e, double now) { return (now - e.start) * e.speed + e.offset; }

// The started event with the greatest start; among equal starts the first in the list.
template <class Event, class StartOf>
Event* LatestStarted(EventList& list, double now, StartOf startOf) {
  Event* chosen = nullptr;
  for (int32_t i = 0; i < list.count; ++i) {
    auto* e = list.At<Event>(i);
    if (now - startOf(*e) < 0) continue;
    // The list need not be sorted, and an event's end is not looked at. With starts 100, 200 and
    // 200 at tick 250, the strict comparison keeps the second entry.
    if (!chosen || startOf(*e) > startOf(*chosen)) chosen = e;
  }
  return chosen;
}

}  // namespace

void DemoPlayer::Frame(double now) {
  // Ticks spent loading switched music are taken off first, so the steps below work in show time.
  // SwitchMusic may raise the shift during this frame, but the frame goes on with the tick
  // computed here.
  now = now - timeShift_;
  if (timeline_.exitTime != -1 && now >= timeline_.exitTime) EndProcess(1);

  // The start comes before the switches, so when both fall due in one frame the switched file is
  // the one left playing.
  StartMusic(now);
  SwitchMusic(now);
  if (music_) music_->FollowClock(now);
  // Read after a music switch has loaded: the flares fade by the time the frame is drawn at.
  const uint32_t frameMilliseconds = millisecondClock_();
  device_->BeginScene();
  // These passes come before the scene and the layers, so a picture shown later in this frame
  // holds this frame's rendering. They also precede this frame's settings, rotations and key
  // switch, which reach them one frame later.
  RenderToPictures(now, frameMilliseconds);
  const SceneChoice choice = ChooseScenes(timeline_, now);
  // With no scene to play, layers, texts and fade are not drawn either, and due settings and key
  // switches stay undone until a frame that has one. EndScene must still be called to close the
  // BeginScene above.
  if (!choice.play) {
    device_->EndScene();
    return;
  }
  SwitchKeysEvent* keys = KeySwitch(now);
  ApplySceneSettings(now);
  RotateTextures(now);
  DrawScenes(now, choice, keys, frameMilliseconds);
  DrawPictureLayers(now);
  DrawTexts(now);
  DrawFade(now);
  device_->EndScene();
}

void DemoPlayer::StartMusic(double now) {
  // The playing flag makes this happen once; SeekTo sets it during its replay to keep the music
  // silent. A start tick of -1 means no start. If the start is 1000 and the first frame after it
  // is at 1012.7, Play gets 12, so a late frame does not delay the music.
  if (music_ && !musicStopped_ && timeline_.musicStart != -1 && now >= timeline_.musicStart && !music_->playing) {
    if (!music_->Play(int32_t(now) - timeline_.musicStart)) EndProcess(1);
    music_->playing = true;
  }
}

void DemoPlayer::SwitchMusic(double now) {
  for (int32_t i = 0; i < timeline_.switchMusicEvents.count; ++i) {
    auto* e = timeline_.switchMusicEvents.At<SwitchMusicEvent>(i);
    // While there is no music or it is stopped, the event is passed over without being marked, so
    // it stays pending.
    if (now - e->time < 0 || e->done || !music_ || musicStopped_) continue;
    // Marked first: a switch whose file fails is not tried again by the next frame (a preview
    // plays on without it; the player ends here).
    e->done = true;
    uint32_t t0 = millisecondClock_();
    music_->Free();
    if (!music_->LoadStream(e->fileName)) EndProcess(1);
    music_->Play(0);
    uint32_t t1 = millisecondClock_();
    // The time spent freeing, loading and starting is added to the shift, so the next frame
    // carries on from about where this one stood instead of jumping ahead. Several switches add
    // up.
    timeShift_ = timeShift_ + TicksOfMilliseconds(MillisecondsBetween(t0, t1));
  }
}

void DemoPlayer::RenderToPictures(double now, uint32_t frameMilliseconds) {
  for (int32_t i = 0; i < timeline_.renderToPictureEvents.count; ++i) {
    auto* e = timeline_.renderToPictureEvents.At<RenderToPictureEvent>(i);
    if (!IsActive(e->start, e->end, now)) continue;
    Picture* picture = AsPicture(pictures_.FindByName(e->pictureName));
    Scene* scene = scenes_.FindByName(e->sceneName);
    if (!picture || !scene) continue;
    const FrameOutput output{device_, batchA_, batchB_, flareSurface_};
    // The scene runs on this event's own start, speed and offset, apart from any play event for
    // the same scene. The fallback flag and the depth surface are set by CreateRenderPicture and
    // shared by all render pictures.
    RenderSceneToPicture(output, *picture, *scene, SceneTime(*e, now), frameMilliseconds, pictureFallback_,
                         pictureDepth_, width_, height_);
  }
}

// A switch already made is still returned, so callers must test its done flag. Only the latest is
// considered: with switches at 100 and 110 and frames at 95 and 120, the one at 100 is never made.
SwitchKeysEvent* DemoPlayer::KeySwitch(double now) {
  return LatestStarted<SwitchKeysEvent>(timeline_.switchKeysEvents, now,
                                        [](const SwitchKeysEvent& e) { return e.time; });
}

void DemoPlayer::ApplySceneSettings(double now) {
  for (int32_t i = 0; i < timeline_.sceneSettingEvents.count; ++i) {
    auto* e = timeline_.sceneSettingEvents.At<SceneSettingEvent>(i);
    if (now - e->time < 0 || e->done) continue;
    if (Scene* target = scenes_.FindByName(e->sceneName)) {
      if (e->kind == kHideTransparentInFog) target->hideTransparentInFog = e->flag;
      if (e->kind == kFlareSize) target->flareSize = e->size;
      if (e->kind == kSlowFlares) target->slowFlares = e->flag;
    }
    // The event is used up even if its scene was not found. Settings due in the same frame apply
    // in list order, so the last in the list wins, whatever its time.
    e->done = true;
  }
}

void DemoPlayer::RotateTextures(double now) {
  for (int32_t i = 0; i < timeline_.rotateTextureEvents.count; ++i) {
    auto* e = timeline_.rotateTextureEvents.At<RotateTextureEvent>(i);
    // The end tick is excluded here, unlike in IsActive.
    if (!(now - e->time >= 0 && now < e->end)) continue;
    Scene* target = scenes_.FindByName(e->sceneName);
    SceneObject* object = target ? FindObjectBySurfaceName(*target, e->objectName) : nullptr;
    if (!object) continue;
    double d = now - e->time;
    // The angles add to those the previous frame left, so the turn accumulates: at rate 0.1,
    // frames at 1, 2 and 3 ticks after the start turn it by 0.6 in total. SeekTo repeats this sum
    // and these sizes, so change both together.
    object->PlanarProjection(
        object->projectionAngles[0] + d * e->rates[0], object->projectionAngles[1] + d * e->rates[1],
        object->projectionAngles[2] + d * e->rates[2], object->textureSize[2] * 1.01, object->textureSize[1] * 1.01);
  }
}

void DemoPlayer::DrawScenes(double now, const SceneChoice& choice, SwitchKeysEvent* keys, uint32_t frameMilliseconds) {
  Scene* scene = scenes_.FindByName(choice.play->sceneName);
  if (choice.fade) {
    DrawCrossfade(now, scene, *choice.play, *choice.fade, keys, frameMilliseconds);
  } else {
    DrawSingleScene(now, scene, *choice.play, keys, frameMilliseconds);
  }
}

void DemoPlayer::DrawCrossfade(double now, Scene* scene, const PlaySceneEvent& play, CrossfadeEvent& fade,
                               SwitchKeysEvent* keys, uint32_t frameMilliseconds) {
  Scene* target = scenes_.FindByName(fade.sceneName);
  // The switch comes before the draw because it may change the fade's offset, which SceneTime
  // reads below.
  if (keys && !keys->done && target) SwitchKeysDuringCrossfade(*keys, fade, *target);
  // Both scenes are needed; if either is missing, no scene is drawn. The level runs from 0 to 255:
  // for a fade from 200 to 600, tick 300 gives 100 × 255 / 400 = 63.
  if (scene && target) {
    // A zero span shows the old scene on its start tick and the new one after it.
    int32_t level = fade.end != fade.start ? int32_t((now - fade.start) * 255 / (fade.end - fade.start))
                    : now > fade.start     ? 255
                                           : 0;
    const FrameOutput output{device_, batchA_, batchB_, flareSurface_};
    crossfadeTarget_.Draw(output, *scene, SceneTime(play, now), *target, SceneTime(fade, now), level,
                          frameMilliseconds);
  }
}

void DemoPlayer::SwitchKeysDuringCrossfade(SwitchKeysEvent& keys, CrossfadeEvent& fade, Scene& target) {
  // The saved name tells whose own keys keySave_ holds. They must be saved before the copies below
  // overwrite them. One scene is kept at a time, so a switch on another target replaces the save;
  // RestoreStartState clears the name to force a new one.
  if (std::strcmp(keySave_.name, target.name) != 0) {
    keySave_.CopyKeysFrom(target);
    std::memcpy(keySave_.name, target.name, sizeof keySave_.name);
    // This is the target's scene time at tick 0 under this fade: offset 500, start 200 and speed 2
    // give 500 - 400 = 100.
    keySave_.currentTime = fade.offset - fade.start * fade.speed;
  }
  // This must run before keysSource_ is replaced below, as it belongs to the scene whose keys were
  // handed over last.
  if (keysSource_) keysSource_->currentTime = fade.offset - fade.start * fade.speed;
  // Naming another scene borrows its keys and takes the fade's offset from its scene time, cut to
  // a whole number. Naming the target itself gives back its saved keys.
  if (std::strcmp(keys.sceneName, keySave_.name) != 0) {
    if (Scene* source = scenes_.FindByName(keys.sceneName)) {
      keysSource_ = source;
      fade.offset = int32_t(keysSource_->currentTime);
      target.CopyKeysFrom(*keysSource_);
    }
  } else {
    target.CopyKeysFrom(keySave_);
    // With no scene ever given to the target, the offset stays as it is.
    if (keysSource_) fade.offset = int32_t(keysSource_->currentTime);
  }
  keys.done = true;
}

void DemoPlayer::DrawSingleScene(double now, Scene* scene, const PlaySceneEvent& play, SwitchKeysEvent* keys,
                                 uint32_t frameMilliseconds) {
  // Outside a crossfade the keys are copied straight over, with nothing saved and no offset
  // changed. A missing source still uses up the switch; a missing playing scene leaves it pending.
  if (keys && !keys->done && scene) {
    if (Scene* source = scenes_.FindByName(keys->sceneName)) scene->CopyKeysFrom(*source);
    keys->done = true;
  }
  if (scene)
    RenderSceneFrame(*scene, FrameOutput{device_, batchA_, batchB_, flareSurface_}, SceneTime(play, now),
                     frameMilliseconds);
}

void DemoPlayer::DrawPictureLayers(double now) {
  for (int32_t i = 0; i < timeline_.pictureLayerEvents.count; ++i) {
    auto* e = timeline_.pictureLayerEvents.At<PictureLayerEvent>(i);
    if (!IsActive(e->start, e->end, now)) continue;
    Picture* picture = AsPicture(pictures_.FindByName(e->pictureName));
    if (!picture) continue;
    double x = Interpolate(e->from.x, e->to.x, e->start, e->end, now);
    double y = Interpolate(e->from.y, e->to.y, e->start, e->end, now);
    double w = Interpolate(e->from.width, e->to.width, e->start, e->end, now);
    double h = Interpolate(e->from.height, e->to.height, e->start, e->end, now);
    double alpha = Interpolate(e->from.alpha, e->to.alpha, e->start, e->end, now);
    // Events may share one Picture object, so setting the rectangle, turning it and drawing it
    // must stay together for each event. Active rotations of the same picture are applied one
    // after another in list order.
    picture->SetRect(x, y, w, h);
    for (int32_t j = 0; j < timeline_.rotatePictureEvents.count; ++j) {
      auto* r = timeline_.rotatePictureEvents.At<RotatePictureEvent>(j);
      if (std::strcmp(r->pictureName, e->pictureName) != 0 || !IsActive(r->start, r->end, now)) continue;
      picture->Rotate(r->pivotX, r->pivotY, Interpolate(r->angleFrom, r->angleTo, r->start, r->end, now));
    }
    if (e->additive == 0) {
      DrawPictureLayer(*picture, alpha);
    } else {
      DrawPictureAdditive(*picture, alpha);
    }
  }
}

void DemoPlayer::DrawTexts(double now) {
  for (int32_t i = 0; i < timeline_.showTextEvents.count; ++i) {
    auto* e = timeline_.showTextEvents.At<ShowTextEvent>(i);
    if (!IsActive(e->start, e->end, now)) continue;
    auto* keyMap = static_cast<KeyMap*>(keyMaps_.FindByName(e->keyMapName));
    const char* text = e->text;
    if (e->literal != 1) {
      auto* item = static_cast<TextItem*>(texts_.FindByName(e->text));
      // The load phase ends each loaded text with a zero, so its data can be used as a C string.
      // An unknown name gives null and is skipped below.
      text = item ? item->text.data() : nullptr;
    }
    // A key map has no atlas until a setfont command gives it one.
    if (!keyMap || !keyMap->atlas || !text) continue;
    DrawKeyMapString(*keyMap, Interpolate(e->from.x, e->to.x, e->start, e->end, now),
                     Interpolate(e->from.y, e->to.y, e->start, e->end, now),
                     Interpolate(e->from.size, e->to.size, e->start, e->end, now),
                     Interpolate(e->from.alpha, e->to.alpha, e->start, e->end, now), text);
  }
}

void DemoPlayer::DrawFade(double now) {
  FadeEvent* colourFade =
      LatestStarted<FadeEvent>(timeline_.fadeEvents, now, [](const FadeEvent& e) { return e.start; });
  if (!colourFade) return;
  double d = now - colourFade->start;
  double span = double(colourFade->end) - double(colourFade->start);
  // Direction 0 rises to the level and holds it until a later fade starts; other values fall from
  // the level and then draw nothing. With level 200 over 400 ticks, 100 ticks in gives 50 rising
  // or 150 falling. Testing d < span first also keeps a zero span from being divided by.
  if (colourFade->direction == 0) {
    overlay_.Fade(colourFade->colour, d < span ? d * colourFade->level / span : colourFade->level);
  } else if (d < span) {
    overlay_.Fade(colourFade->colour, colourFade->level - d * colourFade->level / span);
  }
}

}  // namespace vt
