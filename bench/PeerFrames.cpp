/*
 * Builds a fixed drawing workload on the software device and replays it frame by frame. The
 * constructor makes the device, textures and vertex buffers, all from constants and one seeded
 * generator, so each run draws the same triangles. It also sets the texture stage and culling
 * states, which Draw relies on and leaves alone. Draw sets the targets, depth and blending for
 * each pass itself, because the passes change them and the next frame starts from whatever the
 * last one left.
 */
#include "bench/PeerFrames.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "device/TLVertex.h"

namespace vt::bench {

namespace {

constexpr uint32_t W = 1024, H = 768, RT = 512;
constexpr int kRttTriangles = 2000, kSceneTriangles = 3000;

// The peer's xorshift and its order of draws.
struct Random {
  // Must not be zero: the shifts and xors would then give zero for ever.
  uint32_t state = 12345;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays
  // below 1.
  float Unit() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
};

// The peer writes colours as RGBA bytes; ours are ARGB words.
uint32_t FromRgbaBytes(uint32_t c) {
  // Red is the lowest byte of the input: 0x80201008 has r 08, g 10, b 20, a 80 and becomes
  // 0x80081020.
  uint32_t r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255, a = c >> 24;
  return a << 24 | r << 16 | g << 8 | b;
}

TLVertex Vertex(float x, float y, float z, float rhw, uint32_t rgba, float u, float v) {
  return TLVertex{x, y, z, rhw, FromRgbaBytes(rgba), 0, u, v};
}

// The caller owns the returned texture and releases it.
Texture* MakeTexture(GraphicsDevice* d, uint32_t n, int seed) {
  Texture* t = nullptr;
  d->CreateTexture(n, n, 1, 0, Format::A8R8G8B8, Pool::Managed, &t);
  LockedRect r;
  t->LockRect(0, r, nullptr, 0);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      // The sine keeps the value between 1 and 255, so the narrowing does not wrap; blue below
      // does wrap, modulo 256.
      uint32_t red = uint8_t(128 + 127 * std::sin(float(x) * 0.05f + float(seed)));
      uint32_t green = uint8_t(128 + 127 * std::sin(float(y) * 0.07f));
      uint32_t blue = uint8_t((x ^ y) + uint32_t(seed));
      // Between 64 and 191, so no texel is fully clear or fully opaque.
      uint32_t alpha = uint8_t(64 + ((x * 3 + y * 5 + uint32_t(seed)) & 127));
      // Rows are stepped by the locked pitch, which need not equal n × 4 bytes.
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + y * uint32_t(r.pitch))[x] =
          alpha << 24 | red << 16 | green << 8 | blue;
    }
  t->UnlockRect(0);
  return t;
}

// The order of the draws is part of the workload: one more or one fewer Unit or Next call changes
// every triangle after it.
void RandomTriangles(Random& rng, TLVertex* v, int n, float w, float h, float radius) {
  for (int i = 0; i < n; ++i) {
    float cx = rng.Unit() * w, cy = rng.Unit() * h, z = rng.Unit() * 0.98f + 0.01f;
    // Opaque, and with bit 0x40 set in each channel no triangle is darker than 64.
    uint32_t c = 0xff000000u | (rng.Next() & 0x00ffffffu) | 0x00404040u;
    for (int k = 0; k < 3; ++k) {
      float px = cx + (rng.Unit() * 2 - 1) * radius;
      float py = cy + (rng.Unit() * 2 - 1) * radius;
      // The centre depth lies in 0.01 to 0.99 and moves by at most 0.005, so corners stay inside
      // the depth range. A depth of 0.5 gives rhw 1/3, so texturing has real perspective to
      // correct.
      float zk = z + (rng.Unit() - 0.5f) * 0.01f, rhw = 1.0f / (1.0f + 4.0f * zk);
      // Drawn in separate statements, since C++ leaves the order of evaluating call arguments
      // open.
      float u = rng.Unit() * 2;
      float t = rng.Unit() * 2;
      v[i * 3 + k] = Vertex(px, py, zk, rhw, c, u, t);
    }
  }
}

