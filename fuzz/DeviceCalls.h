// The device fuzz target's body: the input read as a short program of device calls (states,
// clears, triangles, lines and points with extreme and non-finite vertices, locks, render-target
// switches, copies; 16- and 32-bit formats), played on the fast path with several threads and on
// the reference path. Both must return the same results and leave the same bytes in every
// surface. Shared by fuzz/Device.cpp and the device tests, which replay the inputs it once
// failed on (tests/fixtures/fuzz/device/).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "device/FontVertex.h"
#include "device/SoftwareDevice.h"
#include "device/TLVertex.h"
#include "device/raster/FastRasterizer.h"

namespace vt::fuzz {

namespace device_calls {

// Reads the input front to back; past its end every read is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return uint16_t(Byte() | Byte() << 8); }
  uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }

  // Mostly ordinary values in [low, high) in steps of 1/64, sometimes one of the hard ones.
  float Number(float low, float high) {
    // The 216 lower kinds spread a 16-bit fraction over the range, so 32768 between -4 and 4 gives
    // 0. The 40 kinds from 216 up each pick one entry of the table, whose length must stay 256 -
    // 216.
    uint8_t kind = Byte();
    if (kind < 216) return low + (high - low) * float(U16()) / 65536.0f;
    static const float kHard[] = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::max(),
                                  -std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::denorm_min(),
                                  0.0f,
                                  -0.0f,
                                  0.5f,
                                  -0.5f,
                                  1.0f,
                                  -1.0f,
                                  1e7f,
                                  -1e7f,
                                  1048575.9f,
                                  -1048575.9f,
                                  1048576.0f,
                                  16777216.0f,
                                  2147483648.0f,
                                  -2147483648.0f,
                                  1e30f,
                                  8388607.5f,
                                  4095.996f,
                                  319.5f,
                                  239.5f,
                                  320.0f,
                                  240.0f,
                                  65535.5f,
                                  -0.00390625f,
                                  1.00390625f,
                                  0.99609375f,
                                  -3e-39f,
                                  1e-30f,
                                  0.001f,
                                  2.0f,
                                  -65536.0f,
                                  8.0f,
                                  24.5f,
                                  100.25f,
                                  1e-7f};
    return kHard[kind - 216];
  }
  // Mostly small numbers, sometimes the ends of the range.
  int32_t Int(int32_t scale) {
    uint8_t kind = Byte();
    // With scale 360 the ordinary results run from 0 - 45 to 360 - 45, so about an eighth are
    // negative. Kinds 232 to 255 index the 24 table entries, and changing the limit means changing
    // the table's length with it.
    if (kind < 232) return int32_t(U16() % uint32_t(scale + 1)) - scale / 8;
    static const int32_t kHard[] = {
        INT32_MAX, INT32_MIN,  INT32_MAX - 1, INT32_MIN + 1, -1,  0,   1,   2,   16384, 16385, 65535,   65536,
        1 << 30,   -(1 << 30), 320,           240,           319, 239, 321, 241, 97,    61,    1000000, -1000000};
    return kHard[kind - 232];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// What the program sets up once: the back buffer and depth formats and size, and how the fast
// path runs.
struct Shape {
  Format backBuffer = Format::X8R8G8B8;
  Format depth = Format::D24S8;
  uint32_t width = 320, height = 240;
  int threads = 3;
  raster::WorkSplit split = raster::WorkSplit::Claimed;
  raster::KernelFamily family = raster::KernelFamily::Avx2;
};

// One device and what the program uses on it.
struct World {
  GraphicsDevice* device = nullptr;
  SoftwareDevice* software = nullptr;
  VertexBuffer* buffer = nullptr;
  // 0: 32-bit picture; 1: 16-bit picture; 2, 3: render-target textures (the back buffer's
  // format at its size; the other width at another size).
  Texture* textures[4] = {};
  Surface* depth = nullptr;      // a second depth surface
  Surface* autoDepth = nullptr;  // the device's own
  Surface* image = nullptr;      // system memory, the back buffer's format
  // Everything a call may name as a surface: back buffer, texture levels, image, depth.
  std::vector<Surface*> surfaces;
  // The surface a lock call left locked, or null. At most one is held at a time, because the next
  // lock call only unlocks it.
  Surface* locked = nullptr;
  // Tells Draw which layout to write. It has to change together with the stream stride and the
  // vertex format, as the vertex format call in ReadCall does.
  bool fontVertices = false;

  // A kept lock ends first, while its surface is still referenced. Each entry of the list owns one
  // reference, so the image is released twice, matching the AddRef in Build. The device goes last,
  // after everything made from it.
  ~World() {
    if (locked) locked->UnlockRect();
    for (Surface* s : surfaces) s->Release();
    if (depth) depth->Release();
    if (autoDepth) autoDepth->Release();
    if (image) image->Release();
    for (Texture* t : textures)
      if (t) t->Release();
    if (buffer) buffer->Release();
    if (device) device->Release();
  }
};

// Xor-shifts and odd multipliers can each be undone, so different inputs give different 32-bit
// results. It depends on nothing but its argument, which lets both worlds write the same bytes.
inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// Each byte comes from the seed, row and byte column alone, so equal seeds give both worlds equal
// contents. The row sits above bit 16, clear of the column, which stays far below 65536 at the
// sizes used here. Rows are stepped by the pitch, and only pixel bytes are written.
inline void FillSurface(Surface* s, uint32_t seed) {
  LockedRect r;
  SurfaceDesc desc;
  s->GetDesc(desc);
  if (Failed(s->LockRect(r, nullptr, 0))) return;
  for (uint32_t y = 0; y < desc.height; ++y)
    for (uint32_t x = 0; x < uint32_t(BytesPerPixel(desc.format)) * desc.width; ++x)
      static_cast<uint8_t*>(r.bits)[size_t(y) * size_t(r.pitch) + x] = uint8_t(Hash(seed ^ (y << 16) ^ x));
  s->UnlockRect();
}

// Makes the world of one path; false when the device refuses (both paths then refuse alike).
inline bool Build(World& w, const Shape& shape, bool fast) {
  PresentParameters p;
  p.windowed = false;
  p.backBufferWidth = shape.width;
  p.backBufferHeight = shape.height;
  p.backBufferFormat = shape.backBuffer;
  p.autoDepthStencil = true;
  p.autoDepthStencilFormat = shape.depth;
  p.lockableBackBuffer = true;
  SoftwareDeviceOptions options;
  options.rasterPath = fast ? RasterPath::Fast : RasterPath::Reference;
  options.threads = fast ? shape.threads : 1;
  if (Failed(SoftwareDevice::Create(p, nullptr, options, &w.device))) return false;
  w.software = static_cast<SoftwareDevice*>(w.device);
  w.software->FastPath().SetWorkSplit(shape.split);
  w.software->FastPath().SetKernelFamily(shape.family);
  // Room for 4096 vertices of 32 bytes. The largest draw writes 12 triangles, or 36 vertices,
  // always from the start of the buffer.
  w.device->CreateVertexBuffer(4096 * 32, 0, VertexFormat::TLVertex, Pool::Default, &w.buffer);
  w.device->SetStreamSource(0, w.buffer, 32);
  // The second picture is 16-bit in either case, and the last target texture takes the pixel size
  // the back buffer does not have. Every run therefore has both pixel sizes among its targets and
  // copy sources.
  const bool wide = BytesPerPixel(shape.backBuffer) == 4;
  w.device->CreateTexture(64, 32, 1, 0, Format::A8R8G8B8, Pool::Managed, &w.textures[0]);
  w.device->CreateTexture(17, 13, 1, 0, wide ? Format::R5G6B5 : Format::A4R4G4B4, Pool::Managed, &w.textures[1]);
  w.device->CreateTexture(shape.width, shape.height, 1, Usage::RenderTarget, shape.backBuffer, Pool::Default,
                          &w.textures[2]);
  w.device->CreateTexture(96, 80, 1, Usage::RenderTarget, wide ? Format::X1R5G5B5 : Format::A8R8G8B8, Pool::Default,
                          &w.textures[3]);
  // The second depth surface takes the other depth format, so switching between the two also
  // switches the format: D16 beside D24S8, or the reverse.
  w.device->CreateDepthStencilSurface(
      shape.width, shape.height, shape.depth == Format::D16 ? Format::D24S8 : Format::D16, Multisample::None, &w.depth);
  w.device->GetDepthStencilSurface(&w.autoDepth);
  w.device->CreateImageSurface(shape.width, shape.height, shape.backBuffer, &w.image);
  // The order of the pushes is a contract: back buffer 0, textures 1 to 4, image 5. Calls pick
  // surfaces by these indices and CompareSurfaces names them by the same order. The references the
  // getters hand out pass to the list.
  Surface* back = nullptr;
  w.device->GetRenderTarget(&back);
  w.surfaces.push_back(back);
  for (Texture* t : w.textures) {
    Surface* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    w.surfaces.push_back(level);
  }
  // The image is held both by its own member and by the list, and the destructor releases it
  // through each, so it needs a second reference.
  w.image->AddRef();
  w.surfaces.push_back(w.image);
  // Seeds 1 to 6 give each listed surface its own pattern, so a copy between two of them leaves a
  // visible trace. Both worlds count the same way and start out equal.
  uint32_t seed = 1;
  for (Surface* s : w.surfaces) FillSurface(s, seed++);
  // Triangles of either winding are drawn until a state call changes this; random vertices would
  // otherwise lose many of them to culling.
  w.device->SetRenderState(RenderState::CullMode, Cull::None);
  return true;
}

// One decoded call, made on each world in turn.
using Call = std::function<DeviceResult(World&)>;

inline TLVertex ReadVertex(Input& in, const Shape& shape) {
  TLVertex v;
  // Positions reach a quarter of the target past each edge: at width 320, x runs from -80 to 400.
  // That brings clipping into play even without the hard values, and z likewise goes a little
  // outside 0 to 1.
  v.x = in.Number(-0.25f * float(shape.width), 1.25f * float(shape.width));
  v.y = in.Number(-0.25f * float(shape.height), 1.25f * float(shape.height));
  v.z = in.Number(-0.1f, 1.1f);
  v.rhw = in.Byte() < 128 ? 1.0f : in.Number(0.01f, 4.0f);
  v.diffuse = in.U32();
  v.specular = uint32_t(in.Byte()) << 24 | 0x00808080u;
  v.u = in.Number(-3.0f, 3.0f);
  v.v = in.Number(-3.0f, 3.0f);
  return v;
}

inline Rect ReadRect(Input& in, int32_t scale) {
  Rect r;
  r.left = in.Int(scale);
  r.top = in.Int(scale);
  // Mostly a size past the corner (wrapping at the ends of the range), sometimes any edge.
  auto past = [&](int32_t from) { return int32_t(uint32_t(from) + 1u + uint32_t(in.Int(scale) % 200)); };
  // Three quarters of the edges are placed relative to the corner: left 10 and a read of 250 give
  // 10 + 1 + 50 = 61. A negative read can put the edge before the corner. The sum is unsigned
  // because signed overflow would be undefined near INT32_MAX.
  r.right = in.Byte() < 192 ? past(r.left) : in.Int(scale);
  r.bottom = in.Byte() < 192 ? past(r.top) : in.Int(scale);
  return r;
}

inline DeviceResult Draw(World& w, PrimitiveType type, uint32_t start, uint32_t count,
                         const std::vector<TLVertex>& vertices) {
  void* data = nullptr;
  // The vertices go into the buffer anew for each draw, from offset 0. A refused lock becomes this
  // call's result and is compared between the worlds like any other.
  if (Failed(w.buffer->Lock(0, 0, &data, 0))) return DeviceResult::Fail;
  // The font layout has no specular colour, so the vertices are repacked one by one at its smaller
  // stride. A block copy would put every vertex after the first at the wrong offset.
  if (w.fontVertices) {
    for (size_t i = 0; i < vertices.size(); ++i) {
      const TLVertex& v = vertices[i];
      FontVertex f{v.x, v.y, v.z, v.rhw, v.diffuse, v.u, v.v};
      std::memcpy(static_cast<uint8_t*>(data) + i * sizeof f, &f, sizeof f);
    }
  } else {
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TLVertex));
  }
  w.buffer->Unlock();
  return w.device->DrawPrimitive(type, start, count);
}

