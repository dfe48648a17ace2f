// Start-up: the flare read-back surface, the timeline, the crossfade target, the loading font,
// the load phase, the overlay, and one draw of every picture so each texture has been used
// before the first frame.
#include <cstdio>

#include "effects/CrossfadeTarget.h"
#include "effects/PictureLayer.h"
#include "pipeline/VertexBatch.h"
#include "platform/ProblemReport.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "player/KeySwitchRoom.h"
#include "scene/Picture.h"
#include "script/BuiltinScript.h"
#include "text/AtlasFont.h"

namespace vt {

bool DemoPlayer::StartUp(const char* /*scriptName: the built-in script is always played*/) {
  StartUpProgress step;
  while ((step = StepStartUp()) == StartUpProgress::Loading) {
  }
  return step == StartUpProgress::Ready;
}

StartUpProgress DemoPlayer::StepStartUp() {
  if (startUpState_ != StartUpProgress::Loading) return startUpState_;
  if (!startUpBegun_) {
    startUpBegun_ = true;
    DisplayMode mode;
    device_->GetDisplayMode(mode);
    if (Failed(device_->CreateImageSurface(1, 1, mode.format, &flareSurface_))) flareSurface_ = nullptr;
    ReadTimeline();
    ownedFont_ = std::make_unique<AtlasFont>("Arial", height_ / 40, 1);
    loadingFont_ = ownedFont_.get();
    loadingFont_->BuildAtlas(device_);
    loadingFont_->CreateDeviceObjects();
    BeginLoadPhase();
  }
  startUpState_ = RunNextLoadCommand();
  if (startUpState_ != StartUpProgress::Ready) return startUpState_;
  PrepareKeySwitchRoom();
  // Object textures share the registry but have no placement; only pictures are drawn.
  for (int32_t i = pictures_.count - 1; i >= 0; --i) {
    Picture* picture = AsPicture(pictures_.At(i));
    if (!picture) continue;
    picture->width = width_;
    picture->height = height_;
    picture->batch = batchA_;
    DrawPictureQuad(*picture, 0, 0, 1, 1, 1.0);
  }
  KeepStartState();
  return startUpState_;
}

void DemoPlayer::ReadTimeline() {
  if (!script_) script_ = BuiltinScript();
  ParseTimeline(script_, timeline_);
  if (timeline_.crossfadeEvents.count > 0) {
    crossfadeTarget_.device = device_;
    crossfadeTarget_.depthFormat = depthFormat_;
    crossfadeTarget_.batch = batchA_;
    crossfadeTarget_.width = width_;
    crossfadeTarget_.height = height_;
    if (!crossfadeTarget_.Create()) {
      ReportProblem("crossfade", "cannot create the target texture");
      EndProcess(1);
    }
  }
}

void DemoPlayer::PrepareKeySwitchRoom() { vt::PrepareKeySwitchRoom(timeline_, scenes_, keySave_); }

}  // namespace vt
