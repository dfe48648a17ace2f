// The timed records the timeline parser makes from the script and the frame walks every tick.
// Each lives in one of the player's event lists. Times are demo ticks with the script's time
// offset already added; names are kept as written and looked up only when a frame needs them.
// Every field has a value from construction, so a record is never half-unset.
#pragma once

#include <cstdint>

#include "scene/NamedList.h"

namespace vt {

// Names are held in 256 bytes: up to 255 characters and the terminating zero.
inline constexpr int kNameSize = 256;

// `playscene`: the scene that plays from `start` on.
class PlaySceneEvent : public ListItem {
 public:
  char sceneName[kNameSize] = {};
  int32_t start = 0;
  double speed = 0.0;  // scene time per tick
  int32_t offset = 0;  // scene time at `start`
};

// `crossfade`: fades to the scene it names over start..end.
class CrossfadeEvent : public PlaySceneEvent {
 public:
  int32_t end = 0;
};

// `renderinpic`: the scene it names is drawn into `pictureName` every frame of start..end.
class RenderToPictureEvent : public CrossfadeEvent {
 public:
  char pictureName[kNameSize] = {};
};

// `switchkeys`: the playing scene takes over the motion keys of `sceneName`, once.
class SwitchKeysEvent : public ListItem {
 public:
  char sceneName[kNameSize] = {};
  int32_t time = 0;
  bool done = false;
};

// Centre and size as fractions of the output size; alpha 0 (invisible) to 1 (opaque).
struct LayerPose {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  double alpha = 0.0;
};

// `showpic` (additive 0) and `addpic` (additive 1): a picture moving from one pose to another.
class PictureLayerEvent : public ListItem {
 public:
  char pictureName[kNameSize] = {};
  int32_t start = 0;
  int32_t end = 0;
  LayerPose from;
  LayerPose to;
  int32_t additive = 0;
};

// `fadeto` (direction 0) and `fadefrom` (direction 1): a colour covering the screen.
class FadeEvent : public ListItem {
 public:
  uint32_t colour = 0;  // 0x00RRGGBB
  int32_t start = 0;
  int32_t end = 0;
  double level = 1.0;  // opacity at full strength
  int32_t direction = 0;
};

// What a `SceneSettingEvent` changes.
enum SceneSettingKind : int32_t {
  kHideTransparentInFog = 0,  // `hidetranspinfog`: flag
  kFlareSize = 1,             // `flaresize`: size
  kSlowFlares = 2,            // `slowflares`: flag
};

// One-shot change of a scene setting at `time`.
class SceneSettingEvent : public ListItem {
 public:
  char sceneName[kNameSize] = {};
  int32_t time = 0;
  int32_t kind = kHideTransparentInFog;
  bool done = false;
  uint8_t flag = 0;  // only the low 8 bits of the script's number
  double size = 0.0;
};

// `rottexture`: from `time` (its start) until `end`, end excluded, each frame adds
// (now − start) × `rates` degrees to an object's planar texture projection angles, so the turn
// speeds up over the span and goes faster at higher frame rates. The setting fields other than
// the scene name and time are unused.
class RotateTextureEvent : public SceneSettingEvent {
 public:
  double rates[3] = {0.0, 0.0, 0.0};  // heading, pitch, bank
  char objectName[kNameSize] = {};
  int32_t end = 0;
};

// `rotatepic`: turns the layers of `pictureName` about a pivot over start..end.
class RotatePictureEvent : public ListItem {
 public:
  char pictureName[kNameSize] = {};
  int32_t start = 0;
  int32_t end = 0;
  double pivotX = 0.0;
  double pivotY = 0.0;
  double angleFrom = 0.0;
  double angleTo = 0.0;
};

// Left edge and top of the first glyph as fractions of the output size, glyph height as a
// fraction of the output height, alpha 0 to 1.
struct TextPose {
  double x = 0.0;
  double y = 0.0;
  double size = 0.0;
  double alpha = 0.0;
};

// `showtext`: a string drawn with a key map, moving from one pose to another.
class ShowTextEvent : public ListItem {
 public:
  char text[kNameSize] = {};  // the string itself when literal, else a loaded text's name
  char keyMapName[kNameSize] = {};
  int32_t start = 0;
  int32_t end = 0;
  TextPose from;
  TextPose to;
  int32_t literal = 0;  // 1 when the script gave the text in double quotes
};

// `switchmusic`: the music is replaced by the stream `fileName` at `time`, once.
class SwitchMusicEvent : public ListItem {
 public:
  char fileName[kNameSize] = {};
  int32_t time = 0;
  bool done = false;
};

}  // namespace vt
