#include <gtest/gtest.h>

#include <string>

#include "pipeline/VertexBatch.h"
#include "tests/support/RecordingDevice.h"

namespace vt {
namespace {

TEST(VertexBatch, EmptyFlushMakesNoDeviceCall) {
  test::RecordingDevice device;
  VertexBatch batch;
  batch.capacity = 12000;
  ASSERT_TRUE(batch.Create(&device));
  device.ClearLog();
  EXPECT_TRUE(batch.FlushTriangles(&device));
  EXPECT_TRUE(device.log.empty());
}

TEST(VertexBatch, FlushDrawsWhatWasWrittenAndRelocks) {
  test::RecordingDevice device;
  VertexBatch batch;
  batch.capacity = 12000;
  ASSERT_TRUE(batch.Create(&device));
  for (int i = 0; i < 7; ++i) batch.vertices[batch.count++] = TLVertex{float(i), 0, 0, 1, 0, 0, 0, 0};
  device.ClearLog();
  EXPECT_TRUE(batch.FlushTriangles(&device));
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].primitiveCount, 2u);  // 7 / 3
  EXPECT_EQ(device.log.front(), "SetStreamSource 0 buffer 32");
  EXPECT_EQ(device.log.back(), "SetStreamSource 0 null 32");
  EXPECT_TRUE(batch.CanWrite());
}

// A buffer that records what is done to it, for a batch pointed at it as Create leaves one.
class WatchedBuffer : public VertexBuffer {
 public:
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    calls += "release ";
    return --refs;
  }
  DeviceResult GetDesc(VertexBufferDesc&) override { return DeviceResult::Ok; }
  DeviceResult Lock(uint32_t, uint32_t, void** data, uint32_t) override {
    calls += "lock ";
    *data = storage;
    return DeviceResult::Ok;
  }
  DeviceResult Unlock() override {
    calls += "unlock ";
    return DeviceResult::Ok;
  }
  TLVertex storage[4] = {};
  uint32_t refs = 1;
  std::string calls;
};

// Release unlocks the buffer and gives it back exactly once, however often it is called, and
// leaves nothing to write into; a batch that never had a buffer stays without one.
TEST(VertexBatch, ReleaseGivesTheBufferBackOnce) {
  VertexBatch never;
  never.Release();
  EXPECT_EQ(never.vertexBuffer, nullptr);
  EXPECT_FALSE(never.CanWrite());

  WatchedBuffer buffer;
  VertexBatch batch;
  batch.vertexBuffer = &buffer;
  batch.vertices = buffer.storage;
  batch.capacity = 4;
  batch.Release();
  batch.Release();
  EXPECT_EQ(buffer.calls, "unlock release ");
  EXPECT_EQ(buffer.refs, 0u);
  EXPECT_EQ(batch.vertexBuffer, nullptr);
  EXPECT_FALSE(batch.CanWrite());
}

TEST(VertexBatch, FailedCreateLeavesNothingToWrite) {
  test::RecordingDevice device;
  device.failCreateVertexBuffer = true;
  VertexBatch batch;
  batch.capacity = 100;
  EXPECT_FALSE(batch.Create(&device));
  EXPECT_FALSE(batch.CanWrite());
}

}  // namespace
}  // namespace vt
