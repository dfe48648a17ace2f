/*
 * Carries key presses from the page to the show and finished frames from the show to the canvas.
 * The keydown callback passes each fresh press to KeyDown, which stores it in a fixed ring that
 * PollEvent empties in order of arrival. Open comes first: it sets the size that GetClientSize and
 * GetDesktopMode report, 0 x 0 until then.
 */
#include "host/web/WebCanvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "host/web/CanvasFramebuffer.h"
#include "host/web/CanvasPixels.h"
#include "host/web/DomKeys.h"

namespace vt {
namespace {

EM_JS(int, CanvasExists, (), { return Module['canvas'] ? 1 : 0; });

EM_JS(void, SizeCanvas, (int width, int height), {
  Module['canvas'].width = width;
  Module['canvas'].height = height;
});

// With enterOnly set, a page already in full screen stays there; with 0 the same call leaves it.
EM_JS(void, ToggleFullScreen, (int enterOnly), {
  const canvas = Module['canvas'];
  if (document.fullscreenElement) {
    if (!enterOnly) document.exitFullscreen().catch(function(){});
  } else if (canvas.requestFullscreen) {
    canvas.requestFullscreen().catch(
        function(error) { console.warn('velturna: full screen refused: ' + error.message); });
  }
});

EM_JS(void, ShowCanvas, (), { Module['canvas'].hidden = false; });

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* canvas) {
  // Auto-repeat is dropped, so holding F toggles full screen once and a held key takes one queue
  // slot.
  if (event->repeat) return EM_FALSE;
  static_cast<WebCanvas*>(canvas)->KeyDown(event->code, event->shiftKey);
  // The keys the show uses are not the page's: no scrolling on Space or the arrows.
  return KeyOfDomCode(event->code) != Key::Other ? EM_TRUE : EM_FALSE;
}

}  // namespace

WebCanvas::~WebCanvas() {
  // The registration holds a raw pointer to this object, so it must go before the object does.
  if (listening_) emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
}

bool WebCanvas::Open(uint32_t width, uint32_t height, bool fullScreen, std::string& error) {
  if (!CanvasExists()) {
    error = "the page has no canvas";
    return false;
  }
  width_ = width;
  height_ = height;
  SizeCanvas(int(width), int(height));
  // A second Open only resizes; the handler is registered once.
  if (!listening_) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &OnKeyDown);
    listening_ = true;
  }
  if (fullScreen) ToggleFullScreen(1);
  return true;
}

void WebCanvas::Show() { ShowCanvas(); }

void WebCanvas::KeyDown(const char* code, bool shift) {
  WindowEvent event;
  event.key = KeyOfDomCode(code);
  event.shift = shift;
  event.type = event.key == Key::Escape ? WindowEventType::Quit : WindowEventType::KeyDown;
  // Toggled before the queue check, so F works even when the queue is full.
  if (event.key == Key::F) ToggleFullScreen(0);
  if (queueCount_ == kQueueSize) return;  // nobody is reading: the oldest keys are enough
  // The write slot wraps round: with start 30 and count 3 the event goes to (30 + 3) % 32 = 1.
  queue_[(queueStart_ + queueCount_++) % kQueueSize] = event;
}

bool WebCanvas::PollEvent(WindowEvent& event) {
  if (queueCount_ == 0) return false;
  event = queue_[queueStart_];
  queueStart_ = (queueStart_ + 1) % kQueueSize;
  --queueCount_;
  return true;
}

void WebCanvas::GetClientSize(uint32_t& width, uint32_t& height) {
  width = width_;
  height = height_;
}

DisplayMode WebCanvas::GetDesktopMode() {
  // Full screen scales the canvas (the page's style keeps its aspect): the back buffer is the
  // requested size either way.
  DisplayMode mode;
  mode.width = width_;
  mode.height = height_;
  mode.refreshRate = 60;
  mode.format = Format::X8R8G8B8;
  return mode;
}

void WebCanvas::Present(const void* pixels, int32_t pitch, uint32_t width, uint32_t height, Format format) {
  if (pixels) PutCanvasPixels(pixels, pitch, width, height, format, rgba_);
}

bool WebCanvas::PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) {
  ShowFramebufferOnCanvas(framebuffer, width, height);
  return true;
}

}  // namespace vt
