// The recogniser's normalised pointer (-0.5..0.5, y up) on a screen of the
// given size.
#pragma once

#include "input/gestures/zembamath.h"

namespace Vorn::Zemba {

class PrimaryControllerOutput {
 public:
  using Point = Math::Coordinate2<float>;
  // x = width (point.x scaleX + 0.5) + offsetX, y = height (0.5 - point.y
  // scaleY) + offsetY; with clip each is held inside the screen.
  static Point ConvertMousePointToScreenCoords(const Point& point, float width, float height, bool clip,
                                               float offsetX, float offsetY, float scaleX, float scaleY);
};

}  // namespace Vorn::Zemba
