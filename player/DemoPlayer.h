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
#include "script/LoadCommands.h"
#include "script/Timeline.h"

namespace vt {

class VertexBatch;
class Music;
class PlaySceneEvent;
class CrossfadeEvent;
class SwitchKeysEvent;
struct SceneChoice;
class AtlasFont;
class Picture;

// What the player draws with, handed over by whoever set up the device.
struct PlayerOutput {
  GraphicsDevice* device = nullptr;
  int32_t width = 0;  // output size in pixels
  int32_t height = 0;
  VertexBatch* batchA = nullptr;
  VertexBatch* batchB = nullptr;
  Format depthFormat = Format::D24S8;  // of the depth surfaces render-to-picture and crossfades make
};

// Where a start-up taken a step at a time stands.
enum class StartUpProgress { Loading, Ready, Failed };

class DemoPlayer {
 public:
  DemoPlayer();
  ~DemoPlayer();
  DemoPlayer(const DemoPlayer&) = delete;
  DemoPlayer& operator=(const DemoPlayer&) = delete;

  // Set-up, before StartUp. The device, output size and batches (the overlay draws with them
  // too).
  void UseOutput(const PlayerOutput& output);
  // A script to play instead of the built-in one. The player keeps its own copy, which ends at
  // the first zero byte: the script is a zero-terminated text.
  void UseScript(std::string text);
  // The millisecond clock behind the lens-flare fades and the music-switch correction: the real
  // one unless a fixed-step caller (the offline renderer, the preview) gives one that reads its
  // own step.
  void UseMillisecondClock(std::function<uint32_t()> clock);

  // Start-up: timeline, crossfade target, loading font, load phase, pre-draw pass; then the
  // start state is kept.
  bool StartUp(const char* scriptName);
  // The same a step at a time, for a host whose platform shows nothing until the program hands
  // control back (a page): each call runs one load command and shows the progress number; the
  // first also makes the timeline and the loading font, the last also the pre-draw pass.
  // StartUp is these calls in a row.
  StartUpProgress StepStartUp();
  // The load commands, in script order, with the progress display.
  bool RunLoadPhase();
  // One frame at demo time `now` (ticks).
  void Frame(double now);

  // Keeps what the timeline changes as it plays (motion keys, scene settings, crossfade
  // offsets, texture projections, flare fades) as it stands now; start-up does it.
  void KeepStartState();
  // Leaves the show as a fixed-step play from tick 0 at `fps` frames per second leaves it just
  // before it draws tick `now`, and cues the music to `now` (see Seek.cpp for what is
  // recomputed and what is not); after StopMusic the music is loaded but left stopped. False
  // when a music file fails to load (the music layer said which and why).
  bool SeekTo(double now, int32_t fps);
  // Back to the state start-up left: the start state, every one-shot event armed again, the
  // load phase's music loaded and stopped, to start when its time comes. The next frames play
  // as the first ones did. False as SeekTo.
  bool Rewind();
  // Plays the music a straight play hears at tick `now`, from its sample, or stops it when none
  // plays yet. Also resumes after StopMusic.
  bool CueMusic(double now, int32_t fps);
  // Stops the music where it is (a pause); the loaded music stays, and no frame, seek or music
  // switch starts it again until CueMusic.
  void StopMusic();
  // The tick of the music being heard now, as the sound output tells it; false when no music
  // plays or the output cannot tell.
  bool HeardTick(double& tick) const;

  // What tools read.
  const Timeline& Events() const { return timeline_; }
  // The script's exit time in ticks; -1 when it has none.
  int32_t ExitTick() const { return timeline_.exitTime; }
  // The font of the loading progress (and of a preview's overlay); null before start-up.
  AtlasFont* LoadingFont() const { return loadingFont_; }
  GraphicsDevice* Device() const { return device_; }
  const SceneList& Scenes() const { return scenes_; }
  const PictureList& Pictures() const { return pictures_; }
  const EventList& Texts() const { return texts_; }
  // Whether render-to-picture copies the back buffer (the device refused render-target
  // textures), and the depth surface the render targets share otherwise.
  bool CopiesRenderPictures() const { return pictureFallback_ != 0; }
  Surface* RenderPictureDepth() const { return pictureDepth_; }

  // Assembling a show without the load phase (tests build small shows this way).
  // Reads the script's timed commands, and makes the crossfade target when it crossfades.
  void ReadTimeline();
  // Gives `scene` what the player's scenes draw with: device, batches, output size, the flare
  // read-back surface and the texture registry.
  void Equip(Scene& scene);
  Scene* AddScene(std::unique_ptr<Scene> scene);
  Picture* AddPicture(std::unique_ptr<Picture> picture);
  // Music and font the caller owns and keeps until the player goes or they are replaced.
  void UseMusic(Music* music) { music_ = music; }
  void UseLoadingFont(AtlasFont* font) { loadingFont_ = font; }
  // Room for key switches between the scenes there are now (see KeySwitchRoom.h).
  void PrepareKeySwitchRoom();

 private:
  struct StartState;

  bool RunLoadCommand(int command, const char* commandWord, const std::string& name, const std::string& second,
                      const std::string& file);
  void CreateRenderPicture(const std::string& name);
  void ShowLoadingProgress(double& progress);
  // The load phase a command at a time: BeginLoadPhase, then RunNextLoadCommand until it says
  // Ready (or Failed).
  void BeginLoadPhase();
  StartUpProgress RunNextLoadCommand();
  // The start state put back, one-shot events armed, texture projections as loaded.
  void RestoreStartState();
  void RestoreProjections();
  // CueMusic without leaving a stop: the music loaded and its flags set, played only when not stopped.
  bool Cue(double now, int32_t fps);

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

  std::string scriptText_;        // a script given to UseScript
  const char* script_ = nullptr;  // zero-terminated script text
  SceneList scenes_;
  PictureList pictures_;
  EventList texts_;
  EventList keyMaps_;
  Timeline timeline_;  // the script's timed commands
  GraphicsDevice* device_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  VertexBatch* batchA_ = nullptr;
  VertexBatch* batchB_ = nullptr;
  CrossfadeTarget crossfadeTarget_;
  OverlayContext overlay_;
  Scene* keysSource_ = nullptr;
  Scene keySave_;
  Music* music_ = nullptr;
  AtlasFont* loadingFont_ = nullptr;
  Surface* flareSurface_ = nullptr;
  Format depthFormat_ = Format::D24S8;
  Surface* pictureDepth_ = nullptr;
  int32_t pictureFallback_ = 0;
  double timeShift_ = 0.0;
  bool musicStopped_ = false;  // by StopMusic, until CueMusic
  std::function<uint32_t()> millisecondClock_ = MillisecondsNow;
  // Everything start-up and the load phase create; the lists only link them.
  std::vector<std::unique_ptr<Scene>> ownedScenes_;
  std::vector<std::unique_ptr<ListItem>> ownedItems_;  // texts and key maps
  std::vector<std::unique_ptr<Music>> ownedMusic_;
  std::unique_ptr<AtlasFont> ownedFont_;
  // The load phase under way.
  std::vector<LoadCommandLine> loadLines_;
  size_t nextLoadLine_ = 0;
  double loadProgress_ = 0.0;
  bool startUpBegun_ = false;
  StartUpProgress startUpState_ = StartUpProgress::Loading;
  std::unique_ptr<StartState> startState_;  // made by KeepStartState
};

}  // namespace vt
