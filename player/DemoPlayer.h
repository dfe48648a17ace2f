// The single object that holds a run: the script, the registries of scenes and pictures, the
// loaded texts and key maps, one list per kind of timeline event, the device handed over by the
// shell, the music and the timeline's clock fields.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/GraphicsDevice.h"
#include "effects/CrossfadeTarget.h"
#include "effects/OverlayContext.h"
#include "platform/MillisecondClock.h"
#include "scene/NamedList.h"
#include "scene/Scene.h"
#include "script/Timeline.h"

namespace vt {

class VertexBatch;
class Music;
class PlaySceneEvent;
class CrossfadeEvent;
class SwitchKeysEvent;
struct SceneChoice;
class AtlasFont;

// What the player draws with, handed over by whoever set up the device.
struct PlayerOutput {
  GraphicsDevice* device = nullptr;
  int32_t width = 0;  // output size in pixels
  int32_t height = 0;
  VertexBatch* batchA = nullptr;
  VertexBatch* batchB = nullptr;
  Format depthFormat = Format::D24S8;  // of the depth surfaces render-to-picture and crossfades make
};

class DemoPlayer {
 public:
  DemoPlayer();
  ~DemoPlayer();

  // Takes the device, output size and batches; before StartUp.
  void UseOutput(const PlayerOutput& output);
  // Start-up: timeline, crossfade target, loading font, load phase, pre-draw pass.
  bool StartUp(const char* scriptName);
  // The load commands, in script order, with the progress display.
  bool RunLoadPhase();
  // One frame at demo time `now` (ticks).
  void Frame(double now);

  // Seeking, for a preview. Keeps what the timeline changes as it plays (motion keys, scene
  // settings, crossfade offsets, texture projections) as start-up left it; call after StartUp.
  void KeepStartState();
  // Leaves the show as a fixed-step play from tick 0 at `fps` frames per second leaves it just
  // before it draws tick `now`, and cues the music to `now` (see Seek.cpp for what is
  // recomputed and what is not). False when a music file fails to load (the music layer said
  // which and why).
  bool SeekTo(double now, int32_t fps);
  // Plays the music a straight play hears at tick `now`, from its sample, or stops it when none
  // plays yet. Also resumes after a pause (music->Stop()).
  bool CueMusic(double now, int32_t fps);

  const char* script = nullptr;  // zero-terminated script text
  SceneList scenes;
  PictureList pictures;
  EventList texts;
  EventList keyMaps;
  Timeline timeline;  // the script's timed commands
  GraphicsDevice* device = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  VertexBatch* batchA = nullptr;
  VertexBatch* batchB = nullptr;
  CrossfadeTarget crossfadeTarget;
  OverlayContext overlay;
  Scene* keysSource = nullptr;
  Scene keySave;
  Music* music = nullptr;
  AtlasFont* loadingFont = nullptr;
  Surface* flareSurface = nullptr;
  Format depthFormat = Format::D24S8;
  Surface* pictureDepth = nullptr;
  int32_t pictureFallback = 0;
  double timeShift = 0.0;
  // The real millisecond clock behind the lens-flare fades and the music-switch correction;
  // a fixed-step caller (the offline renderer, the preview) gives one that reads its own step.
  std::function<uint32_t()> millisecondClock = MillisecondsNow;
  // Everything start-up and the load phase create; the lists only link them.
  std::vector<std::unique_ptr<Scene>> ownedScenes;
  std::vector<std::unique_ptr<ListItem>> ownedItems;  // texts and key maps
  std::vector<std::unique_ptr<Music>> ownedMusic;
  std::unique_ptr<AtlasFont> ownedFont;
  struct StartState;
  std::unique_ptr<StartState> startState;  // made by KeepStartState

 private:
  bool RunLoadCommand(int command, const char* commandWord, const std::string& name, const std::string& second,
                      const std::string& file);
  void CreateRenderPicture(const std::string& name);
  void ShowLoadingProgress(double& progress);

  // The steps of one frame, in the order Frame takes them.
  void StartMusic(double now);
  void SwitchMusic(double now);
  void RenderToPictures(double now, uint32_t frameMilliseconds);
  SwitchKeysEvent* KeySwitch(double now);
  void ApplySceneSettings(double now);
  void RotateTextures(double now);
  // The playing scene, or the crossfade that is running, into the back buffer.
  void DrawScenes(double now, const SceneChoice& choice, SwitchKeysEvent* keys, uint32_t frameMilliseconds);
  void DrawCrossfade(double now, Scene* scene, const PlaySceneEvent& play, CrossfadeEvent& fade, SwitchKeysEvent* keys,
                     uint32_t frameMilliseconds);
  void SwitchKeysDuringCrossfade(SwitchKeysEvent& keys, CrossfadeEvent& fade, Scene& target);
  void DrawSingleScene(double now, Scene* scene, const PlaySceneEvent& play, SwitchKeysEvent* keys,
                       uint32_t frameMilliseconds);
  void DrawPictureLayers(double now);
  void DrawTexts(double now);
  void DrawFade(double now);
};

}  // namespace vt
