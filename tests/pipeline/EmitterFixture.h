// A context wired to a recording device and a batch, with three corner records in its slots.
#pragma once

#include <vector>

#include "pipeline/RasterContext.h"
#include "tests/support/RecordingDevice.h"

namespace vt::test {

struct EmitterFixture {
  explicit EmitterFixture(int capacity = 12000, int width = 640, int height = 480) : device(width, height) {
    batch.capacity = capacity;
    // Creating the batch may itself reach the device, so the log is cleared right after it; a test
    // then sees just what its own calls did.
    batch.Create(&device);
    device.ClearLog();
    context.Reset();
    context.width = width;
    context.height = height;
    context.device = &device;
    context.batch = &batch;
    context.colour = 0xFFFFFF;
    for (int i = 0; i < 3; ++i) {
      points[i] = {0, 0, 1};
      shades[i] = {1, 1, 1};
      texCoords[i] = {0, 0};
      // The context holds addresses of the fixture's own arrays, so corners changed later through
      // SetCorners reach the emitter without rewiring.
      context.points[i] = &points[i];
      context.shades[i] = &shades[i];
      context.texCoords[i] = &texCoords[i];
    }
  }
  // The destructor body runs before the members are destroyed, so the batch is released while its
  // device still exists.
  ~EmitterFixture() { batch.Release(); }

  void SetCorners(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
    points[0] = a;
    points[1] = b;
    points[2] = c;
  }
  std::vector<TLVertex> Written() const { return std::vector<TLVertex>(batch.vertices, batch.vertices + batch.count); }

  RecordingDevice device;
  VertexBatch batch;
  RasterContext context;
  ScreenPoint points[3];
  Shade shades[3];
  TexCoord texCoords[3];
};

}  // namespace vt::test
