/*
 * Turns a centred pointer position into screen coordinates, clipping last so that the offset is
 * held inside the screen too.
 */
#include "input/primarycontrolleroutput.h"

namespace Vorn::Zemba {

namespace {
float Clamp(float v, float hi) { return v < 0.0f ? 0.0f : (v > hi ? hi : v); }
}  // namespace

PrimaryControllerOutput::Point PrimaryControllerOutput::ConvertMousePointToScreenCoords(
    const Point& point, float width, float height, bool clip, float offsetX, float offsetY, float scaleX,
    float scaleY) {
  // Width 640, scaleX 1, offsetX 0: x 0.25 gives 480.
  Point out{width * (point.x * scaleX + 0.5f) + offsetX, height * (0.5f - point.y * scaleY) + offsetY};
  if (clip) {
    out.x = Clamp(out.x, width);
    out.y = Clamp(out.y, height);
  }
  return out;
}

}  // namespace Vorn::Zemba