// Reads the next call; null at the end of the input.
inline Call ReadCall(Input& in, const Shape& shape) {
  // Everything is decoded here, once, and the returned function holds copies of the values, so
  // both worlds get identical arguments. A call cut short by the end of the input is completed
  // with zeros. The caller checks for remaining input before asking for another call.
  const int32_t scale = int32_t(shape.width) + 40;
  switch (in.Byte() % 14) {
    case 0: {
      auto state = RenderState(in.Byte() % uint32_t(RenderState::Count));
      // Seven values in eight are small, 0 to 11, where enumerated states have their meanings; the
      // rest may be any 32-bit number. The texture stage states below follow the same scheme with
      // 0 to 5.
      uint32_t value = in.Byte() < 224 ? in.Byte() % 12 : in.U32();
      return [=](World& w) { return w.device->SetRenderState(state, value); };
    }
    case 1: {
      uint32_t stage = in.Byte() < 240 ? 0 : 1;
      auto state = TextureStageState(in.Byte() % uint32_t(TextureStageState::Count));
      uint32_t value = in.Byte() < 224 ? in.Byte() % 6 : in.U32();
      return [=](World& w) { return w.device->SetTextureStageState(stage, state, value); };
    }
    case 2: {
      // 0 unbinds the stage and 1 to 4 select textures 0 to 3. The last two are render-target
      // textures, so a texture may be bound while it is also the current target.
      uint32_t which = in.Byte() % 5, stage = in.Byte() < 240 ? 0 : 1;
      return [=](World& w) { return w.device->SetTexture(stage, which == 0 ? nullptr : w.textures[which - 1]); };
    }
    case 3: {
      uint32_t count = in.Byte() % 4;
      std::vector<Rect> rects;
      for (uint32_t i = 0; i < count; ++i) rects.push_back(ReadRect(in, scale));
      // The low three bits give all eight flag combinations, including none. A count of 0 passes a
      // null list, which stands for the whole target, and the stencil value is always 0.
      uint32_t flags = in.Byte() & 7, colour = in.U32();
      float z = in.Number(0, 1);
      return [=](World& w) { return w.device->Clear(count, count ? rects.data() : nullptr, flags, colour, z, 0); };
    }
    case 4:
    case 5:
    case 6: {
      static const PrimitiveType kTypes[] = {PrimitiveType::TriangleList, PrimitiveType::LineList,
                                             PrimitiveType::PointList};
      PrimitiveType type = kTypes[in.Byte() % 3];
      uint32_t per = type == PrimitiveType::TriangleList ? 3 : type == PrimitiveType::LineList ? 2 : 1;
      uint32_t count = 1 + in.Byte() % 12;
      std::vector<TLVertex> vertices;
      for (uint32_t i = 0; i < count * per; ++i) vertices.push_back(ReadVertex(in, shape));
      // The vertices always sit at the start of the buffer, so any other start makes the draw read
      // elsewhere or reach past the end. Both paths must then give the same answer.
      uint32_t start = in.Byte() < 248 ? 0 : in.U32();
      return [=](World& w) { return Draw(w, type, start, count, vertices); };
    }
    case 7: {  // the whole target, a little off, as a picture: large enough to be shared by threads
      float dx = in.Number(-4, 4), dy = in.Number(-4, 4), du = in.Number(-1, 1), dv = in.Number(-1, 1);
      float scaleU = in.Number(0.25f, 2.0f);
      uint32_t colour = in.U32();
      float x0 = dx, y0 = dy, x1 = dx + float(shape.width), y1 = dy + float(shape.height);
      auto corner = [&](float x, float y, float u, float v) {
        return TLVertex{x, y, 0.5f, 1.0f, colour, 0xFF000000u, du + u * scaleU, dv + v * scaleU};
      };
      // Two triangles sharing the diagonal from top right to bottom left. Without offsets at 320 x
      // 240 they are (0,0) (320,0) (0,240) and (320,0) (320,240) (0,240), so a pixel on the shared
      // edge shows any disagreement about which one owns it.
      std::vector<TLVertex> vertices = {corner(x0, y0, 0, 0), corner(x1, y0, 1, 0), corner(x0, y1, 0, 1),
                                        corner(x1, y0, 1, 0), corner(x1, y1, 1, 1), corner(x0, y1, 0, 1)};
      return [=](World& w) { return Draw(w, PrimitiveType::TriangleList, 0, 2, vertices); };
    }
    case 8: {  // lock a surface (or a part), write into it, and unlock now or later
      uint32_t which = in.Byte() % 7;
      bool whole = in.Byte() < 160, keep = in.Byte() >= 224;
      Rect rect = ReadRect(in, scale);
      uint32_t seed = in.U32();
      return [=](World& w) {
        // While a surface is held, this call only unlocks it and ignores its own arguments. Those
        // were decoded already, so how the input is read never depends on the state of a world.
        if (w.locked) {
          DeviceResult r = w.locked->UnlockRect();
          w.locked = nullptr;
          return r;
        }
        Surface* s = which < w.surfaces.size() ? w.surfaces[which] : w.autoDepth;
        LockedRect locked;
        DeviceResult r = s->LockRect(locked, whole ? nullptr : &rect, 0);
        // A refused lock leaves before the rectangle's edges are subtracted or any byte is
        // written; the edges may be extreme or inverted, and there are no bits to write to.
        if (Failed(r)) return r;
        SurfaceDesc desc;
        s->GetDesc(desc);
        int32_t width = whole ? int32_t(desc.width) : rect.right - rect.left;
        int32_t height = whole ? int32_t(desc.height) : rect.bottom - rect.top;
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width * BytesPerPixel(desc.format); ++x)
            static_cast<uint8_t*>(locked.bits)[size_t(y) * size_t(locked.pitch) + size_t(x)] =
                uint8_t(Hash(seed ^ uint32_t(y << 16) ^ uint32_t(x)));
        // One call in eight leaves the surface locked, so the draws, copies and target switches
        // after it run against a locked surface until the next lock call or the destructor.
        if (keep)
          w.locked = s;
        else
          s->UnlockRect();
        return r;
      };
    }
    case 9: {  // the back buffer, a texture, a target texture, the image surface, or none
      // Target and depth are chosen independently, so a small target can meet a larger depth
      // surface, and the image or a plain texture can be offered as a target. Whether that is
      // accepted or refused, the two paths have to agree.
      uint32_t target = in.Byte() % 7, depth = in.Byte() % 3;
      return [=](World& w) {
        Surface* t = target == 6 ? nullptr : w.surfaces[target];
        Surface* d = depth == 0 ? w.autoDepth : depth == 1 ? w.depth : nullptr;
        return w.device->SetRenderTarget(t, d);
      };
    }
    case 10: {
      uint32_t from = in.Byte() % 7, to = in.Byte() % 7, count = in.Byte() % 4;
      bool points = in.Byte() < 128;
      std::vector<Rect> rects;
      std::vector<Point> at;
      for (uint32_t i = 0; i < count; ++i) {
        rects.push_back(ReadRect(in, scale));
        at.push_back(Point{in.Int(scale), in.Int(scale)});
      }
      return [=](World& w) {
        // Index 6 is a depth surface on either side: the device's own as source, the second one as
        // destination. Their formats differ, so 6 to 6 asks for a copy between unlike depth
        // formats.
        Surface* s = from < w.surfaces.size() ? w.surfaces[from] : w.autoDepth;
        Surface* d = to < w.surfaces.size() ? w.surfaces[to] : w.depth;
        return w.device->CopyRects(s, count ? rects.data() : nullptr, count, d, points ? at.data() : nullptr);
      };
    }
    case 11:
      return [](World& w) { return w.device->Present(); };
    case 12: {
      bool font = in.Byte() & 1;
      return [=](World& w) {
        // Flag, stride and vertex format change in one call. If one lagged behind, Draw would
        // write a layout other than the one the device reads.
        w.fontVertices = font;
        w.device->SetStreamSource(0, w.buffer, font ? uint32_t(sizeof(FontVertex)) : uint32_t(sizeof(TLVertex)));
        return w.device->SetVertexShader(font ? VertexFormat::FontVertex : VertexFormat::TLVertex);
      };
    }
    default: {  // the fast path's thread count changed between draws (the reference keeps one)
      int threads = 1 + in.Byte() % 5;
      return [=](World& w) {
        // The reference world skips the change but also returns Ok, so the call itself never
        // counts as a difference. The pixels must not depend on the count, here 1 to 5.
        if (w.software->Options().rasterPath == RasterPath::Fast) w.software->SetThreads(threads);
        return DeviceResult::Ok;
      };
    }
  }
}

