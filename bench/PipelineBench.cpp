// Frame throughput of the software 3-D pipeline: RenderSceneFrame of a generated scene of
// about 5,000 lit triangles (smooth, flat, textured, additive and outlined objects, two lights,
// fog) at 1024 x 768 on the software device, reported as frame time and triangles per second.
// A second run draws into a device that discards every draw, to show the share of the frame
// spent transforming, lighting, clipping and emitting.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "device/OffscreenPresenter.h"
#include "host/GraphicsSetup.h"
#include "pipeline/SceneFrame.h"
#include "scene/Scene.h"
#include "scene/TextureEntry.h"

namespace vt {
namespace {

// Ten bands between the poles leave nine rings of ten points, since the two pole bands end in a
// single point each.
constexpr int kStacks = 10;
constexpr int kSlices = 10;
// Each pole has a fan of 10 triangles and the 8 bands between rings hold 20 each: 20 + 160 = 180.
// The 28 spheres of BenchScene therefore make 5,040 triangles.
constexpr int kTrianglesPerSphere = 2 * kSlices * (kStacks - 1);  // 180

// A lat-long sphere of radius r with outward-facing triangles and wrapped texture coordinates.
SceneObject* MakeSphere(double r, uint32_t colour, Camera* camera) {
  SceneObject* o = new SceneObject;
  // Two poles plus 9 rings of 10 give 92 points. Indices 0 and 1 are the top and bottom poles, and
  // ring points start at 2, which ring() relies on.
  const int pointCount = 2 + (kStacks - 1) * kSlices;
  o->AllocatePoints(pointCount);
  o->points[0] = Vec3{0, r, 0};
  o->points[1] = Vec3{0, -r, 0};
  // Valid for stacks 1 to 9. The modulo joins the last slice to the first, so ring(1, 10) is point
  // 2 again and the seam shares its points; ring(9, 9) is 91, the last point.
  auto ring = [](int stack, int slice) { return 2 + (stack - 1) * kSlices + slice % kSlices; };
  for (int stack = 1; stack < kStacks; ++stack) {
    const double phi = 3.141592653589793 * stack / kStacks;
    for (int slice = 0; slice < kSlices; ++slice) {
      const double theta = 2 * 3.141592653589793 * slice / kSlices;
      o->points[size_t(ring(stack, slice))] =
          Vec3{r * std::sin(phi) * std::cos(theta), r * std::cos(phi), r * std::sin(phi) * std::sin(theta)};
    }
  }
  o->polygons.clear();
  // Adds one triangle whatever order its corners come in. The sphere is centred on the origin, so
  // the sum of the corners points outwards; when the cross product points against it, the last two
  // corners are swapped.
  auto add = [&](int a, int b, int c) {
    const Vec3 &p = o->points[size_t(a)], &q = o->points[size_t(b)], &s = o->points[size_t(c)];
    const Vec3 u{q.x - p.x, q.y - p.y, q.z - p.z}, v{s.x - p.x, s.y - p.y, s.z - p.z};
    const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    Polygon polygon;
    const bool outward = n.x * (p.x + q.x + s.x) + n.y * (p.y + q.y + s.y) + n.z * (p.z + q.z + s.z) > 0;
    polygon.indices[0] = a;
    polygon.indices[1] = outward ? b : c;
    polygon.indices[2] = outward ? c : b;
    polygon.colour = colour;
    polygon.owner = o;
    // Runs after the swap and reads the final indices, so each coordinate pair stays with its own
    // corner.
    for (int k = 0; k < 3; ++k) {
      const Vec3& w = o->points[size_t(polygon.indices[k])];
      // The angle from -pi to pi maps to 0 to 1. At a pole x and z are both 0, atan2 gives 0 and
      // the coordinate is 0.5.
      polygon.uv[k][0] = 0.5 + std::atan2(w.z, w.x) / 6.283185307179586;
      // Runs from 0 at the top pole (y = r) to 1 at the bottom (y = -r).
      polygon.uv[k][1] = 0.5 - w.y / (2 * r);
    }
    o->polygons.push_back(polygon);
  };
  for (int slice = 0; slice < kSlices; ++slice) {
    // The pole fans. Passing slice + 1 unwrapped is fine here because ring() wraps it.
    add(0, ring(1, slice), ring(1, slice + 1));
    add(1, ring(kStacks - 1, slice), ring(kStacks - 1, slice + 1));
    // Stops one ring early because each step also reaches ring stack + 1. Each four-sided cell is
    // split along the same diagonal into two triangles.
    for (int stack = 1; stack < kStacks - 1; ++stack) {
      add(ring(stack, slice), ring(stack + 1, slice), ring(stack + 1, slice + 1));
      add(ring(stack, slice), ring(stack + 1, slice + 1), ring(stack, slice + 1));
    }
  }
  o->polygonCount = int32_t(o->polygons.size());
  o->camera = camera;
  return o;
}

// A device that takes every call and draws nothing: vertex buffers are plain memory.
class DiscardingDevice final : public GraphicsDevice {
 public:
  // The device's buffers_ owns this memory. The reference count is a constant 1, so Release frees
  // nothing and the pointer stays valid until the device is destroyed.
  class Buffer final : public VertexBuffer {
   public:
    explicit Buffer(uint32_t length) : bytes(length) {}
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    DeviceResult GetDesc(VertexBufferDesc& desc) override {
      desc.length = uint32_t(bytes.size());
      return DeviceResult::Ok;
    }
    // The requested range is ignored and the pointer is the start of the storage. Nothing in this
    // device reads the bytes back, so only the cost of writing them matters.
    DeviceResult Lock(uint32_t, uint32_t, void** data, uint32_t) override {
      *data = bytes.data();
      return DeviceResult::Ok;
    }
    DeviceResult Unlock() override { return DeviceResult::Ok; }
    std::vector<uint8_t> bytes;
  };

