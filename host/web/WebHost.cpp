#include "host/web/WebHost.h"

#include <emscripten/emscripten.h>

#include <cstdint>

#include "device/gl/GlDevice.h"
#include "host/web/WebGlContext.h"
#include "platform/DemoTicks.h"

namespace vt {
namespace {

// Whether the page's animation frames run the show, for a page that asks after main returned.
EM_JS(void, TellPageFramesRun, (int running), { Module['framesRunning'] = running != 0; });

EM_JS(void, TellPageShowEnded, (int code), {
  if (Module['onShowEnded']) Module['onShowEnded'](code);
});

EM_JS(void, TellPageMusicLag, (int known, double milliseconds),
      { Module['musicLagMs'] = known ? milliseconds : null; });

}  // namespace

DisplayOutcome WebHost::OpenDisplay(const DisplaySettings& display, DeviceChoice choice, GraphicsSetup& graphics) {
  DisplayOutcome outcome;
  if (!canvas_.Open(display.width, display.height, !display.windowed, outcome.error)) return outcome;
  if (choice != DeviceChoice::Software) {
    // The GL device wherever WebGL 2 is, whatever draws it: on a graphics card it is far ahead
    // of the software device on the page's one thread (on SwiftShader, which draws on the CPU
    // too, it is behind; the page's device=software is there for that).
    std::string error;
    std::unique_ptr<WebGlContext> context = WebGlContext::Create(error);
    if (context) {
      auto* system = new GlGraphicsSystem(std::move(context), &canvas_);
      system->AddRef();  // set-up takes one reference; this one reads the reason
      if (Succeeded(graphics.Create(system, display))) {
        system->Release();
        outcome.opened = true;
        return outcome;
      }
      // The canvas is WebGL's now: the software device could not show on it either.
      outcome.error =
          "the GL device cannot start: " + (system->error.empty() ? "it refused the output's settings" : system->error);
      system->Release();
      graphics.Release();
      return outcome;
    }
    if (choice == DeviceChoice::Gl) {
      outcome.error = error;
      return outcome;
    }
    outcome.glRefusal = error;
  }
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

void WebHost::MusicLag(bool known, double ticks) { TellPageMusicLag(known ? 1 : 0, MillisecondsOfTicks(ticks)); }

std::unique_ptr<Host> MakePlatformHost() { return std::make_unique<WebHost>(); }

}  // namespace vt
