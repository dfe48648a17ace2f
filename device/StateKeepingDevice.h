// The part of a device that only keeps state: render states, texture-stage states, the stage-0
// texture, the vertex format, the scene bracket and state blocks, from the creation defaults on.
// The software and GL devices derive from it and read the states when they draw (stage 0
// normalised here, once for both); none of these calls touches a pixel.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "device/DeviceContract.h"
#include "device/GraphicsDevice.h"

namespace vt {

class StateKeepingDevice : public GraphicsDevice {
 public:
  ~StateKeepingDevice() override;

  DeviceResult BeginScene() override;
  DeviceResult EndScene() override;
  using GraphicsDevice::SetRenderState;  // the typed conveniences
  using GraphicsDevice::SetTextureStageState;
  DeviceResult SetRenderState(RenderState state, uint32_t value) override;
  DeviceResult GetRenderState(RenderState state, uint32_t& value) override;
  DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
  DeviceResult GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t& value) override;
  // Only stage 0 samples: a texture on another stage is accepted and not kept.
  DeviceResult SetTexture(uint32_t stage, Texture* texture) override;
  DeviceResult SetVertexShader(uint32_t vertexFormat) override;
  DeviceResult BeginStateBlock() override;
  DeviceResult EndStateBlock(StateBlockToken& token) override;
  DeviceResult CaptureStateBlock(StateBlockToken token) override;
  DeviceResult ApplyStateBlock(StateBlockToken token) override;
  DeviceResult DeleteStateBlock(StateBlockToken token) override;

 protected:
  // The creation defaults; zEnable: whether the device came with a depth buffer.
  explicit StateKeepingDevice(bool zEnable);
  // Gives back the bound texture and the blocks' textures. A device whose textures need
  // something it tears down (a GL context) calls this first; the destructor does it otherwise.
  void ReleaseTextures();
  // Stage 0's operands as the states and the bound texture make them.
  StageCombine Stage0() const { return NormaliseStage0(stageStates_[0], texture_ != nullptr); }

  uint32_t renderStates_[size_t(RenderState::Count)] = {};
  uint32_t stageStates_[kTextureStages][size_t(TextureStageState::Count)] = {};
  Texture* texture_ = nullptr;  // stage 0, of the deriving device's own kind; holds a reference
  uint32_t vertexFormat_ = VertexFormat::TLVertex;
  bool inScene_ = false;

 private:
  struct Block {
    std::map<RenderState, uint32_t> renderStates;
    std::map<std::pair<uint32_t, TextureStageState>, uint32_t> stageStates;
    bool hasTexture = false;
    Texture* texture = nullptr;  // holds a reference
  };
  static void SetBlockTexture(Block& block, Texture* texture);

  std::map<StateBlockToken, Block> blocks_;
  std::unique_ptr<Block> recording_;
  StateBlockToken nextToken_ = 1;
};

}  // namespace vt
