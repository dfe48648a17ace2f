// The five list draw operations. Each brings the lights into camera space, sets its blending,
// draws its untextured objects into one shared flush, then each textured object with its own
// texture and flush, and leaves the batches empty and the shared states as it found them.
// `lights` is the head of the scene's light list.
#pragma once

#include "pipeline/FrameContext.h"

namespace vt {

class Light;
class RenderList;

void DrawSmoothList(RenderList& list, Light* lights, const FrameContext& frame);
// Textured objects here include the lens flares.
void DrawFlatList(RenderList& list, Light* lights, const FrameContext& frame);
void DrawWireList(RenderList& list, Light* lights, const FrameContext& frame);
void DrawAdditiveOutlineList(RenderList& list, Light* lights, const FrameContext& frame);
void DrawAdditiveList(RenderList& list, Light* lights, const FrameContext& frame);

}  // namespace vt
