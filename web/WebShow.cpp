// The player in a page. The page loads the data into the virtual file system, then drives the
// show through these functions: start, one frame per animation frame, the music pulled by its
// Web Audio node, and the last frame's pixels read for the canvas. Everything runs on the page's
// one thread, so nothing here locks.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/MillisecondClock.h"
#include "platform/ProcessExit.h"
#include "tools/render/OfflineShow.h"

namespace {

// What the show's end (its exit time, a fatal error while playing) throws up to the frame.
struct ShowEnded {
  int code;
};

struct WebShow {
  std::unique_ptr<vt::tool::OfflineShow> show;
  bool still = false;
  std::vector<uint8_t> rgba;  // the last frame as the canvas wants it
  int exitCode = 0;
};

WebShow& State() {
  static WebShow state;
  return state;
}

// The offline show's frame, turned into the canvas's RGBA bytes (opaque).
void CopyFrame(WebShow& s) {
  const vt::OffscreenPresenter& presenter = s.show->presenter;
  size_t pixels = size_t(presenter.frameWidth) * presenter.frameHeight;
  s.rgba.resize(pixels * 4);
  for (uint32_t y = 0; y < presenter.frameHeight; ++y)
    for (uint32_t x = 0; x < presenter.frameWidth; ++x) {
      uint32_t argb = presenter.PixelArgb(x, y);
      uint8_t* out = &s.rgba[(size_t(y) * presenter.frameWidth + x) * 4];
      out[0] = uint8_t(argb >> 16);
      out[1] = uint8_t(argb >> 8);
      out[2] = uint8_t(argb);
      out[3] = 255;
    }
}

}  // namespace

extern "C" {

// Loads the show at width x height and bits per pixel, from tick `from`. A still show draws the
// frame the render tool draws for that tick at 20 frames a second. 0 when started; otherwise 1
// after one line on stderr saying why.
EMSCRIPTEN_KEEPALIVE int WebStart(int width, int height, int bitsPerPixel, double from, int still) {
  WebShow& s = State();
  s.show = std::make_unique<vt::tool::OfflineShow>();
  s.still = still != 0;
  vt::tool::ShowOptions options;
  options.width = uint32_t(width);
  options.height = uint32_t(height);
  options.bitsPerPixel = bitsPerPixel == 16 ? 16 : 32;
  options.from = from;
  if (s.still) options.to = from + 1.0;
  options.fps = 20;
  options.threads = 1;
  std::string error;
  if (!s.show->Start(options, error)) {
    std::fprintf(stderr, "velturna: %s\n", error.c_str());
    s.show.reset();
    return 1;
  }
  if (!s.still) {
    // Played live: the lens-flare fades and the music-switch correction read the real clock.
    s.show->player->UseMillisecondClock(vt::MillisecondsNow);
  }
  vt::SetExitHandler([](int code) { throw ShowEnded{code}; });
  return 0;
}

// Draws the frame of demo time `ticks` (a still show: its one frame). 1 when drawn; 0 when the
// show ended inside it (WebExitCode says with which code).
EMSCRIPTEN_KEEPALIVE int WebFrame(double ticks) {
  WebShow& s = State();
  if (!s.show) return 0;
  try {
    if (s.still) {
      if (!s.show->DrawFrame(0)) return 0;
    } else {
      s.show->player->Frame(ticks);
      s.show->player->Device()->Present();
    }
  } catch (const ShowEnded& ended) {
    s.exitCode = ended.code;
    return 0;
  }
  CopyFrame(s);
  return 1;
}

EMSCRIPTEN_KEEPALIVE int WebExitCode() { return State().exitCode; }
EMSCRIPTEN_KEEPALIVE const uint8_t* WebPixels() { return State().rgba.data(); }
EMSCRIPTEN_KEEPALIVE int WebFrameWidth() { return State().show ? int(State().show->presenter.frameWidth) : 0; }
EMSCRIPTEN_KEEPALIVE int WebFrameHeight() { return State().show ? int(State().show->presenter.frameHeight) : 0; }

// Fills `frames` stereo frames of 16-bit samples with the music playing now (silence when none).
EMSCRIPTEN_KEEPALIVE void WebPullAudio(int16_t* interleaved, int frames) {
  WebShow& s = State();
  if (!s.show) {
    std::fill(interleaved, interleaved + 2 * frames, int16_t(0));
    return;
  }
  s.show->audio.Pull(interleaved, size_t(frames));
}

// Ends the show (Escape, or the page going away): the player and the device are given back.
EMSCRIPTEN_KEEPALIVE void WebStop() { State().show.reset(); }

}  // extern "C"

int main() { return 0; }
