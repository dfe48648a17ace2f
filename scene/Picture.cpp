// Placing a picture's screen quad: centre and size, then rotations about pivots.
#include "scene/Picture.h"

#include <cmath>

namespace vt {

namespace {
constexpr double kDegrees = 0.017453292519943295;
}  // namespace

void Picture::SetTextureRect(double left, double top, double right, double bottom) {
  texLeft = left;
  texTop = top;
  texRight = right;
  texBottom = bottom;
}

void Picture::SetRect(double x, double y, double sx, double sy) {
  const double x0 = width * (x - sx * 0.5);
  const double y0 = height * (y - sy * 0.5);
  const double x1 = (x + sx * 0.5) * width;
  const double y1 = height * (y + sy * 0.5);
  corners[0] = {x0, y0};
  corners[1] = {x1, y0};
  corners[2] = {x1, y1};
  corners[3] = {x0, y1};
}

void Picture::Rotate(double pivotX, double pivotY, double angle) {
  const double cx = width * pivotX;
  const double cy = height * pivotY;
  const double a = angle * kDegrees;
  const double c = std::cos(a), s = std::sin(a);
  for (ScreenCorner& corner : corners) {
    // Turned in a y-up frame, so a positive angle is counter-clockwise on the screen.
    const double p = corner.x - cx;
    const double q = cy - corner.y;
    const double p2 = p * c - q * s;
    const double q2 = p * s + q * c;
    corner.x = cx + p2;
    corner.y = cy - q2;
  }
}

}  // namespace vt
