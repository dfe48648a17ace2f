#include "tools/render/OfflineShow.h"

#include <chrono>
#include <cstdio>

#include "device/SoftwareDevice.h"
#include "platform/FileOpen.h"

namespace vt::tool {
namespace {

// What EndProcess becomes while an offline show runs: the call unwinds to the frame loop.
struct ShowEnded {
  int code;
};

}  // namespace

OfflineShow::OfflineShow() : player(std::make_unique<DemoPlayer>()) {
  previousHandler_ = SetExitHandler([](int code) { throw ShowEnded{code}; });
  SetDefaultAudioOutput(&audio);
}

OfflineShow::~OfflineShow() {
  // The player releases what it made (its music first) while the device is still there.
  player.reset();
  graphics_.Release();
  SetDefaultAudioOutput(nullptr);
  SetExitHandler(previousHandler_);
}

bool OfflineShow::Start(const ShowOptions& options, std::string& error) {
  fps = options.fps;
  if (!options.scriptFile.empty()) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(options.scriptFile.c_str(), bytes, reason)) {
      error = options.scriptFile + ": " + reason;
      return false;
    }
    player->UseScript(std::string(bytes.begin(), bytes.end()));
  }

  presenter.clientWidth = options.width;
  presenter.clientHeight = options.height;
  presenter.desktopMode =
      DisplayMode{options.width, options.height, 60, options.bitsPerPixel == 32 ? Format::X8R8G8B8 : Format::R5G6B5};
  // Full-screen rules give the back buffer the requested size and depth.
  DisplaySettings display{false, options.width, options.height, options.bitsPerPixel};
  std::string reason;
  if (Failed(graphics_.Create(presenter, display, options.device, reason))) {
    error = options.device == DeviceKind::Gl ? "cannot start the GL device: " + reason
                                             : "cannot create the graphics device";
    return false;
  }
  if (auto* software = dynamic_cast<SoftwareDevice*>(graphics_.device)) software->SetThreads(options.threads);
  player->UseOutput(graphics_.OutputFor(int32_t(options.width), int32_t(options.height)));
  // The lens-flare fades and the music-switch correction read the fixed-step clock, so two
  // renders of the same range are the same to the bit.
  frameMilliseconds_ = 0;
  player->UseMillisecondClock([this] { return frameMilliseconds_; });

  auto started = std::chrono::steady_clock::now();
  try {
    if (!player->StartUp(options.scriptFile.empty() ? "" : options.scriptFile.c_str())) {
      error = "the load phase failed";
      return false;
    }
  } catch (const ShowEnded& ended) {
    error = "the load phase failed (exit code " + std::to_string(ended.code) + ")";
    return false;
  }
  loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  from = options.from.value_or(0.0);
  if (options.to) {
    to = *options.to;
  } else if (player->ExitTick() != -1) {
    to = player->ExitTick();
  } else {
    error = "the script has no exit time: give the end of the range with --to";
    return false;
  }
  if (!(to > from)) {
    error = "the range is empty (from " + std::to_string(from) + " to " + std::to_string(to) + ")";
    return false;
  }
  frameCount = 0;
  while (TickOf(frameCount) < to) ++frameCount;
  return true;
}

bool OfflineShow::DrawFrame(int64_t frame) {
  frameMilliseconds_ = uint32_t(frame * 1000 / fps);
  try {
    player->Frame(TickOf(frame));
  } catch (const ShowEnded&) {
    // The device scene may still be open; a later pass begins a new one anyway.
    player->Device()->EndScene();
    return false;
  }
  player->Device()->Present();
  return true;
}

void OfflineShow::PullAudio(int64_t frame, std::vector<int16_t>& samples) {
  size_t count = size_t(SampleOf(frame + 1) - SampleOf(frame));
  samples.resize(count * 2);
  audio.Pull(samples.data(), count);
}

bool OfflineShow::Rewind() {
  try {
    return player->Rewind();
  } catch (const ShowEnded&) {
    return false;
  }
}

}  // namespace vt::tool
