// A graphics device for tests: it keeps surfaces, textures and vertex buffers in plain memory,
// keeps states as the real devices do (from the same creation defaults), and logs each call as one line
// ("SetRenderState ZEnable 0"). Draw calls also keep a copy of the vertices they drew. Nothing is rasterised.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/GraphicsDevice.h"
#include "device/StateKeepingDevice.h"

namespace vt::test {

class MemorySurface;

// A snapshot taken by a successful DrawPrimitive. All of it is copied except the texture, which is
// a borrowed pointer and must not be followed once the device is gone.
struct RecordedDraw {
  PrimitiveType type;
  uint32_t primitiveCount;
  uint32_t vertexFormat;
  std::vector<uint8_t> vertexBytes;  // the vertices drawn, stride bytes each
  uint32_t stride;
  std::map<RenderState, uint32_t> renderStates;  // the states in force at the draw
  Texture* texture;
};

// Tests set the options, run the code under test, then read `log` and `draws`. The device must
// outlive whatever uses its surfaces, textures and buffers, because it owns them all.
class RecordingDevice : public StateKeepingDevice {
 public:
  RecordingDevice(uint32_t width = 640, uint32_t height = 480, Format backBufferFormat = Format::X8R8G8B8);
  ~RecordingDevice() override;

  // Options for tests.
  bool refuseRenderTargetTextures = false;
  // In bytes, 67108864 by default. GetAvailableTextureMem returns it as it stands: creating
  // textures does not lower it.
  uint32_t availableTextureMemory = 64u << 20;
  // Makes CreateVertexBuffer return Fail after logging the attempt, for trying out error paths.
  bool failCreateVertexBuffer = false;

  std::vector<std::string> log;
  std::vector<RecordedDraw> draws;
  // Forgets only what was recorded. States, bindings and created objects stay, so a test can
  // finish its setup, clear, and then check just the calls that follow.
  void ClearLog() {
    log.clear();
    draws.clear();
  }
  // Reads the kept value without adding a log line. The same goes for the next two readers, and
  // the state and stage must be in range.
  uint32_t RenderStateValue(RenderState state) const { return renderStates_[size_t(state)]; }
  uint32_t StageStateValue(uint32_t stage, TextureStageState state) const { return stageStates_[stage][size_t(state)]; }
  Texture* BoundTexture() const { return texture_; }
  Surface* BackBuffer() const;

  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override { return --refs_; }  // owned by the test

  DeviceResult BeginScene() override;
  DeviceResult EndScene() override;
  DeviceResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                     uint32_t stencil) override;
  DeviceResult Present() override;
  DeviceResult SetRenderState(RenderState state, uint32_t value) override;
  DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
  DeviceResult SetTexture(uint32_t stage, Texture* texture) override;
  DeviceResult SetVertexShader(uint32_t vertexFormat) override;
  DeviceResult BeginStateBlock() override;
  DeviceResult EndStateBlock(StateBlockToken& token) override;
  DeviceResult CaptureStateBlock(StateBlockToken token) override;
  DeviceResult ApplyStateBlock(StateBlockToken token) override;
  DeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                  VertexBuffer** buffer) override;
  DeviceResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
  DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             Texture** texture) override;
  DeviceResult CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) override;
  DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Multisample multisample,
                                         Surface** surface) override;
  DeviceResult GetDisplayMode(DisplayMode& mode) override;
  DeviceResult GetRenderTarget(Surface** surface) override;
  DeviceResult SetRenderTarget(Surface* target, Surface* depth) override;
  DeviceResult GetDepthStencilSurface(Surface** surface) override;
  DeviceResult CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                         const Point* points) override;
  uint32_t GetAvailableTextureMem() override;
  DeviceResult GetDeviceCaps(DeviceCaps& caps) override;

 private:
  // Lines are appended in call order, so front() and back() are the first and last since ClearLog.
  void Log(std::string line) { log.push_back(std::move(line)); }

  uint32_t refs_ = 1;
  uint32_t vertexFormat_ = 0;
  // Borrowed from the caller of SetStreamSource, null until the first call.
  VertexBuffer* stream_ = nullptr;
  uint32_t stride_ = 0;
  // Entries are never removed before destruction, so a pointer handed out stays valid even after
  // its count has reached zero.
  std::vector<std::unique_ptr<DeviceObject>> owned_;
  // These two point into owned_ and do not change after construction; the next two follow
  // SetRenderTarget.
  MemorySurface* backBuffer_ = nullptr;
  MemorySurface* depthBuffer_ = nullptr;
  // Never null once constructed, whereas depthTarget_ may be.
  Surface* renderTarget_ = nullptr;
  Surface* depthTarget_ = nullptr;
  DisplayMode mode_;
};

const char* RenderStateName(RenderState state);
const char* StageStateName(TextureStageState state);

}  // namespace vt::test
