#include <gtest/gtest.h>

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

TEST(VertexBatch, ReleaseWithoutCreateDoesNothing) {
  VertexBatch batch;
  batch.Release();
  EXPECT_EQ(batch.vertexBuffer, nullptr);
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
