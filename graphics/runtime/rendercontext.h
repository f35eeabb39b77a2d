// Everything that exists once per picture: the external frame buffer the video
// interface scans out, the command FIFO, the two per-frame scratch buffers, the
// viewports, and the frame protocol that hands finished pictures to the display
// every flip-rate retraces while the program runs at most one frame ahead of
// the graphics processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/runtime/colour.h"
#include "sdk/gx/gx.h"
#include "sdk/os/os.h"

namespace VornGL {

class Device;
class RenderContextBase;
class TAR;
class ViewPort;

enum CullDirection : int { CULL_CLOCKWISE = 0, CULL_COUNTER_CLOCKWISE = 1 };
enum ClearAfterCopy : int { NO_CLEAR_AFTER_COPY = 0, CLEAR_AFTER_COPY = 1 };
enum WaitForCopy : int { NO_WAIT_FOR_COPY = 0, WAIT_FOR_COPY = 1 };
enum AddBlur : int { NO_BLUR = 0, ADD_BLUR = 1 };
enum EfbCopySize : int { EFB_COPY_FULL = 0, EFB_COPY_HALF = 1 };

// A per-frame scratch buffer. Two exist, one per frame in flight.
struct VolatileBuffer {
  uint8_t* mpStart;
  uint8_t* mpWrite;
  unsigned mSize;

  // Rounds the write position up to 32 bytes and takes size bytes; null, and
  // nothing taken, when that does not fit: the caller then draws nothing.
  void* Reserve(unsigned size);
  unsigned Used() const { return static_cast<unsigned>(mpWrite - mpStart); }
  void Reset();

  struct SuperPrivate {
    static unsigned sHighWater;
  };
};

class RenderContextExtensionBase {
 public:
  explicit RenderContextExtensionBase(RenderContextBase* owner) : mpOwner(owner) {}
  virtual ~RenderContextExtensionBase() = default;

  // Render-context-wide overrides; nothing in the game changes them.
  static bool GetMaxAnisotropyOverride(int& value) { value = 2; return true; }
  static bool GetMipMapModeOverride(int& value) { value = -1; return true; }
  static bool GetAlphaWritesOverride(int& value) { value = -1; return true; }
  static bool GetFilterModeOverride(int& value) { value = -1; return true; }
  static bool GetMipmapLODBiasOverride(float& value) { value = 0.0f; return true; }
  static bool GetDestinationAlphaEnable() { return false; }

  bool GetScreenClearOptimizationEnable() const;

  RenderContextBase* mpOwner;
  // Fog, read by every viewport as it begins.
  bool mFogEnable = false;
  float mFogStart = 0.0f;
  float mFogEnd = 0.0f;
  int mFogType = 2;
  Colour mFogColour;
  bool mFogRangeAdjust = true;
};

class RenderContextExtension : public RenderContextExtensionBase {
 public:
  explicit RenderContextExtension(RenderContextBase* owner) : RenderContextExtensionBase(owner), mpContext(owner) {}

  void SetFifoSize(unsigned size);
  static void SetVolatileBufferSize(unsigned size);
  void SetViSize(int width, int height);
  void GetXfbInformation(void*& frameBuffer, GXRenderModeObj*& mode) const;
  bool SetAutoVSyncOffEnable(bool on);
  bool IsInsideBeginEndFrame() const;
  void WaitForDrawsToComplete();
  static VolatileBuffer* GetCurrentVolatileBuffer();
  void SetColourWritesEnable(bool on);

  // Frame-buffer copies, snapshots, data stuffing and the screen-space view.
  void SetEfbCopy(int x, int y, int width, int height, int destinationWidth, int destinationHeight, GXTexFmt format,
                  EfbCopySize size);
  void GetEfbAsTar(TAR* tar, ClearAfterCopy clear, WaitForCopy wait, AddBlur blur);
  void TakeSnapShot(char* destination);
  void StartDataStuffing(void* destination, unsigned size);
  void StuffData(const void* source, unsigned size);
  void StopDataStuffing();
  void BeginScreenSpaceOrthographicView();
  void EndScreenSpaceOrthographicView();

  static unsigned gGpuHangRecoveryTimeout;
  static bool gDoScreenClear;
  static bool gDataStuffing;

  RenderContextBase* mpContext;
};

}  // namespace VornGL

namespace VornGLInternal {

class RenderContextPrivateBase {
 public:
  virtual ~RenderContextPrivateBase() = default;
  void SetCurrentViewPort(VornGL::ViewPort* viewport) { mpCurrentViewPort = viewport; }
  VornGL::ViewPort* mpCurrentViewPort = nullptr;
};

struct GPBreakEntry {
  void* address;  // null: free
  uint32_t argument;
  void (*callback)(uint32_t argument);
};

class RenderContextPrivate : public RenderContextPrivateBase {
 public:
  explicit RenderContextPrivate(VornGL::RenderContextBase* owner) : mpOwner(owner) {}

