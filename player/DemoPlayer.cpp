#include "player/DemoPlayer.h"

#include "audio/Music.h"
#include "player/StartState.h"
#include "scene/Picture.h"
#include "text/AtlasFont.h"

namespace vt {

DemoPlayer::DemoPlayer() = default;

void DemoPlayer::UseOutput(const PlayerOutput& output) {
  device_ = output.device;
  width_ = output.width;
  height_ = output.height;
  batchA_ = output.batchA;
  batchB_ = output.batchB;
  depthFormat_ = output.depthFormat;
  overlay_ = OverlayContext{width_, height_, batchA_, device_};
}

void DemoPlayer::UseScript(std::string text) {
  scriptText_ = text.c_str();
  script_ = scriptText_.c_str();
}

void DemoPlayer::UseMillisecondClock(std::function<uint32_t()> clock) { millisecondClock_ = std::move(clock); }

void DemoPlayer::Equip(Scene& scene) {
  scene.device = device_;
  scene.width = width_;
  scene.height = height_;
  scene.textureCache = &pictures_;
}

Scene* DemoPlayer::AddScene(std::unique_ptr<Scene> scene) {
  Scene* added = ownedScenes_.emplace_back(std::move(scene)).get();
  scenes_.Append(added);
  return added;
}

Picture* DemoPlayer::AddPicture(std::unique_ptr<Picture> picture) {
  Picture* added = picture.get();
  pictures_.Append(picture.release());  // the registry's entries go with the player
  return added;
}

void DemoPlayer::StopMusic() {
  musicStopped_ = true;
  if (music_) music_->Stop();
}

bool DemoPlayer::HeardTick(double& tick) const {
  if (!music_ || !music_->HeardTick(tick)) return false;
  tick += timeShift_;  // the frame's tick, before the music-switch correction takes it off
  return true;
}

// The player program, the tools and the tests all end here, while the device is still there, so
// the player goes with everything it made. Registry entries (pictures and the object textures
// the scene readers append) are all the player's; their textures are released with them.
DemoPlayer::~DemoPlayer() {
  ownedMusic_.clear();
  pictures_.ReleaseAll();
  crossfadeTarget_.Release();
  if (flareSurface_) flareSurface_->Release();
  if (pictureDepth_) pictureDepth_->Release();
}

}  // namespace vt
