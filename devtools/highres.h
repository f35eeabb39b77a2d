// Tiled high-resolution screenshots: a request waits for the next frame's
// begin, then every frame draws and writes one tile until the set is done.
#pragma once

namespace VornGL {
class ViewPort;
}  // namespace VornGL

// While set, the world state draws through its capture loop and every frame
// begin asks for a capture; the capture's end clears it.
extern bool gbScreenShotCapture;

class HighResScreenShot {
 public:
  enum State : int { STATE_IDLE = 0, STATE_REQUESTED = 1, STATE_CAPTURING = 2 };
  static constexpr unsigned kMaxTiles = 10;

  // Installs the capture parameters and the render engine's frame hooks.
  static void Init();
  // 0 counts as 1, more than 10 as 10.
  static void SetNumAcrossTiles(unsigned int n);
  static void SetNumDownTiles(unsigned int n);
  static unsigned int GetNumAcrossTiles() { return gScreenShotTilesAcross; }
  static unsigned int GetNumDownTiles() { return gScreenShotTilesDown; }
  static bool IsCurrentFrameFinished() { return gScreenShotFrameFinished; }
  static int GetState() { return gScreenShotState; }

  static void TakeHighResScreenShot();
  static void TakeScreenShot();
  static void BeginFrame();
  static void EndFrame();
  // The tile's projection for the sky's first pass; nothing with one tile.
  static void SetupView(VornGL::ViewPort* viewport);

  static void* BK_ALLOC_SRNCAP(const char* label, int size, int allocType);
  static int BK_FREE_SRNCAP(void* block);

 private:
  static unsigned int gScreenShotTilesAcross;
  static unsigned int gScreenShotTilesDown;
  static bool gScreenShotFrameFinished;
  static int gScreenShotState;
};