  // The count is fixed because the benchmark keeps the device on its stack: a Release must not
  // delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  DeviceResult BeginScene() override { return DeviceResult::Ok; }
  DeviceResult EndScene() override { return DeviceResult::Ok; }
  DeviceResult Clear(uint32_t, const Rect*, uint32_t, uint32_t, float, uint32_t) override { return DeviceResult::Ok; }
  DeviceResult Present() override { return DeviceResult::Ok; }
  DeviceResult SetRenderState(RenderState, uint32_t) override { return DeviceResult::Ok; }
  // States are not stored, so a read gives 0 whatever was set before. The value is still written
  // so that a caller never uses an uninitialised variable.
  DeviceResult GetRenderState(RenderState, uint32_t& value) override {
    value = 0;
    return DeviceResult::Ok;
  }
  DeviceResult SetTextureStageState(uint32_t, TextureStageState, uint32_t) override { return DeviceResult::Ok; }
  DeviceResult GetTextureStageState(uint32_t, TextureStageState, uint32_t& value) override {
    value = 0;
    return DeviceResult::Ok;
  }
  DeviceResult SetTexture(uint32_t, Texture*) override { return DeviceResult::Ok; }
  DeviceResult SetVertexShader(uint32_t) override { return DeviceResult::Ok; }
  DeviceResult BeginStateBlock() override { return DeviceResult::Ok; }
  // Every block gets token 0, which is enough because capturing, applying and deleting ignore the
  // token.
  DeviceResult EndStateBlock(StateBlockToken& token) override {
    token = 0;
    return DeviceResult::Ok;
  }
  DeviceResult CaptureStateBlock(StateBlockToken) override { return DeviceResult::Ok; }
  DeviceResult ApplyStateBlock(StateBlockToken) override { return DeviceResult::Ok; }
  DeviceResult DeleteStateBlock(StateBlockToken) override { return DeviceResult::Ok; }
  DeviceResult CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, Pool, VertexBuffer** buffer) override {
    // Each buffer is allocated separately, so the raw pointers handed out stay valid when the
    // vector grows.
    buffers_.emplace_back(new Buffer(length));
    *buffer = buffers_.back().get();
    return DeviceResult::Ok;
  }
  DeviceResult SetStreamSource(uint32_t, VertexBuffer*, uint32_t) override { return DeviceResult::Ok; }
  // Only the count is kept; it becomes the primitives/frame counter.
  DeviceResult DrawPrimitive(PrimitiveType, uint32_t, uint32_t primitives) override {
    drawn += primitives;
    return DeviceResult::Ok;
  }
  // Refusing textures makes BenchScene go on with a null texture, so in the discarded run the
  // textured spheres refer to an entry that holds none.
  DeviceResult CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, Format, Pool, Texture** texture) override {
    *texture = nullptr;
    return DeviceResult::Fail;
  }
  // This and the failing calls below leave their output arguments unwritten, so a caller has to
  // test the result before using them.
  DeviceResult CreateImageSurface(uint32_t, uint32_t, Format, Surface**) override { return DeviceResult::Fail; }
  DeviceResult CreateDepthStencilSurface(uint32_t, uint32_t, Format, Multisample, Surface**) override {
    return DeviceResult::Fail;
  }
  DeviceResult GetDisplayMode(DisplayMode&) override { return DeviceResult::Fail; }
  DeviceResult GetRenderTarget(Surface**) override { return DeviceResult::Fail; }
  DeviceResult SetRenderTarget(Surface*, Surface*) override { return DeviceResult::Fail; }
  DeviceResult GetDepthStencilSurface(Surface**) override { return DeviceResult::Fail; }
  DeviceResult CopyRects(Surface*, const Rect*, uint32_t, Surface*, const Point*) override {
    return DeviceResult::Fail;
  }
  uint32_t GetAvailableTextureMem() override { return 0; }
  DeviceResult GetDeviceCaps(DeviceCaps&) override { return DeviceResult::Fail; }

