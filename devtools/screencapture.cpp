/*
 * Captures one large picture as a grid of tiles, one per frame. Init fixes the grid, the base name
 * and the time stamp, StartCapture opens the set, and CaptureFrame then reads back each finished
 * frame and saves it. MatrixTilePerspective must run while the frame is being drawn, before
 * CaptureFrame advances the counters, so that the picture matches the tile number in its file
 * name. StopCapture returns to idle, after which Init is needed again.
 */
#include "devtools/screencapture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "devtools/targawriter.h"
#include "devtools/videocapture.h"
#include "engine/render/engine.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/mtx/mtx.h"
#include "sdk/os/os.h"

VideoCapture::ScreenCapture gScreenCapture;

namespace VideoCapture {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// The development host is the folder above the game's: the capture path ".."
// names it, and the file layer reaches it by the device prefix "hd:".
void HostFileName(const char* name, char* out, size_t size) {
  // For example "../BK_x" becomes "hd:BK_x"; a name without that start passes unchanged.
  if (std::strncmp(name, "../", 3) == 0)
    std::snprintf(out, size, "hd:%s", name + 3);
  else
    std::snprintf(out, size, "%s", name);
}

}  // namespace

ScreenCapture::ScreenCapture() {
  std::memset(mBaseName, 0, sizeof mBaseName);
  std::memset(mTimeStamp, 0, sizeof mTimeStamp);
  ResetProjection();
}

void ScreenCapture::ResetProjection() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mProjection[r][c] = r == c ? 1.0f : 0.0f;
}

bool ScreenCapture::Init(const char* path, const char* prefix, unsigned int across, unsigned int down) {
  if (mState == STATE_CAPTURING || across == 0 || down == 0) return false;
  // The 1 is the slash. At most 127 characters pass, which leaves the last of the 128 bytes for
  // the terminator.
  if (std::strlen(path) + std::strlen(prefix) + 1 >= kMaxNameLength) return false;
  const size_t pathLength = std::strlen(path), prefixLength = std::strlen(prefix);
  std::memcpy(mBaseName, path, pathLength);
  mBaseName[pathLength] = '/';
  // The extra byte copies the prefix's terminator, which ends the whole name.
  std::memcpy(mBaseName + pathLength + 1, prefix, prefixLength + 1);
  mCaptureNumber = 0;
  mState = STATE_INITIALISED;
  mTile = 0;
  mTilesAcross = across;
  mTilesDown = down;
  mFrame = 0;
  ResetProjection();
  OSCalendarTime t{};
  // Taken once per set, so all its tiles share the stamp. Months count from 0, hence the added 1:
  // 5 March, 14:07:09 gives "0305140709", ten digits that fit the 16 bytes.
  OSTicksToCalendarTime(OSGetTime(), &t);
  // Two digits each: the calendar's fields are in range, the modulo says so.
  std::snprintf(mTimeStamp, sizeof mTimeStamp, "%02d%02d%02d%02d%02d", static_cast<int>(t.mon + 1) % 100,
                static_cast<int>(t.mday) % 100, static_cast<int>(t.hour) % 100, static_cast<int>(t.min) % 100,
                static_cast<int>(t.sec) % 100);
  return true;
}

bool ScreenCapture::StartCapture() {
  if (mState != STATE_INITIALISED) return false;
  mState = STATE_CAPTURING;
  return true;
}

void ScreenCapture::StopCapture() {
  if (mState != STATE_CAPTURING) return;
  mState = STATE_IDLE;
  mCaptureNumber = 0;
  mTile = 0;
  mFrame = 0;
  ResetProjection();
}

void ScreenCapture::Release() {
  StopCapture();
  std::memset(mBaseName, 0, sizeof mBaseName);
}

bool ScreenCapture::CaptureFrame() {
  if (mState != STATE_CAPTURING) return false;
  if (mTile < mTilesAcross * mTilesDown) {
    const bool written = TakeScreenShot();
    // Both counters advance even when the write failed, and they stay equal, so the projection
    // chosen by mFrame belongs to the file numbered by mTile.
    ++mTile;
    ++mFrame;
    return written;
  }
  mFrame = 0;
  mTile = 0;
  // StopCapture and Init set this back to 0, so it grows only while a caller keeps capturing set
  // after set without stopping.
  ++mCaptureNumber;
  return false;
}

