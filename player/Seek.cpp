// Seeking: the show as a fixed-step play from tick 0 would leave it just before a given tick.
//
// A frame is a function of its tick and of what earlier frames left behind: the one-shot events
// (scene settings, key switches, music switches) and the texture rotations, which turn each
// object's projection a little further every frame. A seek puts back the start state and then
//  - replays the frames of every one-shot event before the target, each with the frame before
//    it (a key switch inside a crossfade reads the scene time the previous frame drew), so the
//    events take effect in the order and with the values a straight play gives them;
//  - turns each rotating texture by the sum of its per-frame steps on the play's frame grid;
//  - cues the music to the sample the target tick has in that play.
// Not recomputed: the slow lens-flare fades (they follow what was visible over the last
// frames; after a seek they fade from where they stood), and the scene time a key switch inside a
// crossfade reads from a scene last drawn more than one frame before it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/Music.h"
#include "platform/DemoTicks.h"
#include "player/DemoPlayer.h"
#include "player/StartState.h"
#include "scene/ObjectBySurface.h"
#include "scene/Scene.h"
#include "script/LoadCommands.h"
#include "script/TimelineEvents.h"

namespace vt {
namespace {

std::unique_ptr<Scene> KeysOf(const Scene& scene) {
  auto holder = std::make_unique<Scene>();
  holder->CopyKeysFrom(scene);
  return holder;
}

// The frame grid of a fixed-step play from tick 0, computed as the offline renderer does.
double GridTick(int64_t frame, int32_t fps) { return TickOfFrame(frame, fps); }

// The first frame at or after `tick`: the one in which an event at that time takes effect.
int64_t FirstFrameFrom(double tick, int32_t fps) {
  auto frame = int64_t(std::floor(tick * fps / double(kTicksPerSecond)));
  while (frame > 0 && GridTick(frame - 1, fps) >= tick) --frame;
  while (GridTick(frame, fps) < tick) ++frame;
  return std::max<int64_t>(frame, 0);
}

// Sample frames from the frame grid's tick `from` to `now`, on the music's 44.1 kHz clock.
int64_t SamplesBetween(double from, double now) {
  return int64_t(std::floor((now - from) * double(kFramesPerTick) + 1e-6));
}

}  // namespace

void DemoPlayer::KeepStartState() {
  auto kept = std::make_unique<StartState>();
  for (Scene* scene = scenes_.head; scene; scene = scene->next) {
    StartState::SceneSettings s;
    s.scene = scene;
    s.keys = KeysOf(*scene);
    s.hideTransparentInFog = scene->hideTransparentInFog;
    s.flareSize = scene->flareSize;
    s.slowFlares = scene->slowFlares;
    s.currentTime = scene->currentTime;
    kept->scenes.push_back(std::move(s));
    for (RenderList Scene::*member : Scene::kListOrder)
      for (SceneObject* object = (scene->*member).head; object; object = object->next)
        if (object->IsFlare() == 1) {
          auto* f = static_cast<FlareObject*>(object);
          kept->flares.push_back({f, f->flareSize, f->fadeOutStart, f->fadeInStart, f->intensity, f->intensityAtStart});
        }
  }
  kept->keySaveKeys = KeysOf(keySave_);
  for (int32_t i = 0; i < timeline_.crossfadeEvents.count; ++i)
    kept->crossfadeOffsets.push_back(timeline_.crossfadeEvents.At<CrossfadeEvent>(i)->offset);
  for (int32_t i = 0; i < timeline_.rotateTextureEvents.count; ++i) {
    auto* e = timeline_.rotateTextureEvents.At<RotateTextureEvent>(i);
    Scene* scene = scenes_.FindByName(e->sceneName);
    SceneObject* object = scene ? FindObjectBySurfaceName(*scene, e->objectName) : nullptr;
    bool seen = false;
    for (const StartState::Projection& p : kept->projections) seen = seen || p.object == object;
    if (object && !seen) kept->projections.push_back({object, object->projectionAngles, object->polygons});
  }
  for (const LoadCommandLine& line : ReadLoadCommands(script_)) {
    if (line.command != LoadCommand::LoadMod && line.command != LoadCommand::LoadStream) continue;
    kept->musicFile = line.arguments.file;
    kept->musicIsModule = line.command == LoadCommand::LoadMod;
  }
  startState_ = std::move(kept);
}

void DemoPlayer::RestoreStartState() {
  if (!startState_) KeepStartState();
  const StartState& kept = *startState_;
  for (const StartState::SceneSettings& s : kept.scenes) {
    s.scene->CopyKeysFrom(*s.keys);
    s.scene->hideTransparentInFog = s.hideTransparentInFog;
    s.scene->flareSize = s.flareSize;
    s.scene->slowFlares = s.slowFlares;
    s.scene->currentTime = s.currentTime;
  }
  for (const StartState::FlareFade& f : kept.flares) {
    f.flare->flareSize = f.flareSize;
    f.flare->fadeOutStart = f.fadeOutStart;
    f.flare->fadeInStart = f.fadeInStart;
    f.flare->intensity = f.intensity;
    f.flare->intensityAtStart = f.intensityAtStart;
  }
  keySave_.CopyKeysFrom(*kept.keySaveKeys);
  keySave_.name[0] = '\0';
  keySave_.currentTime = 0.0;
  keysSource_ = nullptr;
  timeShift_ = 0.0;
  for (int32_t i = 0; i < timeline_.crossfadeEvents.count; ++i)
    timeline_.crossfadeEvents.At<CrossfadeEvent>(i)->offset = kept.crossfadeOffsets[size_t(i)];
  for (int32_t i = 0; i < timeline_.sceneSettingEvents.count; ++i)
    timeline_.sceneSettingEvents.At<SceneSettingEvent>(i)->done = false;
  for (int32_t i = 0; i < timeline_.switchKeysEvents.count; ++i)
    timeline_.switchKeysEvents.At<SwitchKeysEvent>(i)->done = false;
  RestoreProjections();
}

void DemoPlayer::RestoreProjections() {
  for (const StartState::Projection& p : startState_->projections) {
    p.object->projectionAngles = p.angles;
    for (size_t i = 0; i < p.polygons.size() && i < p.object->polygons.size(); ++i) {
      std::memcpy(p.object->polygons[i].uv, p.polygons[i].uv, sizeof p.polygons[i].uv);
      p.object->polygons[i].texture = p.polygons[i].texture;
    }
  }
}

bool DemoPlayer::SeekTo(double now, int32_t fps) {
  // Silent while the frames before `now` are replayed (nor followed on their clock); cued at the end.
  if (music_) music_->Stop();
  RestoreStartState();

  // The frames in which one-shot events before `now` took effect, each after the frame before
  // it. The music is left alone meanwhile: switches count as done, the start as made.
  std::vector<int64_t> frames;
  auto addEventFrame = [&](int32_t time) {
    int64_t frame = FirstFrameFrom(time, fps);
    if (GridTick(frame, fps) >= now) return;
    if (frame > 0) frames.push_back(frame - 1);
    frames.push_back(frame);
  };
  for (int32_t i = 0; i < timeline_.sceneSettingEvents.count; ++i)
    addEventFrame(timeline_.sceneSettingEvents.At<SceneSettingEvent>(i)->time);
  for (int32_t i = 0; i < timeline_.switchKeysEvents.count; ++i)
    addEventFrame(timeline_.switchKeysEvents.At<SwitchKeysEvent>(i)->time);
  // And the frame before `now`: a frame reads what its scenes' previous draw left (the flares'
  // size, the scene time a key switch reads).
  int64_t previous = FirstFrameFrom(now, fps) - 1;
  if (previous >= 0) frames.push_back(previous);
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  std::vector<bool> switchesMade;
  for (int32_t i = 0; i < timeline_.switchMusicEvents.count; ++i) {
    auto* e = timeline_.switchMusicEvents.At<SwitchMusicEvent>(i);
    switchesMade.push_back(e->done);
    e->done = true;
  }
  bool musicPlaying = music_ && music_->playing;
  if (music_) music_->playing = true;
  for (int64_t frame : frames) {
    double tick = GridTick(frame, fps);
    if (timeline_.exitTime != -1 && tick >= timeline_.exitTime) break;
    Frame(tick);
  }
  if (music_) music_->playing = musicPlaying;
  for (int32_t i = 0; i < timeline_.switchMusicEvents.count; ++i)
    timeline_.switchMusicEvents.At<SwitchMusicEvent>(i)->done = switchesMade[size_t(i)];

  // Texture rotations: each frame of the grid before `now` turned the projection by
  // (tick − start) × rate, added up in the order the frames add them.
  RestoreProjections();
  std::vector<SceneObject*> turned;
  for (int64_t frame = 0; GridTick(frame, fps) < now; ++frame) {
    double tick = GridTick(frame, fps);
    for (int32_t i = 0; i < timeline_.rotateTextureEvents.count; ++i) {
      auto* e = timeline_.rotateTextureEvents.At<RotateTextureEvent>(i);
      if (!(tick - e->time >= 0 && tick < e->end)) continue;
      Scene* scene = scenes_.FindByName(e->sceneName);
      SceneObject* object = scene ? FindObjectBySurfaceName(*scene, e->objectName) : nullptr;
      if (!object) continue;
      if (std::find(turned.begin(), turned.end(), object) == turned.end()) turned.push_back(object);
      double d = tick - e->time;
      object->projectionAngles =
          Vec3{object->projectionAngles[0] + d * e->rates[0], object->projectionAngles[1] + d * e->rates[1],
               object->projectionAngles[2] + d * e->rates[2]};
    }
  }
  for (SceneObject* object : turned)
    object->PlanarProjection(object->projectionAngles[0], object->projectionAngles[1], object->projectionAngles[2],
                             object->textureSize[2] * 1.01, object->textureSize[1] * 1.01);

  return Cue(now, fps);
}

// Tick 0 is the start state itself: no frame before it to replay, no texture turned, no switch
// made and the music not started (its first frame starts it).
bool DemoPlayer::Rewind() { return SeekTo(0.0, kTicksPerSecond); }

bool DemoPlayer::CueMusic(double now, int32_t fps) {
  musicStopped_ = false;
  return Cue(now, fps);
}

bool DemoPlayer::Cue(double now, int32_t fps) {
  if (!music_) return true;
  if (!startState_) KeepStartState();
  const StartState& kept = *startState_;
  // What is loaded now: the latest switch made, else the load phase's music.
  const SwitchMusicEvent* loaded = nullptr;
  for (int32_t i = 0; i < timeline_.switchMusicEvents.count; ++i) {
    auto* e = timeline_.switchMusicEvents.At<SwitchMusicEvent>(i);
    if (e->done && (!loaded || e->time >= loaded->time)) loaded = e;
  }
  // What a straight play hears at `now`: the latest of the music start and the switches made
  // before the frame of `now`; a switch or a start due in that frame is left to it.
  const SwitchMusicEvent* wanted = nullptr;
  double wantedFrom = 0.0;
  for (int32_t i = 0; i < timeline_.switchMusicEvents.count; ++i) {
    auto* e = timeline_.switchMusicEvents.At<SwitchMusicEvent>(i);
    double tick = GridTick(FirstFrameFrom(e->time, fps), fps);
    e->done = tick < now;
    if (e->done && (!wanted || tick >= wantedFrom)) {
      wanted = e;
      wantedFrom = tick;
    }
  }
  double startTick = timeline_.musicStart != -1 ? GridTick(FirstFrameFrom(timeline_.musicStart, fps), fps) : now;
  music_->playing = startTick < now;

  const char* file = wanted ? wanted->fileName : kept.musicFile.c_str();
  const char* loadedFile = loaded ? loaded->fileName : kept.musicFile.c_str();
  bool isModule = !wanted && kept.musicIsModule;
  if (std::strcmp(file, loadedFile) != 0 || (wanted != nullptr) != (loaded != nullptr)) {
    if (!(isModule ? music_->LoadModule(file) : music_->LoadStream(file))) return false;
  }
  if (musicStopped_) {
    music_->Stop();
    return true;
  }
  // The start plays from the position its frame's tick gives; a switch from the beginning.
  if (music_->playing && (!wanted || startTick > wantedFrom)) {
    int64_t first = int64_t(int32_t(startTick) - timeline_.musicStart) * kFramesPerTick;
    if (kept.musicIsModule && !wanted) first = 0;
    return music_->PlayFromFrame(std::max<int64_t>(first, 0) + SamplesBetween(startTick, now));
  }
  if (wanted) return music_->PlayFromFrame(SamplesBetween(wantedFrom, now));
  music_->Stop();
  return true;
}

}  // namespace vt