VertexBuffer* Buffer(GraphicsDevice* d, const std::vector<TLVertex>& v) {
  VertexBuffer* b = nullptr;
  d->CreateVertexBuffer(uint32_t(v.size() * sizeof(TLVertex)), 0, VertexFormat::TLVertex, Pool::Default, &b);
  void* data = nullptr;
  b->Lock(0, 0, &data, 0);
  std::memcpy(data, v.data(), v.size() * sizeof(TLVertex));
  b->Unlock();
  return b;
}

}  // namespace

PeerFrames::PeerFrames(int threads, bool vector) {
  PresentParameters p;
  p.windowed = false;
  p.backBufferWidth = W;
  p.backBufferHeight = H;
  p.backBufferFormat = Format::X8R8G8B8;
  p.autoDepthStencilFormat = Format::D24S8;
  SoftwareDeviceOptions o;
  o.threads = threads;
  GraphicsDevice* d = nullptr;
  SoftwareDevice::Create(p, nullptr, o, &d);
  device = static_cast<SoftwareDevice*>(d);
  device->SetVectorKernels(vector);
  // Kept so that Draw can return to the screen after drawing into the textures.
  device->GetRenderTarget(&backBuffer_);
  device->GetDepthStencilSurface(&depth_);
  // One depth buffer of the targets' size serves all six of them in turn.
  device->CreateDepthStencilSurface(RT, RT, Format::D24S8, Multisample::None, &targetDepth_);
  for (Texture*& t : targets_)
    device->CreateTexture(RT, RT, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &t);
  bigTexture_ = MakeTexture(device, 1024, 0);
  smallTexture_ = MakeTexture(device, 256, 7);

  // Eleven screen-sized quads of two triangles: ten textured layers and a last untextured one.
  std::vector<TLVertex> q(11 * 6);
  for (int i = 0; i < 11; ++i) {
    float du = float(i) * 0.0371f, dv = float(i) * 0.0533f;
    // Layers 0 to 4 are opaque greys, layer 3 being 0x80 + 48 = 0xB0 in each channel. Layers 5 to
    // 9 are dark because they are added; the last has alpha 0x80, about half.
    uint32_t c = i == 10 ? 0x80201008u : i < 5 ? (0xff000000u | uint32_t(0x80 + i * 16) * 0x010101u) : 0xff181818u;
    TLVertex* v = q.data() + i * 6;
    v[0] = Vertex(0, 0, 0.5f, 1, c, du, dv);
    v[1] = Vertex(W, 0, 0.5f, 1, c, du + 1, dv);
    v[2] = Vertex(0, H, 0.5f, 1, c, du, dv + 1);
    v[3] = Vertex(W, 0, 0.5f, 1, c, du + 1, dv);
    v[4] = Vertex(W, H, 0.5f, 1, c, du + 1, dv + 1);
    v[5] = Vertex(0, H, 0.5f, 1, c, du, dv + 1);
  }
  quads_ = Buffer(device, q);
  Random rng;
  std::vector<TLVertex> rv(size_t(3) * kRttTriangles * 6);
  // Target i owns 6,000 vertices from i × 6,000. The scene below continues the same random
  // sequence, so changing these counts changes it too.
  for (int i = 0; i < 6; ++i) RandomTriangles(rng, rv.data() + i * 3 * kRttTriangles, kRttTriangles, RT, RT, 24.0f);
  rtt_ = Buffer(device, rv);
  std::vector<TLVertex> sv(size_t(3) * kSceneTriangles);
  RandomTriangles(rng, sv.data(), kSceneTriangles, W, H, 48.0f);
  scene_ = Buffer(device, sv);

  // texture x vertex colour on colour and alpha, bilinear, wrap, no culling.
  device->SetRenderState(RenderState::CullMode, Cull::None);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
}

