/*
 * Runs a tiled screenshot as a small state machine driven by the render engine's frame hooks. A
 * request moves it from idle to requested, the next BeginFrame starts the shared screen capture,
 * and each EndFrame has that capture write one tile. SetupView narrows the projection to the
 * current tile while the frame draws. When CaptureFrame returns false, the machine goes back to
 * idle.
 */
#include "devtools/highres.h"

#include "devtools/screencapture.h"
#include "devtools/videocapture.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"

bool gbScreenShotCapture = false;

unsigned int HighResScreenShot::gScreenShotTilesAcross = 3;
unsigned int HighResScreenShot::gScreenShotTilesDown = 3;
bool HighResScreenShot::gScreenShotFrameFinished = true;
int HighResScreenShot::gScreenShotState = HighResScreenShot::STATE_IDLE;

namespace {

unsigned int ClampTiles(unsigned int n) {
  if (n == 0) return 1;
  return n > HighResScreenShot::kMaxTiles ? HighResScreenShot::kMaxTiles : n;
}

}  // namespace

void* HighResScreenShot::BK_ALLOC_SRNCAP(const char* label, int size, int allocType) {
  // A negative size would turn into a huge one in the unsigned cast below.
  if (size <= 0) return nullptr;
  return MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::DEF_POOL,
                       allocType == MemMgr::ALLOC_TOP ? MemMgr::ALLOC_TOP : MemMgr::ALLOC_BOTTOM, label);
}

int HighResScreenShot::BK_FREE_SRNCAP(void* block) {
  MemMgr::Free(block);
  return 1;
}

void HighResScreenShot::Init() {
  VideoCapture::TInitParams params;
  params.capturePath = "..";
  params.allocate = &BK_ALLOC_SRNCAP;
  params.free = &BK_FREE_SRNCAP;
  VideoCapture::Init(params);
  gScreenShotTilesAcross = 3;
  gScreenShotTilesDown = 3;
  gScreenShotState = STATE_IDLE;
  gScreenShotFrameFinished = true;
  // The hooks are read, changed and written back so that the ones already installed for other
  // purposes stay in place.
  Ren::EngineHooks hooks = Ren::Engine::GetHooks();
  hooks.screenShotBeginFrame = &BeginFrame;
  hooks.screenShotEndFrame = &EndFrame;
  Ren::Engine::SetHooks(hooks);
}

void HighResScreenShot::SetNumAcrossTiles(unsigned int n) { gScreenShotTilesAcross = ClampTiles(n); }
void HighResScreenShot::SetNumDownTiles(unsigned int n) { gScreenShotTilesDown = ClampTiles(n); }

void HighResScreenShot::TakeHighResScreenShot() {
  PRINT_string("HIGHRES::initiating screenshot\n");
  TakeScreenShot();
}

void HighResScreenShot::TakeScreenShot() {
  // A request made while another is pending or running is dropped, not queued.
  if (!gScreenCapture.IsCapturing() && gScreenShotState == STATE_IDLE) gScreenShotState = STATE_REQUESTED;
}

void HighResScreenShot::BeginFrame() {
  // The flag asks again at every frame, which the idle test in TakeScreenShot makes harmless
  // during a capture.
  if (gbScreenShotCapture) TakeScreenShot();
  if (gScreenCapture.IsCapturing() || gScreenShotState != STATE_REQUESTED) return;
  gScreenCapture.Init("", "BK_", gScreenShotTilesAcross, gScreenShotTilesDown);
  gScreenCapture.StartCapture();
  gScreenShotFrameFinished = false;
  gScreenShotState = STATE_CAPTURING;
}

void HighResScreenShot::SetupView(VornGL::ViewPort* viewport) {
  if (gScreenShotState == STATE_CAPTURING && gScreenShotTilesAcross * gScreenShotTilesDown > 1)
    gScreenCapture.MatrixTilePerspective(viewport);
}

void HighResScreenShot::EndFrame() {
  if (gScreenShotState != STATE_CAPTURING) return;
  // True means a tile was written and more frames are wanted. A 3 by 3 set writes tiles 0 to 8 in
  // nine frames, and the tenth call finds nothing left and returns false. A failed tile also
  // returns false and ends the set early.
  if (gScreenCapture.CaptureFrame()) return;
  gScreenCapture.StopCapture();
  gScreenShotState = STATE_IDLE;
  gScreenShotFrameFinished = true;
  // Left set, the flag would make the next BeginFrame start another capture.
  gbScreenShotCapture = false;
}
