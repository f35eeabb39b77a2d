// Minimal form of the tiled high-resolution screenshot facility: it keeps the tile counts and never captures.
#pragma once

namespace VornGL {
class ViewPort;
}  // namespace VornGL

class HighResScreenShot {
 public:
  static void Init();
  static void SetNumAcrossTiles(unsigned n) { sAcross = n; }
  static void SetNumDownTiles(unsigned n) { sDown = n; }
  static unsigned GetNumAcrossTiles() { return sAcross; }
  static unsigned GetNumDownTiles() { return sDown; }
  static void SetupView(VornGL::ViewPort*) {}
  // Nothing is captured, so every frame's tile is finished.
  static bool IsCurrentFrameFinished() { return true; }

 private:
  static unsigned sAcross;
  static unsigned sDown;
};