  // Summed over all iterations and never reset, hence 64 bits.
  uint64_t drawn = 0;

 private:
  std::vector<std::unique_ptr<Buffer>> buffers_;
};

struct BenchScene {
  explicit BenchScene(const PlayerOutput& setup) {
    output = FrameOutput{setup.device, setup.batchA, setup.batchB, nullptr};
    scene.device = setup.device;
    scene.width = setup.width;
    scene.height = setup.height;
    scene.zoomFactor = 3.2;
    scene.lastFrame = 200;
    scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.15;
    scene.fogDistance = 6000;
    scene.fogColour = 0x203040;

    // A checker texture for the textured objects.
    Texture* texture = nullptr;
    // A failure is reduced to a null pointer, which the fill below and the destructor both test.
    if (Failed(setup.device->CreateTexture(64, 64, 1, 0, Format::X8R8G8B8, Pool::Managed, &texture))) texture = nullptr;
    LockedRect locked;
    if (texture && Succeeded(texture->LockRect(0, locked, nullptr, 0))) {
      for (int y = 0; y < 64; ++y) {
        // The pitch is in bytes and may exceed 64 x 4, so the row is found on a byte pointer
        // before the cast.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        // Squares of 8 texels: texel (8, 0) sums to 1 and takes the first colour, (8, 8) sums to 2
        // and takes the second.
        for (int x = 0; x < 64; ++x) row[x] = ((x / 8 + y / 8) % 2) ? 0xFFE0C080u : 0xFF4060A0u;
      }
      texture->UnlockRect(0);
    }
    entry.texture = texture;

    // 28 spheres on a 7 x 4 grid, each turning on its own path.
    const uint32_t colours[4] = {0xFF8040, 0x40FF80, 0x8040FF, 0xFFFFFF};
    for (int i = 0; i < 28; ++i) {
      RenderList* list = &scene.smoothList;
      bool textured = false;
      // The column picks the list: 12 spheres go to smoothList, 8 to flatList, 4 to additiveList
      // and 4 to additiveOutlineList.
      switch (i % 7) {
        case 0:
        case 1:
          list = &scene.smoothList;
          break;
        case 2:
          list = &scene.smoothList;
          textured = true;
          break;
        case 3:
          list = &scene.flatList;
          break;
        case 4:
          list = &scene.flatList;
          textured = true;
          break;
        case 5:
          list = &scene.additiveList;
          // Rows 0 and 2 are textured and rows 1 and 3 plain, so the additive list holds both
          // kinds.
          textured = (i / 7) % 2 == 0;
          break;
        case 6:
          list = &scene.additiveOutlineList;
          break;
      }
      SceneObject* o = MakeSphere(150, colours[i % 4], &scene.camera);
      if (textured) o->texture = &entry;
      list->Append(o);
      MotionKey* keys = scene.NewKeys(2);
      // The row uses integer division before 1.5 is taken off, which centres the grid on 0. Sphere
      // 9 is column 2, row 1: x = -3.4, y = -1.8, z = 22.
      const double x = ((i % 7) - 3) * 3.4, y = ((i / 7) - 1.5) * 3.6, z = 22 + (i % 3) * 3;
      keys[0] = MotionKey{x, y, z, 0, 0, 0, 1, 1, 1, 0};
      // The position repeats the first key's, so the sphere stays in its cell. The 30 * i term
      // gives each sphere a different end value, and the final 200 equals scene.lastFrame.
      keys[1] = MotionKey{x, y, z, 360.0 + 30 * i, 180.0, 0, 1, 1, 1, 200};
      o->keys = keys;
      o->keyCount = 2;
      // Counts the triangles put into the scene, before any culling or clipping; the rate counters
      // are based on it.
      triangles += o->polygonCount;
    }
    for (int i = 0; i < 2; ++i) {
      Light* light = new Light;
      light->position = Vec3{i ? -1500.0 : 1500.0, 800, -500};
      light->colour = Vec3{0.8, i ? 0.6 : 0.8, i ? 0.8 : 0.5};
      light->range = 0;
      light->camera = &scene.camera;
      scene.lights.Append(light);
    }
  }
  ~BenchScene() {
    // Gives back the reference CreateTexture returned, so the device must still exist when the
    // scene is destroyed.
    if (entry.texture) entry.texture->Release();
  }

