/*
 * Gathers one frame's drawing inputs by value, so later changes to the scene's settings don't
 * reach a context already built.
 */
#include "pipeline/FrameContext.h"

#include "scene/Scene.h"

namespace vt {

FrameContext FrameContextFor(const Scene& scene, const FrameOutput& output, uint32_t nowMs) {
  FrameContext frame;
  // Assigns only the base part; its pointers are shared, not owned.
  static_cast<FrameOutput&>(frame) = output;
  frame.width = scene.width;
  frame.height = scene.height;
  for (int i = 0; i < 3; ++i) frame.ambient[i] = scene.ambient[i];
  frame.fogDistance = scene.fogDistance;
  frame.hideTransparentInFog = scene.hideTransparentInFog != 0;
  frame.flareSize = scene.flareSize;
  frame.slowFlares = scene.slowFlares != 0;
  frame.nowMs = nowMs;
  return frame;
}

}  // namespace vt