bool ScreenCapture::TakeScreenShot() {
  // Waits until the graphics processor has finished drawing; otherwise the read-back could catch a
  // partly drawn frame.
  GXDrawDone();
  float w = 0.0f, h = 0.0f;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine != nullptr && engine->GetRenderContext() != nullptr) engine->GetRenderContext()->GetSize(w, h);
  const auto width = static_cast<unsigned>(w), height = static_cast<unsigned>(h);
  if (width == 0 || height == 0) return false;

  const size_t count = static_cast<size_t>(width) * height;
  auto* pixels = static_cast<uint32_t*>(VideoCaptureMemAlloc("Screen Shot Buffer", static_cast<int>(count * 4), 0));
  if (pixels == nullptr) return false;
  // The processor's window yields big-endian words; the tile file wants the
  // words themselves (alpha, red, green, blue from the top byte down).
  GXHostReadEFB(0, 0, width, height, pixels);
  // Converts in place, building each word from its bytes by shifts so the result does not depend
  // on the host's byte order: bytes FF 10 20 30 become 0xFF102030.
  for (size_t i = 0; i < count; ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(&pixels[i]);
    pixels[i] = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                static_cast<uint32_t>(b[2]) << 8 | b[3];
  }

  char name[256];
  // Capture 0, tile 4 ends in "_00000_004".
  std::snprintf(name, sizeof name, "%s%s%s_%05d_%03d", GetCapturePath(), mBaseName, mTimeStamp, mCaptureNumber,
                static_cast<int>(mTile));
  char hostName[256];
  HostFileName(name, hostName, sizeof hostName);
  const bool ok = TargaWriter::SaveFile(hostName, pixels, width, height);
  // Freed whether or not the save succeeded.
  VideoCaptureMemFree(pixels);
  return ok;
}

void ScreenCapture::MatrixTilePerspective(VornGL::ViewPort* viewport) {
  if (viewport == nullptr) return;
  float fieldOfView = 0.0f, yScale = 1.0f, nearZ = 0.0f, farZ = 0.0f;
  viewport->GetFrustum(fieldOfView, yScale, nearZ, farZ);
  // The field of view is the full horizontal angle in degrees, so half of it gives half the near
  // plane's width. At 90 degrees and a near distance of 1 that is 1.
  const float halfWidth = nearZ * std::tan(fieldOfView * 0.5f * kPi / 180.0f);
  const float halfHeight = halfWidth / yScale;
  const unsigned across = mTilesAcross, down = mTilesDown;
  // Tiles run left to right, then top to bottom. With 3 by 3 tiles, frame 5 is column 2, row 1; if
  // both half extents are 1, each tile is 2/3 wide and high, and this one spans 1/3 to 1 across
  // and 1/3 down to -1/3.
  const unsigned column = mFrame % across, row = mFrame / across;
  const float tileWidth = 2.0f * halfWidth / static_cast<float>(across);
  const float tileHeight = 2.0f * halfHeight / static_cast<float>(down);
  const float left = -halfWidth + static_cast<float>(column) * tileWidth;
  const float right = -halfWidth + static_cast<float>(column + 1) * tileWidth;
  const float top = halfHeight - static_cast<float>(row) * tileHeight;
  const float bottom = halfHeight - static_cast<float>(row + 1) * tileHeight;
  // A zero height, as from a near distance of 0, would make the frustum divide by zero.
  if (top == bottom) return;

  C_MTXFrustum(mProjection, top, bottom, left, right, nearZ, farZ);
  GXSetProjection(mProjection, GX_PERSPECTIVE);
  // The library keeps its projection for row vectors; the view matrix the
  // viewport loaded stays what the models are placed with, as when it began.
  MATRIX4& current = *VornGL::ViewPort::gpProjectionMatrix;
  // Copies the matrix transposed: the -1 that the frustum has at row 3, column 2 lands at row 2,
  // column 3.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) current.m[c][r] = mProjection[r][c];
  *VornGL::ViewPort::gpViewProjectionMatrix = viewport->GetViewMatrix();
}

}  // namespace VideoCapture
