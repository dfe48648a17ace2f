// The three synthetic frames of the llvmpipe comparison (`blend`, `frame`, `full`), drawn
// through a SoftwareDevice at 1024 x 768: the same geometry, random numbers and draw order as
// the peer's program, so frame rates can be compared side by side.
#pragma once

#include <cstdint>
#include <string>

#include "device/SoftwareDevice.h"

namespace vt::bench {

class PeerFrames {
 public:
  PeerFrames(int threads, bool vector = true);
  ~PeerFrames();
  PeerFrames(const PeerFrames&) = delete;
  PeerFrames& operator=(const PeerFrames&) = delete;

  void Draw(const std::string& mode);  // "blend", "frame" or "full"
  SoftwareDevice* device = nullptr;

 private:
  Texture* bigTexture_ = nullptr;
  Texture* smallTexture_ = nullptr;
  Texture* targets_[6] = {};
  Surface* targetDepth_ = nullptr;
  Surface* backBuffer_ = nullptr;
  Surface* depth_ = nullptr;
  VertexBuffer* quads_ = nullptr;
  VertexBuffer* rtt_ = nullptr;
  VertexBuffer* scene_ = nullptr;
};

}  // namespace vt::bench