inline std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// The first difference between two worlds' surfaces, or "".
inline std::string CompareSurfaces(World& fast, World& reference) {
  // The bytes are read below straight from the surfaces, without a lock, so drawing still under
  // way has to be finished first.
  fast.software->FinishDrawing();
  reference.software->FinishDrawing();
  // Copies, so that the depth surfaces can be appended for this comparison alone. Added to the
  // worlds' own lists, they would be released once too often by the destructor. The resulting
  // order must match kNames.
  std::vector<Surface*> a = fast.surfaces, b = reference.surfaces;
  a.insert(a.end(), {fast.autoDepth, fast.depth});
  b.insert(b.end(), {reference.autoDepth, reference.depth});
  static const char* kNames[] = {"back buffer",          "32-bit texture", "16-bit texture", "target texture",
                                 "other target texture", "image surface",  "depth",          "second depth"};
  for (size_t i = 0; i < a.size(); ++i) {
    auto* sa = static_cast<SoftwareSurface*>(a[i]);
    auto* sb = static_cast<SoftwareSurface*>(b[i]);
    size_t bytes = size_t(sa->Pitch()) * sa->Height();
    for (size_t k = 0; k < bytes; ++k)
      if (sa->Bits()[k] != sb->Bits()[k]) {
        // Turns the byte offset back into a pixel. With a pitch of 1280 and 4 bytes per pixel,
        // offset 2570 is row 2 with 10 bytes left over, which is column 2.
        size_t row = k / size_t(sa->Pitch()), column = k % size_t(sa->Pitch()) / size_t(BytesPerPixel(sa->GetFormat()));
        return std::string(kNames[i]) + " differs at (" + std::to_string(column) + ", " + std::to_string(row) +
               "): byte " + Hex(sa->Bits()[k]) + " on the fast path, " + Hex(sb->Bits()[k]) + " on the reference";
      }
  }
  return "";
}

}  // namespace device_calls