  Scene scene;
  FrameOutput output;
  TextureEntry entry;
  int64_t triangles = 0;
};

void BM_RenderFrame(benchmark::State& state) {
  OffscreenPresenter presenter(1024, 768);
  presenter.keepFrames = false;
  DisplaySettings settings;
  settings.windowed = false;
  settings.width = 1024;
  settings.height = 768;
  GraphicsSetup setup;
  // SkipWithError does not leave the function, so the return is needed to keep the loop from
  // running without a device.
  if (Failed(setup.Create(presenter, settings))) {
    state.SkipWithError("no graphics device");
    return;
  }
  {
    // The inner block destroys the scene, and with it the texture, before setup goes away.
    BenchScene bench(setup.OutputFor(1024, 768));
    double t = 0;
    for (auto _ : state) {
      setup.device->BeginScene();
      RenderSceneFrame(bench.scene, bench.output, t, 0);
      setup.device->EndScene();
      // Advancing the time makes successive iterations render different moments instead of
      // repeating one frame.
      t += 0.7;
    }
    state.counters["triangles"] = double(bench.triangles);
    // A rate counter is divided by the elapsed time: 5,040 triangles times the iterations, per
    // second.
    state.counters["triangles/s"] =
        benchmark::Counter(double(bench.triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  }
}
// Wall-clock time is used because the benchmark's CPU time would leave out work done on other
// threads.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrameDiscarded(benchmark::State& state) {
  DiscardingDevice device;
  // Declared after the device, so they are destroyed before it.
  VertexBatch batchA, batchB;
  batchA.capacity = batchB.capacity = kBatchCapacity;
  batchA.Create(&device);
  batchB.Create(&device);
  {
    // No scene bracket is needed around the frames below, as this device's BeginScene and EndScene
    // do nothing.
    BenchScene bench(PlayerOutput{&device, 1024, 768, &batchA, &batchB});
    double t = 0;
    for (auto _ : state) {
      RenderSceneFrame(bench.scene, bench.output, t, 0);
      t += 0.7;
    }
    state.counters["triangles"] = double(bench.triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(double(bench.triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The mean number of primitives that reached DrawPrimitive. It can differ from the triangles
    // counter, which counts the scene's input.
    state.counters["primitives/frame"] = double(device.drawn) / double(state.iterations());
  }
  // Released after the scene that draws through them and while the device that owns their buffers
  // is still alive.
  batchA.Release();
  batchB.Release();
}
BENCHMARK(BM_RenderFrameDiscarded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt
