// The fast path's queue at its edges: a queue too small to share under the dealt split, the
// bound that keeps a caller who never presents within memory, and calls that run out of memory
// part-way (the queue stays whole; a device whose threads cannot all start draws with those it has).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "device/raster/FastRasterizer.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/FailingAllocator.h"

namespace vt {
namespace {

constexpr uint32_t W = 320, H = 240;
constexpr size_t kBound = size_t(64) << 20;

std::vector<uint8_t> BackBufferBytes(test::DeviceFixture& f) {
  f.Software()->FinishDrawing();  // the memory is read directly below
  SoftwareSurface* bb = f.Software()->BackBuffer();
  return std::vector<uint8_t>(bb->Bits(), bb->Bits() + size_t(bb->Pitch()) * bb->Height());
}

// Tiny triangles side by side in the top left corner.
std::vector<TLVertex> Crowd(int triangles) {
  std::vector<TLVertex> v;
  for (int t = 0; t < triangles; ++t) {
    float x = float(t % 20) * 2, y = float(t / 20) * 2;
    uint32_t colour = 0xFF000000u | uint32_t(t) * 0x010203u;
    v.insert(v.end(), {test::V(x, y, colour), test::V(x + 3, y, colour), test::V(x, y + 3, colour)});
  }
  return v;
}

// Too small to share, so the caller draws it alone: under the dealt split it must still set up
// every chunk, not wait for threads that were never woken.
TEST(RasterQueue, ASmallQueueWithSeveralSetUpChunksIsDrawnWhenDealt) {
  auto draw = [](RasterPath path) {
    test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, path, 3);
    f.Software()->FastPath().SetWorkSplit(raster::WorkSplit::Dealt);
    f.Software()->FinishDrawing();                         // the fixture's clear of the whole target
    EXPECT_EQ(f.Triangles(Crowd(200)), DeviceResult::Ok);  // four set-up chunks
    return BackBufferBytes(f);
  };
  EXPECT_EQ(draw(RasterPath::Fast), draw(RasterPath::Reference));
}

// Clears alone, never presented: the queue is drawn when it passes its bound too.
TEST(RasterQueue, ClearsNeverPresentedStayBounded) {
  test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, RasterPath::Fast, 1);
  std::vector<Rect> rects;
  for (int32_t i = 0; i < 1000; ++i) {
    int32_t x = i * 7 % int32_t(W), y = i * 13 % int32_t(H);
    rects.push_back(Rect{x, y, x + 1, y + 1});
  }
  size_t largest = 0;
  uint32_t colour = 0;
  for (int call = 0; call < 1200; ++call) {
    colour = 0xFF000000u | uint32_t(call);
    ASSERT_EQ(f.device->Clear(uint32_t(rects.size()), rects.data(), ClearFlags::Target | ClearFlags::ZBuffer, colour,
                              1.0f, 0),
              DeviceResult::Ok);
    largest = std::max(largest, f.Software()->QueuedBytes());
  }
  EXPECT_LT(largest, kBound + (size_t(1) << 20));
  EXPECT_EQ(f.Raw(rects[5].left, rects[5].top), colour);
}

// A texture released right after its draw lives on in the queue until the queue is drawn, so
// what it holds counts towards the bound: a caller making a texture per draw stays bounded.
TEST(RasterQueue, TexturesKeptAliveForQueuedDrawsCountTowardsTheBound) {
  test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, RasterPath::Fast, 1);
  Texture* first = nullptr;
  for (int i = 0; i < 24; ++i) {  // 4 MB each
    Texture* t = nullptr;
    ASSERT_EQ(f.device->CreateTexture(1024, 1024, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), DeviceResult::Ok);
    if (i == 0) {
      first = t;
      first->AddRef();
    }
    f.device->SetTexture(0, t);
    ASSERT_EQ(f.Triangles({test::V(1, 1), test::V(3, 1), test::V(1, 3)}), DeviceResult::Ok);
    f.device->SetTexture(0, nullptr);
    t->Release();
    EXPECT_LT(f.Software()->QueuedBytes(), kBound + (size_t(5) << 20));
  }
  first->AddRef();
  EXPECT_EQ(first->Release(), 1u) << "the queue still holds the first texture";
  first->Release();
}

// A queue call whose allocation fails part-way leaves the queue as it was: the same bytes queued,
// and what was queued before it and is queued after it drawn as if it had never been made. Every
// allocation of each call is failed in turn; the queue is filled first to where its
// up-front room runs out, so that the call must grow each part of it.
TEST(RasterQueue, ACallThatRunsOutOfMemoryLeavesTheQueueWhole) {
  std::vector<uint32_t> pixels(size_t(W) * H);
  raster::DrawState st;
  st.target.colour = reinterpret_cast<uint8_t*>(pixels.data());
  st.target.pitch = int32_t(W * 4);
  st.target.width = int32_t(W);
  st.target.height = int32_t(H);
  st.cull = Cull::None;
  const std::vector<TLVertex> small = Crowd(1), crowd = Crowd(30000);
  std::vector<TLVertex> lines;
  for (int i = 0; i < 40000; ++i)
    lines.insert(lines.end(), {test::V(float(i % W), 0, 0xFF00FF00u), test::V(float(i % H), float(H), 0xFF00FF00u)});
  const raster::FillRect fill{st.target.colour, st.target.pitch, 4, 0xFF0000FFu, 10, 10, 90, 70};
  struct Call {
    const char* name;
    std::function<void(raster::FastRasterizer&)> queue;
  };
  const Call calls[] = {
      {"triangles", [&](raster::FastRasterizer& q) { q.QueueTriangles(st, crowd.data(), 30000); }},
      {"lines", [&](raster::FastRasterizer& q) { q.QueueLines(st, lines.data(), 40000); }},
      {"points", [&](raster::FastRasterizer& q) { q.QueuePoints(st, lines.data(), 80000); }},
      {"fill", [&](raster::FastRasterizer& q) { q.QueueFill(fill); }},
  };
  // 768 draws and 256 clears: the queue's room for items and clears is used up.
  auto before = [&](raster::FastRasterizer& q) {
    for (int i = 0; i < 1024; ++i) {
      if (i % 4 == 3) {
        int32_t x = i % 300;
        q.QueueFill(
            raster::FillRect{st.target.colour, st.target.pitch, 4, 0xFF000000u | uint32_t(i), x, 100, x + 5, 110});
      } else {
        q.QueueTriangles(st, small.data(), 1);
      }
    }
  };
  const std::vector<TLVertex> after = {test::V(100, 100, 0xFFFF0000u), test::V(200, 100, 0xFFFF0000u),
                                       test::V(100, 200, 0xFFFF0000u)};
  std::fill(pixels.begin(), pixels.end(), 0u);
  {
    raster::FastRasterizer q;
    before(q);
    q.QueueTriangles(st, after.data(), 1);
    q.Finish();
  }
  const std::vector<uint32_t> expected = pixels;

  for (const Call& call : calls) {
    int failures = 0;
    for (int n = 1;; ++n) {
      std::fill(pixels.begin(), pixels.end(), 0u);
      raster::FastRasterizer q;
      before(q);
      const size_t queued = q.QueuedBytes();
      bool threw = false;
      test::FailAllocation(n);
      try {
        call.queue(q);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      if (!test::AllocationFailed()) break;  // every allocation of the call has failed once
      ++failures;
      ASSERT_TRUE(threw) << call.name << ", allocation " << n;
      EXPECT_EQ(q.QueuedBytes(), queued) << call.name << ", allocation " << n;
      q.QueueTriangles(st, after.data(), 1);
      q.Finish();
      EXPECT_EQ(pixels, expected) << call.name << ", allocation " << n;
    }
    EXPECT_GT(failures, 0) << call.name << " allocated nothing: the queue had room to spare";
  }
}

// A texture changed while queued draws sample it (locked and written, or copied into): draws
// queued before the change show the old texels, draws after it the new ones.
TEST(RasterQueue, ATextureChangedUnderQueuedDrawsChangesOnlyTheLaterOnes) {
  struct Change {
    const char* how;
    std::function<void(GraphicsDevice*, Texture*, uint32_t)> apply;
  };
  const Change changes[] = {
      {"locked",
       [](GraphicsDevice*, Texture* t, uint32_t colour) {
         LockedRect r;
         ASSERT_EQ(t->LockRect(0, r, nullptr, 0), DeviceResult::Ok);
         for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(r.bits)[i] = colour;
         t->UnlockRect(0);
       }},
      {"copied into",
       [](GraphicsDevice* d, Texture* t, uint32_t colour) {
         Surface* image = nullptr;
         ASSERT_EQ(d->CreateImageSurface(4, 4, Format::A8R8G8B8, &image), DeviceResult::Ok);
         LockedRect r;
         ASSERT_EQ(image->LockRect(r, nullptr, 0), DeviceResult::Ok);
         for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(r.bits)[i] = colour;
         image->UnlockRect();
         Surface* level = nullptr;
         t->GetSurfaceLevel(0, &level);
         EXPECT_EQ(d->CopyRects(image, nullptr, 0, level, nullptr), DeviceResult::Ok);
         level->Release();
         image->Release();
       }},
  };
  for (const Change& change : changes) {
    test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, RasterPath::Fast, 2);
    Texture* t = test::MakeTexture(f.device, 4, 4, Format::A8R8G8B8, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    f.device->SetTexture(0, t);
    f.device->SetRenderState(RenderState::ZEnable, 0u);
    ASSERT_EQ(f.Triangles(test::Quad(0, 0, W / 2, H)), DeviceResult::Ok);
    change.apply(f.device, t, 0xFF00FF00u);
    ASSERT_EQ(f.Triangles(test::Quad(W / 2, 0, W, H)), DeviceResult::Ok);
    EXPECT_EQ(f.Raw(10, 10) & 0xFFFFFFu, 0xFF0000u) << change.how;
    EXPECT_EQ(f.Raw(W - 10, 10) & 0xFFFFFFu, 0x00FF00u) << change.how;
    f.device->SetTexture(0, nullptr);
    t->Release();
  }
}

// Scenes drawn into pictures (render-target textures) and the frame that shows them, queued
// together across the switches of target: each picture is drawn before a draw samples it, a
// picture is drawn again only after the draws that sample it, and the frame matches the reference.
TEST(RasterQueue, PicturesDrawnIntoTexturesAreDrawnBeforeTheyAreSampled) {
  auto frame = [](RasterPath path) {
    test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, path, 2);
    GraphicsDevice* d = f.device;
    Surface *back = nullptr, *backDepth = nullptr;
    d->GetRenderTarget(&back);
    d->GetDepthStencilSurface(&backDepth);
    d->SetRenderState(RenderState::ZEnable, 0u);
    Texture* pictures[2] = {};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(d->CreateTexture(128, 128, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &pictures[i]),
                DeviceResult::Ok);
      Surface* level = nullptr;
      pictures[i]->GetSurfaceLevel(0, &level);
      d->SetRenderTarget(level, nullptr);
      d->Clear(0, nullptr, ClearFlags::Target, 0xFF000040u * uint32_t(i + 1), 1.0f, 0);
      d->SetTexture(0, nullptr);
      f.Triangles({test::V(10, 5, 0xFFFF8000u), test::V(120, 60, 0xFF00FF80u), test::V(30, 125, 0xFF8000FFu)});
      d->SetRenderTarget(back, backDepth);
      level->Release();
      // Half the frame before the picture is shown, so that the queue holds both targets' draws.
      f.Triangles(test::Quad(0, float(i) * H / 2, W, float(i + 1) * H / 2, 0xFF203040u));
    }
    for (int i = 0; i < 2; ++i) {  // upside down: a band samples rows that later bands draw
      d->SetTexture(0, pictures[i]);
      f.Triangles(test::Quad(float(i) * W / 2, 0, float(i + 1) * W / 2, H, 0xFFFFFFFFu, 0, 1, 1, 0));
    }
    // The first picture drawn again while the frame's draws that sample it are queued, and shown
    // once more in a corner.
    d->SetTexture(0, nullptr);
    Surface* level = nullptr;
    pictures[0]->GetSurfaceLevel(0, &level);
    d->SetRenderTarget(level, nullptr);
    d->Clear(0, nullptr, ClearFlags::Target, 0xFFC0C0C0u, 1.0f, 0);
    d->SetRenderTarget(back, backDepth);
    level->Release();
    d->SetTexture(0, pictures[0]);
    f.Triangles(test::Quad(0, 0, 20, 20));
    d->SetTexture(0, nullptr);
    for (Texture* t : pictures) t->Release();
    backDepth->Release();
    back->Release();
    return f.RawPixels();
  };
  EXPECT_EQ(frame(RasterPath::Fast), frame(RasterPath::Reference));
}

// Locks and copies of surfaces the queued draws neither draw into nor sample leave the queue to
// the threads, and so does reading back a pixel of the target, which draws only its rows; what
// is read is what the queue draws there.
TEST(RasterQueue, ReadsAwayFromTheQueueOrOfAFewRowsLeaveItQueued) {
  test::DeviceFixture f(W, H, Format::X8R8G8B8, Format::D24S8, RasterPath::Fast, 2);
  f.Software()->FinishDrawing();
  ASSERT_EQ(f.Triangles(test::Quad(0, 0, W, H, 0xFF123456u)), DeviceResult::Ok);
  ASSERT_TRUE(f.Software()->FastPath().Pending());
  Surface *a = nullptr, *b = nullptr;
  ASSERT_EQ(f.device->CreateImageSurface(2, 2, Format::X8R8G8B8, &a), DeviceResult::Ok);
  ASSERT_EQ(f.device->CreateImageSurface(2, 2, Format::X8R8G8B8, &b), DeviceResult::Ok);
  Texture* unused = test::MakeTexture(f.device, 2, 2, Format::A8R8G8B8, [](uint32_t, uint32_t) { return 0u; });
  EXPECT_TRUE(f.Software()->FastPath().Pending()) << "locking an unused texture";
  EXPECT_EQ(f.device->CopyRects(a, nullptr, 0, b, nullptr), DeviceResult::Ok);
  EXPECT_TRUE(f.Software()->FastPath().Pending()) << "copying between image surfaces";
  Surface* target = nullptr;
  f.device->GetRenderTarget(&target);
  const Rect pixel{100, 130, 101, 131};
  const Point origin{1, 1};
  EXPECT_EQ(f.device->CopyRects(target, &pixel, 1, a, &origin), DeviceResult::Ok);
  EXPECT_TRUE(f.Software()->FastPath().Pending()) << "reading back a pixel of the target";
  LockedRect r;
  ASSERT_EQ(a->LockRect(r, nullptr, 0), DeviceResult::Ok);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(r.bits) + r.pitch)[1], 0xFF123456u);
  a->UnlockRect();
  target->Release();
  unused->Release();
  b->Release();
  a->Release();
}

