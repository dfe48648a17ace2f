// Creates the graphics device the whole show draws through, sets the render and texture-stage
// states every drawing routine takes for granted, and makes the two vertex batches; releases
// them again when it goes (or on Release). Each program, test or tool owns its own.
#pragma once

#include <cstdint>
#include <string>

#include "device/DeviceKind.h"
#include "device/GraphicsDevice.h"
#include "pipeline/VertexBatch.h"
#include "player/DemoPlayer.h"

namespace vt {

// What the command line says about the output.
struct DisplaySettings {
  bool windowed = false;
  uint32_t width = 1024;  // full screen only; a window uses its client size
  uint32_t height = 768;
  uint32_t bitsPerPixel = 32;  // full screen: 32 gives X8R8G8B8, anything else R5G6B5
  // A window's back buffer too as full screen has it: width, height and bitsPerPixel, shown
  // scaled in the window (the preview's --bpp); otherwise a window takes the desktop's format.
  bool backBufferAsAsked = false;
};

constexpr int32_t kBatchCapacity = 12000;

class GraphicsSetup {
 public:
  GraphicsSetup() = default;
  ~GraphicsSetup() { Release(); }
  GraphicsSetup(const GraphicsSetup&) = delete;
  GraphicsSetup& operator=(const GraphicsSetup&) = delete;

  // The software device presenting through `presenter` (which must outlive the device).
  // Returns Ok (0) or Fail; on failure nothing needs releasing beyond Release().
  DeviceResult Create(Presenter& presenter, const DisplaySettings& settings);
  // The software device, or the GL device on a context without a display (in the browser, the
  // page canvas's); `error` says why the GL device could not start.
  DeviceResult Create(Presenter& presenter, const DisplaySettings& settings, DeviceKind kind, std::string& error);
  // The same on a given system; set-up takes over the caller's reference to it.
  DeviceResult Create(GraphicsSystem* system, const DisplaySettings& settings);
  // Releases the batches, the device and the system; safe after a failed or no set-up, and twice.
  void Release();

  // What the player draws with, at the output size.
  PlayerOutput OutputFor(int32_t width, int32_t height);

  GraphicsDevice* device = nullptr;  // null until made
  VertexBatch batchA;
  VertexBatch batchB;
  Format depthFormat = Format::D16;  // for render-to-picture and crossfade depth surfaces
  Format backBufferFormat = Format::Unknown;
  uint32_t width = 0;  // back-buffer size: the output size
  uint32_t height = 0;

 private:
  GraphicsSystem* system_ = nullptr;
};

// The back-buffer and depth formats set-up chooses (exposed for tests).
Format ChooseBackBufferFormat(const DisplaySettings& settings, const DisplayMode& desktop);
Format ChooseDepthFormat(GraphicsSystem& system, Format backBufferFormat);

}  // namespace vt