  VornGL::RenderContextBase* mpNext = nullptr;
  VornGL::RenderContextBase* mpOwner;
  VornGL::ViewPort* mpDefaultViewPort = nullptr;
  VornGL::ViewPort* mpViewPortList = nullptr;
  GXRenderModeObj mRenderMode{};
  float mLogicalWidth = 0.0f, mLogicalHeight = 0.0f;
  int mColourBits = 24, mDepthBits = 24;
  int mVideoWidth = -1, mVideoHeight = -1;
  unsigned mFrameBufferSize = 0;
  void* mpFifoMemory = nullptr;
  unsigned mFifoSize = 0x40000;
  void* mpExternalFrameBuffer = nullptr;
  int mBlackoutFrames = 0;
  GXFifoObj* mpFifoObject = nullptr;
  int mDisplayGamma = 0;
  bool mSyncToRetrace = true;
  bool mCullClockwise = false;
  bool mDepthWrites = true;

  // The frame protocol, shared with the interrupt-level callbacks.
  static OSMessageQueue gMessageQueue;
  static OSMessage gMessages[4];
  static GPBreakEntry gGPBreaklist[128];
  static volatile int gGPBreakPointHead, gGPBreakPointTail;
  static volatile int gFlipRate;
  static volatile int gVSyncCount;
  static volatile bool gDrawsDone;
  static volatile bool gUseVSyncCallback;
  static volatile bool gAutoVSyncOffEnable;
  static volatile bool gEndFrameProcessed;
  static volatile int gBeginEndNestLevel;
  static volatile int gGpuHangVsyncCount;
  static volatile unsigned gFrameCycles, gLastCycleCount;
  static volatile uint16_t gLastToken;
  static uint16_t gPixPassedZTest[4096];
  static uint16_t gPixSubmitted[4096];
  static uint8_t gVisibilityValid[4096];
  static bool gFrameBuffersInitialized;
  static int gVSyncCallbackRefCount;

  static VornGL::VolatileBuffer* gVolatileBuffers[2];
  static int gCurrentVolatileBuffer;
  static unsigned gVolatileBufferSize;

  // Interrupt level.
  static void VSyncCallback(uint32_t retraceCount);
  static void ProcessGPBreakPoint();
  static void BreakPtCallback(uint32_t argument);
  static void ProcessEndFrame();
  static void ReceiveToken(uint16_t token);
  static void AdvanceRing();
};

struct GPBreak {
  static volatile bool gBreakSet;
};

// Resets the frame protocol's globals, for a second device in one process.
void ResetFrameProtocol();

// Called first thing in EndFrame: the profiler installs its frame processing.
extern void (*gProcessProfileHook)();

}  // namespace VornGLInternal

namespace VornGL {

class RenderContextBase {
 public:
  virtual bool BeginFrame() = 0;
  virtual bool EndFrame() = 0;
  virtual void GetSize(float& width, float& height) const = 0;
  virtual ~RenderContextBase();

  ViewPort* NewViewPort();
  void DeleteViewPort(ViewPort* viewport);
  ViewPort* GetCurrentViewPort() const { return mpPrivate->mpCurrentViewPort; }
  void SetCurrentViewPort(ViewPort* viewport) { mpPrivate->SetCurrentViewPort(viewport); }
  RenderContextExtension* GetExtension() const { return mpExtension; }
  VornGLInternal::RenderContextPrivate* GetPrivate() const { return mpPrivate; }
  Device* GetDevice() const { return mpDevice; }
  // An ordinary context whose video mode renders fields jitters its viewports.
  bool RendersFields() const { return mpPrivate->mRenderMode.field_rendering != 0; }
  ViewPort* GetDefaultViewPort() const { return mpPrivate->mpDefaultViewPort; }

 protected:
  RenderContextBase() = default;
  RenderContextExtension* mpExtension = nullptr;
  VornGLInternal::RenderContextPrivate* mpPrivate = nullptr;
  Device* mpDevice = nullptr;
};

class RenderContext : public RenderContextBase {
 public:
  explicit RenderContext(Device* device);
  ~RenderContext() override;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  bool BeginFrame() override;
  bool EndFrame() override;
  void GetSize(float& width, float& height) const override;

  bool SetupFrameBuffers();
  bool SetFlipRate(int n);
  void SetSyncToVBL(bool on);
  void SetSize(float width, float height);
  bool SetCullDirection(CullDirection d);
  bool SetZWritesEnable(bool on);

  // Setup wrappers the engine calls through the extension.
  void SetFifoSize(unsigned size) { mExtension.SetFifoSize(size); }
  static void SetVolatileBufferSize(unsigned size) { RenderContextExtension::SetVolatileBufferSize(size); }
  void SetViSize(int width, int height) { mExtension.SetViSize(width, height); }
  bool SetAutoVSyncOffEnable(bool on) { return mExtension.SetAutoVSyncOffEnable(on); }

  static unsigned gCurrentFrameNumber;

 private:
  RenderContextExtension mExtension;
  VornGLInternal::RenderContextPrivate mPrivate;
};

}  // namespace VornGL
