// Minimal form of the screen capture: no capture ever runs.
#pragma once

namespace VornGL {
class ViewPort;
}  // namespace VornGL

namespace VideoCapture {

class ScreenCapture {
 public:
  void MatrixTilePerspective(VornGL::ViewPort*) {}
  // Stops a running capture.
  void Release() { ++mReleases; }
  int mReleases = 0;
};

}  // namespace VideoCapture

extern VideoCapture::ScreenCapture gScreenCapture;