// Plays the input on both paths; "" when they agree, else what differed first.
inline std::string CompareDevicePaths(const uint8_t* data, size_t size) {
  using namespace device_calls;
  Input in(data, size);
  Shape shape;
  static const Format kTargets[] = {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::X1R5G5B5,
                                    Format::A1R5G5B5};
  static const uint32_t kSizes[][2] = {{320, 240}, {300, 250}, {64, 48}, {17, 300}};
  // One byte sets the format, depth and size. 0x1A is 26: 26 % 5 = 1 picks A8R8G8B8, bit 3 is set
  // and picks D16, and the bits above give 1, so 300 x 250.
  uint8_t setup = in.Byte();
  shape.backBuffer = kTargets[setup % 5];
  shape.depth = setup & 8 ? Format::D16 : Format::D24S8;
  shape.width = kSizes[(setup >> 4) % 4][0];
  shape.height = kSizes[(setup >> 4) % 4][1];
  // This byte sets how the fast path runs. 13 gives 2 + 13 % 3 = 3 threads, has bit 2 set for
  // Dealt, and 13 >> 3 = 1 picks Avx2. Avx512 fills two of the four slots and so comes up twice as
  // often.
  uint8_t run = in.Byte();
  shape.threads = 2 + run % 3;
  shape.split = run & 4 ? raster::WorkSplit::Dealt : raster::WorkSplit::Claimed;
  static const raster::KernelFamily kFamilies[] = {raster::KernelFamily::Avx512, raster::KernelFamily::Avx2,
                                                   raster::KernelFamily::Scalar, raster::KernelFamily::Avx512};
  shape.family = kFamilies[(run >> 3) % 4];

  World fast, reference;
  // A refused device counts as agreement, since there is nothing to compare. Both worlds still
  // release what they hold on the way out.
  if (!Build(fast, shape, true) || !Build(reference, shape, false)) return "";
  // At most 48 calls are played, which bounds the time one input can take however long it is.
  for (int n = 0; n < 48 && in.More(); ++n) {
    Call call = ReadCall(in, shape);
    DeviceResult a = call(fast), b = call(reference);
    // The first differing result ends the run, because later calls would start from worlds that
    // may already have drifted apart.
    if (a != b)
      return "call " + std::to_string(n) + " returned " + Hex(uint32_t(a)) + " on the fast path, " + Hex(uint32_t(b)) +
             " on the reference";
  }
  // Pixels are compared once, after the last call, so a difference names the surface and position
  // but not the call that caused it.
  return CompareSurfaces(fast, reference);
}

}  // namespace vt::fuzz