PeerFrames::~PeerFrames() {
  for (DeviceObject* o : std::initializer_list<DeviceObject*>{bigTexture_, smallTexture_, targetDepth_, backBuffer_,
                                                              depth_, quads_, rtt_, scene_})
    if (o) o->Release();
  for (Texture* t : targets_)
    if (t) t->Release();
  // Last, after the objects created from it.
  device->Release();
}

void PeerFrames::Draw(const std::string& mode) {
  // A mode other than "blend" or "full" draws the targets and the layers, without the scene.
  bool rtt = mode != "blend", full = mode == "full";
  GraphicsDevice* d = device;
  d->BeginScene();
  if (rtt) {
    d->SetTexture(0, smallTexture_);
    d->SetRenderState(RenderState::ZEnable, 1u);
    // Set only in this branch: "full" always passes through it, and "blend" draws with the depth
    // test off.
    d->SetRenderState(RenderState::ZFunc, Compare::Less);
    d->SetRenderState(RenderState::ZWriteEnable, 1u);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0u);
    d->SetStreamSource(0, rtt_, sizeof(TLVertex));
    for (int i = 0; i < 6; ++i) {
      Surface* level = nullptr;
      targets_[i]->GetSurfaceLevel(0, &level);
      d->SetRenderTarget(level, targetDepth_);
      // Gives back the reference from GetSurfaceLevel; otherwise every frame would leave six
      // behind.
      level->Release();
      // The depth must be cleared for each target, or triangles of the previous one would hide
      // this one's.
      d->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF1A334D, 1.0f, 0);
      d->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(i * 3 * kRttTriangles), kRttTriangles);
    }
  }
  d->SetRenderTarget(backBuffer_, depth_);
  d->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  if (full) {
    d->SetTexture(0, smallTexture_);
    d->SetStreamSource(0, scene_, sizeof(TLVertex));
    d->SetRenderState(RenderState::ZEnable, 1u);
    d->SetRenderState(RenderState::ZWriteEnable, 1u);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0u);
    // 2,000 of the 3,000 triangles; the additive rest starts at vertex 6,000.
    const uint32_t opaque = kSceneTriangles * 2 / 3;
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, opaque);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d->SetRenderState(RenderState::SrcBlend, Blend::One);
    d->SetRenderState(RenderState::DestBlend, Blend::One);
    // Added triangles are still hidden by the opaque ones but, writing no depth, do not hide each
    // other.
    d->SetRenderState(RenderState::ZWriteEnable, 0u);
    d->DrawPrimitive(PrimitiveType::TriangleList, 3 * opaque, kSceneTriangles - opaque);
    d->SetRenderState(RenderState::ZWriteEnable, 1u);
  }
  // The layers all lie at depth 0.5 and must cover the scene whatever its depth.
  d->SetRenderState(RenderState::ZEnable, 0u);
  d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  d->SetTexture(0, bigTexture_);
  d->SetStreamSource(0, quads_, sizeof(TLVertex));
  for (uint32_t i = 0; i < 10; ++i) {
    // The first five layers blend by alpha, the other five add to what is there.
    d->SetRenderState(RenderState::SrcBlend, i < 5 ? Blend::SrcAlpha : Blend::One);
    d->SetRenderState(RenderState::DestBlend, i < 5 ? Blend::InvSrcAlpha : Blend::One);
    d->DrawPrimitive(PrimitiveType::TriangleList, i * 6, 2);
  }
  if (full) {
    d->SetTexture(0, nullptr);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    // Vertex 60 is 10 × 6, the start of the eleventh quad, drawn in its vertex colour alone.
    d->DrawPrimitive(PrimitiveType::TriangleList, 60, 2);
  }
  d->EndScene();
  d->Present();  // the frame is drawn by here, as the peer's glFinish waits for its frame
}

}  // namespace vt::bench
