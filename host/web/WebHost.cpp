#include "host/web/WebHost.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace vt {
namespace {

// Whether the page's animation frames run the show, for a page that asks after main returned.
EM_JS(void, TellPageFramesRun, (int running), { Module['framesRunning'] = running != 0; });

EM_JS(void, TellPageShowEnded, (int code), {
  if (Module['onShowEnded']) Module['onShowEnded'](code);
});

}  // namespace

DisplayOutcome WebHost::OpenDisplay(const DisplaySettings& display, DeviceChoice choice, GraphicsSetup& graphics) {
  DisplayOutcome outcome;
  if (choice == DeviceChoice::Gl) {
    outcome.error = "the browser build has no GL device yet";
    return outcome;
  }
  if (choice == DeviceChoice::Automatic) outcome.glRefusal = "the browser build has no GL device yet";
  if (!canvas_.Open(display.width, display.height, !display.windowed, outcome.error)) return outcome;
  if (Failed(graphics.Create(canvas_, display))) {
    graphics.Release();
    outcome.error = "cannot create the graphics device";
    return outcome;
  }
  outcome.opened = true;
  return outcome;
}

uint32_t WebHost::Milliseconds() { return uint32_t(uint64_t(emscripten_get_now())); }

void WebHost::RunFrames(std::function<FrameResult()> frame) {
  frame_ = std::move(frame);
  // Zero frames a second: on requestAnimationFrame. Not an endless loop here: this returns.
  emscripten_set_main_loop_arg(&WebHost::AnimationFrame, this, 0, EM_FALSE);
  TellPageFramesRun(1);
}

void WebHost::AnimationFrame(void* self) {
  auto* host = static_cast<WebHost*>(self);
  if (!host->frame_ || host->frame_() != FrameResult::Done) return;
  emscripten_cancel_main_loop();
  TellPageFramesRun(0);
  host->frame_ = nullptr;  // what the show kept alive goes now
}

void WebHost::ShowEnded(int code) {
  sound_.Close();
  TellPageShowEnded(code);
}

std::unique_ptr<Host> MakePlatformHost() { return std::make_unique<WebHost>(); }

}  // namespace vt
