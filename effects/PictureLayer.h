// Drawing a picture as a screen-space layer. Each draw sets the states it needs, emits two
// textured triangles through the clipper, flushes the picture's batch and puts the shared
// defaults back.
#pragma once

#include "scene/Picture.h"

namespace vt {

// Blended by the picture's own alpha, modulated by `alpha` when it is below 1.
void DrawPictureLayer(Picture& picture, double alpha);
// Added to the target, scaled by `alpha`.
void DrawPictureAdditive(Picture& picture, double alpha);
// The picture's texture rectangle as an upright quad: centre (x, y), size (sx, sy), all as
// fractions of the output size.
void DrawPictureQuad(Picture& picture, double x, double y, double sx, double sy, double alpha);

}  // namespace vt
