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
  DisplayMode mode;
  device->GetDisplayMode(mode);
  if (Failed(device->CreateImageSurface(1, 1, mode.format, &flareSurface))) flareSurface = nullptr;
  if (!script) script = BuiltinScript();
  ParseTimeline(script, timeline);
  if (timeline.crossfadeEvents.count > 0) {
    crossfadeTarget.device = device;
    crossfadeTarget.depthFormat = depthFormat;
    crossfadeTarget.batch = batchA;
    crossfadeTarget.width = width;
    crossfadeTarget.height = height;
    if (!crossfadeTarget.Create()) {
      ReportProblem("crossfade", "cannot create the target texture");
      EndProcess(1);
    }
  }
  ownedFont = std::make_unique<AtlasFont>("Arial", height / 40, 1);
  loadingFont = ownedFont.get();
  loadingFont->BuildAtlas(device);
  loadingFont->CreateDeviceObjects();
  if (!RunLoadPhase()) return false;
  PrepareKeySwitchRoom(*this);
  overlay.width = width;
  overlay.height = height;
  overlay.batch = batchA;
  overlay.device = device;
  // Object textures share the registry but have no placement; only pictures are drawn.
  for (int32_t i = pictures.count - 1; i >= 0; --i) {
    Picture* picture = AsPicture(pictures.At(i));
    if (!picture) continue;
    picture->width = width;
    picture->height = height;
    picture->batch = batchA;
    DrawPictureQuad(*picture, 0, 0, 1, 1, 1.0);
  }
  return true;
}

}  // namespace vt