// Making a device whose allocations fail one after another, each in turn (among them the
// threads' start): it is refused with OutOfVideoMemory and nothing else, or it works with the
// threads it started and says how many. Dealt work waits for every thread it counts, so a count
// above those running would never finish.
TEST(RasterQueue, ADeviceWhoseThreadsCannotAllStartDrawsWithThoseItHas) {
  PresentParameters p;
  p.windowed = false;
  p.backBufferWidth = W;
  p.backBufferHeight = H;
  p.autoDepthStencil = true;
  SoftwareDeviceOptions options;
  options.threads = 4;
  const std::vector<TLVertex> quad = test::Quad(0, 0, float(W), float(H), 0xFF336699u);
  int refused = 0, fewer = 0;
  for (int n = 1;; ++n) {
    GraphicsDevice* device = nullptr;
    test::FailAllocation(n);
    DeviceResult result = SoftwareDevice::Create(p, nullptr, options, &device);
    const bool failed = test::AllocationFailed();
    if (result != DeviceResult::Ok) {
      EXPECT_EQ(result, DeviceResult::OutOfVideoMemory);
      EXPECT_EQ(device, nullptr);
      EXPECT_TRUE(failed);
      ++refused;
      continue;
    }
    auto* software = static_cast<SoftwareDevice*>(device);
    const int threads = software->FastPath().Threads();
    EXPECT_EQ(software->Options().threads, threads);
    fewer += threads < 4;
    software->FastPath().SetWorkSplit(raster::WorkSplit::Dealt);
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(uint32_t(quad.size() * 32), 0, VertexFormat::TLVertex, Pool::Default, &buffer),
              DeviceResult::Ok);
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, quad.data(), quad.size() * sizeof(TLVertex));
    buffer->Unlock();
    device->SetStreamSource(0, buffer, 32);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->Clear(0, nullptr, ClearFlags::ZBuffer, 0, 1.0f, 0);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), DeviceResult::Ok);
    software->FinishDrawing();
    for (int t = 0; t < threads; ++t) EXPECT_GT(software->FastPath().WorkOf(t).bands, 0u) << "thread " << t;
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(software->BackBuffer()->Bits())[0], 0xFF336699u);
    buffer->Release();
    device->Release();
    if (!failed) {
      EXPECT_EQ(threads, 4);
      break;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(fewer, 0);
}

}  // namespace
}  // namespace vt
