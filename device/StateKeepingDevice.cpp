/*
 * Keeps the render states, the texture stage states and the texture of stage 0 as plain tables,
 * and records, captures and applies state blocks over them. Between BeginStateBlock and
 * EndStateBlock the state and texture setters write into the block being recorded and leave the
 * live tables alone. EndStateBlock files the block under a token, through which it can be
 * refreshed from the live state, applied to it or deleted. The live binding and each block hold
 * their own reference to their texture.
 */
#include "device/StateKeepingDevice.h"

#include <cstring>

namespace vt {

StateKeepingDevice::StateKeepingDevice(bool zEnable) {
  auto rs = [&](RenderState s, uint32_t v) { renderStates_[size_t(s)] = v; };
  float pointSize = 1.0f;
  uint32_t pointSizeBits;
  // States are 32-bit integers, so a float is stored as its bit pattern: 1.0f becomes 0x3F800000,
  // where a cast would give 1.
  std::memcpy(&pointSizeBits, &pointSize, 4);
  rs(RenderState::ZEnable, zEnable ? 1 : 0);
  rs(RenderState::FillMode, uint32_t(Fill::Solid));
  rs(RenderState::ShadeMode, uint32_t(ShadeMode::Gouraud));
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::AlphaTestEnable, 0);
  rs(RenderState::LastPixel, 1);
  // One and Zero make the source replace the destination, so turning on blending alone changes
  // nothing until the factors are set.
  rs(RenderState::SrcBlend, uint32_t(Blend::One));
  rs(RenderState::DestBlend, uint32_t(Blend::Zero));
  rs(RenderState::CullMode, uint32_t(Cull::CounterClockwise));
  rs(RenderState::ZFunc, uint32_t(Compare::LessEqual));
  rs(RenderState::AlphaRef, 0);
  rs(RenderState::AlphaFunc, uint32_t(Compare::Always));
  rs(RenderState::DitherEnable, 0);
  rs(RenderState::AlphaBlendEnable, 0);
  rs(RenderState::FogEnable, 0);
  rs(RenderState::SpecularEnable, 0);
  rs(RenderState::FogColor, 0);
  rs(RenderState::FogTableMode, uint32_t(FogMode::None));
  rs(RenderState::StencilEnable, 0);
  rs(RenderState::Clipping, 1);
  rs(RenderState::Lighting, 1);
  rs(RenderState::EdgeAntialias, 0);
  rs(RenderState::ClipPlaneEnable, 0);
  rs(RenderState::VertexBlend, 0);
  rs(RenderState::IndexedVertexBlendEnable, 0);
  rs(RenderState::PointSize, pointSizeBits);
  for (uint32_t stage = 0; stage < uint32_t(kTextureStages); ++stage) {
    auto ts = [&](TextureStageState s, uint32_t v) { stageStates_[stage][size_t(s)] = v; };
    // Only stage 0 starts active; the later stages stay disabled until a caller sets their
    // operations.
    ts(TextureStageState::ColorOp, uint32_t(stage == 0 ? TextureOp::Modulate : TextureOp::Disable));
    ts(TextureStageState::ColorArg1, uint32_t(TextureArg::Texture));
    ts(TextureStageState::ColorArg2, uint32_t(TextureArg::Current));
    ts(TextureStageState::AlphaOp, uint32_t(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
    ts(TextureStageState::AlphaArg1, uint32_t(TextureArg::Texture));
    ts(TextureStageState::AlphaArg2, uint32_t(TextureArg::Current));
    ts(TextureStageState::AddressU, uint32_t(TextureAddress::Wrap));
    ts(TextureStageState::AddressV, uint32_t(TextureAddress::Wrap));
    ts(TextureStageState::MagFilter, uint32_t(TextureFilter::Point));
    ts(TextureStageState::MinFilter, uint32_t(TextureFilter::Point));
    ts(TextureStageState::MipFilter, uint32_t(TextureFilter::None));
    // Each stage starts with the coordinate set of its own number.
    ts(TextureStageState::TexCoordIndex, stage);
    ts(TextureStageState::TextureTransformFlags, 0);
  }
}

StateKeepingDevice::~StateKeepingDevice() { ReleaseTextures(); }

// Drops the references held by the filed blocks, by a block still being recorded and by the live
// binding. The pointers are cleared on the way, so a second call, such as the destructor's,
// releases nothing twice.
void StateKeepingDevice::ReleaseTextures() {
  for (auto& [token, block] : blocks_) SetBlockTexture(block, nullptr);
  if (recording_) SetBlockTexture(*recording_, nullptr);
  if (texture_) texture_->Release();
  texture_ = nullptr;
}

DeviceResult StateKeepingDevice::BeginScene() {
  if (inScene_) return DeviceResult::InvalidCall;
  inScene_ = true;
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::EndScene() {
  // Scenes do not nest: a second begin, or an end without a begin, fails and leaves the flag as it
  // was.
  if (!inScene_) return DeviceResult::InvalidCall;
  inScene_ = false;
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::SetVertexShader(uint32_t vertexFormat) {
  if (!IsVertexFormat(vertexFormat)) return DeviceResult::InvalidCall;
  vertexFormat_ = vertexFormat;
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::SetRenderState(RenderState state, uint32_t value) {
  // The value indexes a fixed table, so it is checked before either the block or the table is
  // touched.
  if (uint32_t(state) >= uint32_t(RenderState::Count)) return DeviceResult::InvalidCall;
  if (recording_) {
    // Setting the same state twice while recording keeps the last value.
    recording_->renderStates[state] = value;
    return DeviceResult::Ok;
  }
  renderStates_[size_t(state)] = value;
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::GetRenderState(RenderState state, uint32_t& value) {
  if (uint32_t(state) >= uint32_t(RenderState::Count)) return DeviceResult::InvalidCall;
  // Reads the live table even while recording, so a value just recorded does not show up here
  // until its block is applied.
  value = renderStates_[size_t(state)];
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  if (stage >= uint32_t(kTextureStages) || uint32_t(state) >= uint32_t(TextureStageState::Count))
    return DeviceResult::InvalidCall;
  if (recording_) {
    recording_->stageStates[{stage, state}] = value;
    return DeviceResult::Ok;
  }
  stageStates_[stage][size_t(state)] = value;
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t& value) {
  if (stage >= uint32_t(kTextureStages) || uint32_t(state) >= uint32_t(TextureStageState::Count))
    return DeviceResult::InvalidCall;
  value = stageStates_[stage][size_t(state)];
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= uint32_t(kTextureStages)) return DeviceResult::InvalidCall;
  if (recording_) {
    // Just stage 0 has a texture slot; for the other valid stages the call succeeds and nothing is
    // kept, whether recording or not.
    if (stage == 0) {
      SetBlockTexture(*recording_, texture);
      // Tells a block that recorded a null texture, which unbinds when applied, from one that
      // never mentioned the texture and leaves the binding alone.
      recording_->hasTexture = true;
    }
    return DeviceResult::Ok;
  }
  if (stage != 0) return DeviceResult::Ok;
  // The new reference comes before the old one is dropped: if the same texture is set again and
  // this is its last holder, releasing first would destroy it.
  if (texture) texture->AddRef();
  if (texture_) texture_->Release();
  texture_ = texture;
  return DeviceResult::Ok;
}

void StateKeepingDevice::SetBlockTexture(Block& block, Texture* texture) {
  // Same order as in SetTexture, needed when a capture finds the block's own texture still bound.
  // Passing null just lets go of the old one.
  if (texture) texture->AddRef();
  if (block.texture) block.texture->Release();
  block.texture = texture;
}

DeviceResult StateKeepingDevice::BeginStateBlock() {
  if (recording_) return DeviceResult::InvalidCall;
  recording_ = std::make_unique<Block>();
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::EndStateBlock(StateBlockToken& token) {
  if (!recording_) return DeviceResult::InvalidCall;
  token = nextToken_++;
  // The block's texture reference moves along with it, so no count changes here.
  blocks_[token] = std::move(*recording_);
  recording_.reset();
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::CaptureStateBlock(StateBlockToken token) {
  auto it = blocks_.find(token);
  if (it == blocks_.end() || recording_) return DeviceResult::InvalidCall;
  Block& b = it->second;
  // Refreshes only the states the block recorded; its set of keys stays as it was. A block made
  // with ZEnable and ZFunc picks up their current values and still ignores CullMode.
  for (auto& [state, value] : b.renderStates) value = renderStates_[size_t(state)];
  for (auto& [key, value] : b.stageStates) value = stageStates_[key.first][size_t(key.second)];
  if (b.hasTexture) SetBlockTexture(b, texture_);
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::ApplyStateBlock(StateBlockToken token) {
  auto it = blocks_.find(token);
  // Refused while recording, because the SetTexture call below would then write into the block
  // being recorded instead of binding.
  if (it == blocks_.end() || recording_) return DeviceResult::InvalidCall;
  const Block& b = it->second;
  for (const auto& [state, value] : b.renderStates) renderStates_[size_t(state)] = value;
  for (const auto& [key, value] : b.stageStates) stageStates_[key.first][size_t(key.second)] = value;
  // The qualified name calls this class's version even if a derived class overrides it. The
  // binding takes its own reference, so the block can be deleted afterwards without unbinding the
  // texture.
  if (b.hasTexture) StateKeepingDevice::SetTexture(0, b.texture);
  return DeviceResult::Ok;
}

DeviceResult StateKeepingDevice::DeleteStateBlock(StateBlockToken token) {
  auto it = blocks_.find(token);
  if (it == blocks_.end()) return DeviceResult::InvalidCall;
  // Has to precede the erase, which would lose the pointer with the reference still counted.
  // States already applied from the block stay in force.
  SetBlockTexture(it->second, nullptr);
  blocks_.erase(it);
  return DeviceResult::Ok;
}

}  // namespace vt
