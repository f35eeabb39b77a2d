// One tiled capture: the off-centre projection of each tile, the read-back
// of the finished frame and the tile's file.
#pragma once

namespace VornGL {
class ViewPort;
}  // namespace VornGL

namespace VideoCapture {

class ScreenCapture {
 public:
  enum State : int { STATE_IDLE = 0, STATE_INITIALISED = 1, STATE_CAPTURING = 2 };
  static constexpr unsigned kMaxNameLength = 128;

  ScreenCapture();
  virtual ~ScreenCapture() = default;
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  // False, changing nothing, while capturing, with a count of 0, or when the
  // path, a slash and the prefix would not fit the base name.
  bool Init(const char* path, const char* prefix, unsigned int across, unsigned int down);
  bool StartCapture();
  void StopCapture();
  void Release();
  // Writes the next tile; false once every tile is written (the set is then
  // done) or when a tile could not be written.
  bool CaptureFrame();
  bool TakeScreenShot();
  // Loads the projection of this frame's tile for the open viewport.
  void MatrixTilePerspective(VornGL::ViewPort* viewport);

  int GetState() const { return mState; }
  bool IsCapturing() const { return mState == STATE_CAPTURING; }
  const char* GetBaseName() const { return mBaseName; }
  const char* GetTimeStamp() const { return mTimeStamp; }
  int GetCaptureNumber() const { return mCaptureNumber; }
  unsigned int GetTile() const { return mTile; }
  unsigned int GetFrame() const { return mFrame; }
  const float (&GetProjection() const)[4][4] { return mProjection; }

 private:
  void ResetProjection();

  char mBaseName[kMaxNameLength];
  int mCaptureNumber = 0;
  int mState = STATE_IDLE;
  unsigned int mTile = 0;
  unsigned int mTilesAcross = 1;
  unsigned int mTilesDown = 1;
  unsigned int mFrame = 0;
  char mTimeStamp[16];
  float mProjection[4][4];
};

}  // namespace VideoCapture

// The program's one capture, from start to exit.
extern VideoCapture::ScreenCapture gScreenCapture;
