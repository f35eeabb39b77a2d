/*
 * Sets up the frame buffers and the graphics FIFO and paces frames between the main thread and the
 * interrupt callbacks. EndFrame waits for a message, places a break point behind the frame's
 * drawing and queues the display copy after it. When the processor stops there, BreakPtCallback or
 * a later VSyncCallback calls ProcessEndFrame, which moves the ring on and posts the message for
 * the next EndFrame. The ring, the flags, the queue and the two volatile buffers are static and
 * shared by all contexts. SetupFrameBuffers has to run before the first frame.
 */
#include "graphics/runtime/rendercontext.h"

#include <cstring>

#include "foundation/system/creates.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "graphics/runtime/viewport.h"
#include "sdk/mem/endian.h"
#include "sdk/sc/sc.h"
#include "sdk/vi/vi.h"

namespace VornGLInternal {

using VornGL::VolatileBuffer;

// Carries 0 when a frame has been released and 1 when VSyncCallback gave up on a hung processor;
// EndFrame chooses its path by this value.
OSMessageQueue RenderContextPrivate::gMessageQueue;
OSMessage RenderContextPrivate::gMessages[4];
// A ring of break points. A non-null address marks an entry in use; EndFrame fills at the head,
// and AdvanceRing clears at the tail from the callbacks.
GPBreakEntry RenderContextPrivate::gGPBreaklist[128];
volatile int RenderContextPrivate::gGPBreakPointHead = 0;
volatile int RenderContextPrivate::gGPBreakPointTail = 0;
volatile int RenderContextPrivate::gFlipRate = 1;
volatile int RenderContextPrivate::gVSyncCount = 0;
volatile bool RenderContextPrivate::gDrawsDone = false;
volatile bool RenderContextPrivate::gUseVSyncCallback = false;
volatile bool RenderContextPrivate::gAutoVSyncOffEnable = false;
volatile bool RenderContextPrivate::gEndFrameProcessed = true;
volatile int RenderContextPrivate::gBeginEndNestLevel = 0;
volatile int RenderContextPrivate::gGpuHangVsyncCount = 0;
volatile unsigned RenderContextPrivate::gFrameCycles = 0xFFFFFFFFu;
volatile unsigned RenderContextPrivate::gLastCycleCount = 0;
volatile uint16_t RenderContextPrivate::gLastToken = 0;
uint16_t RenderContextPrivate::gPixPassedZTest[4096];
uint16_t RenderContextPrivate::gPixSubmitted[4096];
uint8_t RenderContextPrivate::gVisibilityValid[4096];
bool RenderContextPrivate::gFrameBuffersInitialized = false;
int RenderContextPrivate::gVSyncCallbackRefCount = 0;
VolatileBuffer* RenderContextPrivate::gVolatileBuffers[2] = {nullptr, nullptr};
int RenderContextPrivate::gCurrentVolatileBuffer = 0;
unsigned RenderContextPrivate::gVolatileBufferSize = 0x10000;
volatile bool GPBreak::gBreakSet = false;
void (*gProcessProfileHook)() = nullptr;

using P = RenderContextPrivate;

void ResetFrameProtocol() {
  std::memset(P::gGPBreaklist, 0, sizeof P::gGPBreaklist);
  P::gGPBreakPointHead = 0;
  P::gGPBreakPointTail = 0;
  P::gFlipRate = 1;
  P::gVSyncCount = 0;
  P::gDrawsDone = false;
  P::gUseVSyncCallback = false;
  P::gAutoVSyncOffEnable = false;
  P::gEndFrameProcessed = true;
  P::gBeginEndNestLevel = 0;
  P::gGpuHangVsyncCount = 0;
  GPBreak::gBreakSet = false;
  VornGL::RenderContextExtension::gGpuHangRecoveryTimeout = 0;
  VornGL::RenderContext::gCurrentFrameNumber = 0;
}

// Retires the break point the processor is stopped at and lets it run on to the next one, if the
// ring holds one. An empty tail means there is nothing to retire. The slots wrap, so after 127
// comes 0.
void RenderContextPrivate::AdvanceRing() {
  const int tail = gGPBreakPointTail;
  const int next = (tail + 1) % 128;
  if (gGPBreaklist[tail].address == nullptr) return;
  if (gGPBreaklist[next].address != nullptr) {
    GXEnableBreakPt(gGPBreaklist[next].address);
    GPBreak::gBreakSet = true;
  } else {
    GXDisableBreakPt();
    GPBreak::gBreakSet = false;
  }
  gGPBreaklist[tail] = GPBreakEntry{nullptr, 0, nullptr};
  gGPBreakPointTail = next;
}

void RenderContextPrivate::ProcessEndFrame() {
  // EndFrame clears gEndFrameProcessed before it queues a break point, so with retrace pacing a
  // repeated call cannot release the same frame twice.
  if (gEndFrameProcessed && gUseVSyncCallback) return;
  gDrawsDone = false;
  gVSyncCount = 0;
  AdvanceRing();
  if (VornGL::RenderContext* rc = VornGL::Device::GetCurrentRenderContextStatic()) {
    RenderContextPrivate* p = rc->GetPrivate();
    // The screen is turned on when the count reaches zero: after one finished frame for a count of
    // 1, after a hundred for 100.
    if (p->mBlackoutFrames > 0 && --p->mBlackoutFrames == 0) {
      VISetBlack(false);
      VIFlush();
    }
  }
  const unsigned now = static_cast<unsigned>(OSGetTime());
  gFrameCycles = (now - gLastCycleCount) * 12u;
  gLastCycleCount = now;
  gEndFrameProcessed = true;
  OSSendMessage(&gMessageQueue, reinterpret_cast<OSMessage>(0), OS_MESSAGE_NOBLOCK);
}

void RenderContextPrivate::BreakPtCallback(uint32_t) {
  // Without retrace pacing the frame is released as soon as it is drawn. With it, the release is
  // left to VSyncCallback, unless gAutoVSyncOffEnable is set and enough retraces have already
  // passed. At a flip rate of 2 with that flag on, a frame drawn after one retrace waits for the
  // second, and one drawn after three goes at once.
  if (!gUseVSyncCallback || (gAutoVSyncOffEnable && gVSyncCount >= gFlipRate)) ProcessEndFrame();
  else gDrawsDone = true;
}

void RenderContextPrivate::ProcessGPBreakPoint() {
  const GPBreakEntry& e = gGPBreaklist[gGPBreakPointTail];
  if (e.callback != nullptr) e.callback(e.argument);
}

void RenderContextPrivate::VSyncCallback(uint32_t) {
  gVSyncCount = gVSyncCount + 1;
  if (gDrawsDone && gVSyncCount >= gFlipRate) ProcessEndFrame();
  const unsigned timeout = VornGL::RenderContextExtension::gGpuHangRecoveryTimeout;
  // Counts retraces while a frame is open and its drawing is not reported done; a timeout of 0
  // turns the check off. The nest level is still above zero while EndFrame waits for its message,
  // so a hang there is covered as well.
  if (gBeginEndNestLevel > 0 && timeout != 0 && !gDrawsDone) {
    gGpuHangVsyncCount = gGpuHangVsyncCount + 1;
    // Testing for equality makes recovery happen once per count, which BeginFrame sets back to
    // zero. The queue is emptied first so that EndFrame receives the 1 and not an older 0.
    if (static_cast<unsigned>(gGpuHangVsyncCount) == timeout) {
      while (OSReceiveMessage(&gMessageQueue, nullptr, OS_MESSAGE_NOBLOCK)) {
      }
      AdvanceRing();
      OSSendMessage(&gMessageQueue, reinterpret_cast<OSMessage>(1), OS_MESSAGE_NOBLOCK);
    }
  }
}

void RenderContextPrivate::ReceiveToken(uint16_t token) {
  gLastToken = token;
  // Tokens whose top four bits are 4 carry a slot number in the lower twelve: 0x4005 stores into
  // slot 5. The mask keeps the slot within the 4096 entries of each table.
  if ((token >> 12) != 4) return;
  const unsigned i = token & 0xFFF;
  uint32_t topIn = 0, topOut = 0, bottomIn = 0, bottomOut = 0, clearIn = 0, copyClocks = 0;
  GXReadPixMetric(&topIn, &topOut, &bottomIn, &bottomOut, &clearIn, &copyClocks);
  gPixPassedZTest[i] = static_cast<uint16_t>(topOut + bottomOut);
  gPixSubmitted[i] = static_cast<uint16_t>(topIn + bottomIn);
  gVisibilityValid[i] = 1;
  // The ring moves on only after the counters are read; a processor already running again could
  // add later pixels to them.
  AdvanceRing();
}

}  // namespace VornGLInternal

namespace VornGL {

using VornGLInternal::P;
using VornGLInternal::VornGLFree;
using VornGLInternal::VornGLMalloc;

unsigned VolatileBuffer::SuperPrivate::sHighWater = 0;
unsigned RenderContext::gCurrentFrameNumber = 0;
unsigned RenderContextExtension::gGpuHangRecoveryTimeout = 0;
bool RenderContextExtension::gDoScreenClear = true;
bool RenderContextExtension::gDataStuffing = false;

namespace {
// The end of the current data-stuffing destination: writes past it are dropped.
uint8_t* gStuffingCursor = nullptr;
uint8_t* gStuffingEnd = nullptr;
}  // namespace

void* VolatileBuffer::Reserve(unsigned size) {
  if (mpStart == nullptr) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mpStart);
  // Rounds up to the next multiple of 32, so an address ending in 0x28 moves on to the one ending
  // in 0x40.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(mpWrite) + 31u) & ~uintptr_t{31};
  // Comparing size with what remains, rather than adding it to the address, keeps a huge size from
  // wrapping. A refusal leaves mpWrite where it was.
  if (at > start + mSize || size > start + mSize - at) return nullptr;
  mpWrite = reinterpret_cast<uint8_t*>(at + size);
  return reinterpret_cast<void*>(at);
}

void VolatileBuffer::Reset() {
  if (Used() > SuperPrivate::sHighWater) SuperPrivate::sHighWater = Used();
  mpWrite = mpStart;
}

bool RenderContextExtensionBase::GetScreenClearOptimizationEnable() const {
  return RenderContextExtension::gDoScreenClear;
}

// ---- render context ------------------------------------------------------------

RenderContextBase::~RenderContextBase() = default;

ViewPort* RenderContextBase::NewViewPort() {
  auto* viewport = new ViewPort(this);
  if (viewport == nullptr) return nullptr;
  viewport->mpNext = mpPrivate->mpViewPortList;
  mpPrivate->mpViewPortList = viewport;
  return viewport;
}

void RenderContextBase::DeleteViewPort(ViewPort* viewport) {
  if (viewport == nullptr) return;
  ViewPort** link = &mpPrivate->mpViewPortList;
  while (*link != nullptr && *link != viewport) link = &(*link)->mpNext;
  if (*link == viewport) *link = viewport->mpNext;
  // The context's own pointers and gpFirstViewPort are cleared before the delete, since they may
  // name this viewport.
  if (mpPrivate->mpCurrentViewPort == viewport) mpPrivate->mpCurrentViewPort = nullptr;
  if (mpPrivate->mpDefaultViewPort == viewport) mpPrivate->mpDefaultViewPort = nullptr;
  if (ViewPortExtension::gpFirstViewPort == viewport) ViewPortExtension::gpFirstViewPort = nullptr;
  delete viewport;
}

// Being noexcept, this operator may return null, and then the new expression gives null without
// running the constructor.
void* RenderContext::operator new(std::size_t size) noexcept {
  return VornGLMalloc(static_cast<unsigned>(size), "VornGL::RenderContext");
}
void RenderContext::operator delete(void* p, std::size_t size) { VornGLFree(p, static_cast<unsigned>(size)); }

RenderContext::RenderContext(Device* device) : mExtension(this), mPrivate(this) {
  // Both pointers have to be set before NewViewPort, which links the default viewport through
  // mpPrivate.
  mpExtension = &mExtension;
  mpPrivate = &mPrivate;
  mpDevice = device;
  mPrivate.mpDefaultViewPort = NewViewPort();
}

RenderContext::~RenderContext() {
  if (P::gFrameBuffersInitialized) {
    // Let the processor finish with the memory before it goes back.
    VISetPostRetraceCallback(nullptr);
    GXSetBreakPtCallback(nullptr);
    GXSetDrawSyncCallback(nullptr);
    GXAbortFrame();
    GXDisableBreakPt();
    GXHostWaitStalled();
  }
  // The volatile buffers are static, so destroying one context takes them away from all contexts.
  for (VolatileBuffer*& b : P::gVolatileBuffers) {
    if (b == nullptr) continue;
    VornGLFree(b->mpStart, b->mSize);
    VornGLFree(b, sizeof(VolatileBuffer));
    b = nullptr;
  }
  VornGLFree(mPrivate.mpExternalFrameBuffer, mPrivate.mFrameBufferSize);
  mPrivate.mpExternalFrameBuffer = nullptr;
  VornGLFree(mPrivate.mpFifoMemory, mPrivate.mFifoSize);
  mPrivate.mpFifoMemory = nullptr;
  P::gFrameBuffersInitialized = false;
  if (P::gVSyncCallbackRefCount != 0) {
    --P::gVSyncCallbackRefCount;
    VISetPostRetraceCallback(nullptr);
  }
  while (mPrivate.mpViewPortList != nullptr) DeleteViewPort(mPrivate.mpViewPortList);
  if (Device::GetCurrentContextStatic() == this) Device::SetCurrent(nullptr);
}

void RenderContext::GetSize(float& width, float& height) const {
  width = mPrivate.mLogicalWidth;
  height = mPrivate.mLogicalHeight;
}
void RenderContext::SetSize(float width, float height) {
  mPrivate.mLogicalWidth = width;
  mPrivate.mLogicalHeight = height;
}

bool RenderContext::SetFlipRate(int n) {
  if (n <= 0) return false;
  P::gFlipRate = n;
  return true;
}

void RenderContext::SetSyncToVBL(bool on) {
  // Kept in the context as well, because EndFrame loads the static flag from it every frame.
  mPrivate.mSyncToRetrace = on;
  P::gUseVSyncCallback = on;
}

bool RenderContext::SetCullDirection(CullDirection d) {
  mPrivate.mCullClockwise = d == CULL_CLOCKWISE;
  GeoPrimStateExtension::gCullClockwise = mPrivate.mCullClockwise;
  GeoPrimStateExtension::SetRenderContextStates();
  return true;
}

bool RenderContext::SetZWritesEnable(bool on) {
  mPrivate.mDepthWrites = on;
  GeoPrimStateExtension::gZWritesEnable = on;
  GeoPrimStateExtension::SetRenderContextStates();
  return true;
}

namespace {

struct TvFormat {
  const GXRenderModeObj* progressive;
  const GXRenderModeObj* interlaced;
  uint16_t videoWidth, height, maxWidth, maxHeight;
};

TvFormat FormatFor(uint32_t tv) {
  switch (tv) {
    case VI_NTSC: return {&GXNtsc480Prog, &GXNtsc480IntDf, 702, 448, 720, 480};
    case VI_PAL: return {&GXEurgb60Hz480Prog, &GXPal528IntDf, 700, 536, 720, 574};
    case VI_MPAL: return {&GXMpal480Prog, &GXMpal480IntDf, 702, 448, 720, 480};
    case VI_EURGB60: return {&GXEurgb60Hz480Prog, &GXEurgb60Hz480IntDf, 702, 448, 720, 480};
    default:
      CallAbortHandler();
      return {&GXNtsc480Prog, &GXNtsc480IntDf, 702, 448, 720, 480};
  }
}

VolatileBuffer* MakeVolatileBuffer() {
  auto* b = static_cast<VolatileBuffer*>(VornGLMalloc(sizeof(VolatileBuffer), "VornGL::VolatileBuffer"));
  if (b == nullptr) return nullptr;
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  b->mpStart = static_cast<uint8_t*>(VornGLMalloc(P::gVolatileBufferSize, "VornGL::VolatileBuffer"));
  if (b->mpStart == nullptr) {
    // If the handler returns, the header is still handed back with size 0 and no memory, and
    // Reserve then refuses every request.
    CallAbortHandler();
    b->mSize = 0;
  } else {
    b->mSize = P::gVolatileBufferSize;
  }
  b->mpWrite = b->mpStart;
  return b;
}

}  // namespace

bool RenderContext::SetupFrameBuffers() {
  VornGLInternal::RenderContextPrivate& p = mPrivate;
  const bool wasProgressive = VIGetScanMode() == VI_PROGRESSIVE;
  VISetPostRetraceCallback(nullptr);
  VISetBlack(true);
  p.mBlackoutFrames = 1;
  while (SCCheckStatus() == 1) {
  }
  // Progressive output needs both the user's setting and a display connection that reports support
  // for it.
  const bool wantProgressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() == 1;

  const TvFormat f = FormatFor(VIGetTvFormat());
  p.mRenderMode = wantProgressive ? *f.progressive : *f.interlaced;
  GXRenderModeObj& mode = p.mRenderMode;
  mode.viWidth = f.videoWidth;
  mode.xfbHeight = f.height;
  mode.viHeight = f.height;
  mode.fbWidth = 640;
  mode.efbHeight = 448;
  // A change between interlaced and progressive holds the picture black for 100 finished frames
  // instead of 1.
  if (((mode.viTVmode & 3) == 2) != wasProgressive) p.mBlackoutFrames = 100;

  const int width = static_cast<int>(p.mLogicalWidth), height = static_cast<int>(p.mLogicalHeight);
  if (p.mVideoWidth != -1) mode.viWidth = static_cast<uint16_t>(p.mVideoWidth);
  if (p.mVideoHeight != -1) {
    mode.xfbHeight = static_cast<uint16_t>(p.mVideoHeight);
    mode.viHeight = static_cast<uint16_t>(p.mVideoHeight);
  }
  // Centres the picture: the NTSC defaults give (720 - 702) / 2 = 9 across and (480 - 448) / 2 =
  // 16 down.
  mode.viXOrigin = static_cast<uint16_t>((f.maxWidth - mode.viWidth) / 2);
  mode.viYOrigin = static_cast<uint16_t>((f.maxHeight - mode.viHeight) / 2);
  if (width > mode.viWidth) CallAbortHandler();
  if (height > mode.xfbHeight) CallAbortHandler();
  if (height < 128) CallAbortHandler();
  if (height % 2 != 0) CallAbortHandler();
  mode.fbWidth = static_cast<uint16_t>(width);
  mode.efbHeight = static_cast<uint16_t>(height);

  // The row length is rounded up to a multiple of 16 pixels, so 650 becomes 656, and a pixel takes
  // two bytes: 640 by 448 needs 573440.
  const unsigned stride = (mode.fbWidth + 15u) & ~15u;
  const unsigned xfbSize = stride * mode.xfbHeight * 2u;
  if (p.mpExternalFrameBuffer != nullptr && p.mFrameBufferSize < xfbSize) {
    VornGLFree(p.mpExternalFrameBuffer, p.mFrameBufferSize);
    p.mpExternalFrameBuffer = nullptr;
  }
  if (p.mpExternalFrameBuffer == nullptr) {
    p.mpExternalFrameBuffer = VornGLMalloc(xfbSize, "FrameBuffer");
    if (p.mpExternalFrameBuffer != nullptr) {
      auto* words = static_cast<uint8_t*>(p.mpExternalFrameBuffer);
      for (unsigned i = 0; i + 4 <= xfbSize; i += 4) WriteBE32(words + i, 0x10801080u);
      // The video hardware reads main memory, so the fill has to leave the CPU's cache before the
      // buffer is shown.
      DCStoreRange(p.mpExternalFrameBuffer, xfbSize);
      p.mFrameBufferSize = xfbSize;
    }
  }
  VIConfigure(&mode);

  if (!P::gFrameBuffersInitialized) {
    if (p.mpFifoMemory == nullptr) {
      p.mpFifoMemory = VornGLMalloc(p.mFifoSize, "FIFO");
      if (p.mpFifoMemory != nullptr) {
        DCInvalidateRange(p.mpFifoMemory, p.mFifoSize);
        p.mpFifoObject = GXInit(p.mpFifoMemory, p.mFifoSize);
        // GXInit resets the graphics state, so cached stages no longer describe what the hardware
        // holds.
        TevStage::InvalidateCachedTevStages();
      }
      GXSetMisc(GX_MT_XF_FLUSH, 8);
      GXSetDispCopyGamma(static_cast<GXGamma>(p.mDisplayGamma));
    }
    if (P::gVolatileBuffers[0] == nullptr && P::gVolatileBuffers[1] == nullptr) {
      P::gVolatileBuffers[0] = MakeVolatileBuffer();
      P::gVolatileBuffers[1] = MakeVolatileBuffer();
    }
    if (VolatileBuffer* b = P::gVolatileBuffers[P::gCurrentVolatileBuffer]) b->Reset();
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXSetDrawSyncCallback(P::ReceiveToken);
    GXSetBreakPtCallback(P::ProcessGPBreakPoint);
    if (P::gVSyncCallbackRefCount == 0) {
      OSInitMessageQueue(&P::gMessageQueue, P::gMessages, 4);
      // This message stands in for a released earlier frame, so the first EndFrame does not block.
      OSSendMessage(&P::gMessageQueue, reinterpret_cast<OSMessage>(0), OS_MESSAGE_NOBLOCK);
    }
    ++P::gVSyncCallbackRefCount;
  }

  GXSetViewport(0.0f, 0.0f, mode.fbWidth, mode.xfbHeight, 0.0f, 1.0f);
  GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
  GXSetDispCopySrc(0, 0, static_cast<uint16_t>(stride), mode.efbHeight);
  GXSetDispCopyDst(static_cast<uint16_t>(stride), mode.xfbHeight);
  GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
  GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, mode.vfilter);
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  p.mColourBits = 24;
  p.mDepthBits = 24;
  if (p.mpExternalFrameBuffer != nullptr) {
    GXCopyDisp(p.mpExternalFrameBuffer, GX_TRUE);
    VISetNextFrameBuffer(p.mpExternalFrameBuffer);
  }
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  P::gFrameBuffersInitialized = true;
  // Installed last, once the mode is active and the queue exists.
  VISetPostRetraceCallback(P::VSyncCallback);
  return true;
}

bool RenderContext::BeginFrame() {
  P::gGpuHangVsyncCount = 0;
  P::gBeginEndNestLevel = P::gBeginEndNestLevel + 1;
  GXInvalidateVtxCache();
  GXInvalidateTexAll();
  Device::SetCurrent(this);
  GeoPrimStateExtension::gCullClockwise = mPrivate.mCullClockwise;
  GeoPrimStateExtension::gZWritesEnable = mPrivate.mDepthWrites;
  GeoPrimStateExtension::SetRenderContextStates();
  ViewPortExtension::gpFirstViewPort = nullptr;
  return true;
}

bool RenderContext::EndFrame() {
  if (VornGLInternal::gProcessProfileHook != nullptr) VornGLInternal::gProcessProfileHook();
  // The clear in the display copy obeys the depth and colour write switches, so both are turned on
  // in case the last drawing left them off.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetColorUpdate(GX_TRUE);
  P::gUseVSyncCallback = mPrivate.mSyncToRetrace;
  OSMessage message = nullptr;
  // Blocks until the previous frame is released, so the CPU gets at most one frame ahead. By then
  // the processor has finished drawing from that frame's volatile buffer, which is reset below.
  OSReceiveMessage(&P::gMessageQueue, &message, OS_MESSAGE_BLOCK);
  P::gEndFrameProcessed = false;
  P::gBeginEndNestLevel = P::gBeginEndNestLevel - 1;
  if (message == reinterpret_cast<OSMessage>(0)) {
    // The flush has to come before the write pointer is read, so that the break address lies
    // behind the drawing commands of this frame.
    GXFlush();
    void* readPtr = nullptr;
    void* writePtr = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    // A head entry still in use means the ring is full, so the loop yields until a callback frees
    // it.
    const int head = P::gGPBreakPointHead;
    while (P::gGPBreaklist[head].address != nullptr) OSYieldThread();
    VornGLInternal::GPBreakEntry& entry = P::gGPBreaklist[head];
    entry.argument = 0;
    entry.callback = P::BreakPtCallback;
    // Setting the address puts the entry into use, so a callback must not run between that and the
    // test of gBreakSet. If another break point is armed, AdvanceRing arms this one in its turn.
    const BOOL level = OSDisableInterrupts();
    entry.address = writePtr;
    if (!VornGLInternal::GPBreak::gBreakSet) {
      GXEnableBreakPt(writePtr);
      VornGLInternal::GPBreak::gBreakSet = true;
    }
    OSRestoreInterrupts(level);
    P::gGPBreakPointHead = (head + 1) % 128;
    // The processor stops at the break point, after the frame's drawing and
    // before this copy, until the frame is released.
    if (mPrivate.mpExternalFrameBuffer != nullptr)
      GXCopyDisp(mPrivate.mpExternalFrameBuffer, RenderContextExtension::gDoScreenClear);
    GXFlush();
  } else {
    // Recovery after a hang: VSyncCallback has already moved the ring on, so the frame is dropped
    // without a copy. Sending 0 keeps the next EndFrame from waiting for a frame that will not
    // finish.
    GXFlush();
    GXAbortFrame();
    GeoPrimStateExtension::RestoreStates();
    OSSendMessage(&P::gMessageQueue, reinterpret_cast<OSMessage>(0), OS_MESSAGE_NOBLOCK);
    VornGLInternal::ViewPortPrivate::gScreenColour = Colour(0x12345678u);
  }
  // The two buffers alternate: the processor may still read the frame just submitted from one
  // while the next frame fills the other.
  P::gCurrentVolatileBuffer ^= 1;
  if (VolatileBuffer* b = P::gVolatileBuffers[P::gCurrentVolatileBuffer]) b->Reset();
  ++gCurrentFrameNumber;
  return true;
}

// ---- extension -------------------------------------------------------------------

void RenderContextExtension::SetFifoSize(unsigned size) {
  // The FIFO memory is allocated with this size in SetupFrameBuffers, so calls after that are
  // ignored.
  if (P::gFrameBuffersInitialized) return;
  mpContext->GetPrivate()->mFifoSize = size;
}

void RenderContextExtension::SetVolatileBufferSize(unsigned size) {
  if (P::gVolatileBuffers[0] != nullptr || P::gVolatileBuffers[1] != nullptr) return;
  P::gVolatileBufferSize = size;
}

// A value of -1 keeps the television format's own size. The change takes effect at the next
// SetupFrameBuffers.
void RenderContextExtension::SetViSize(int width, int height) {
  mpContext->GetPrivate()->mVideoWidth = width;
  mpContext->GetPrivate()->mVideoHeight = height;
}

void RenderContextExtension::GetXfbInformation(void*& frameBuffer, GXRenderModeObj*& mode) const {
  frameBuffer = mpContext->GetPrivate()->mpExternalFrameBuffer;
  mode = &mpContext->GetPrivate()->mRenderMode;
}

bool RenderContextExtension::SetAutoVSyncOffEnable(bool on) {
  P::gAutoVSyncOffEnable = on;
  return true;
}

bool RenderContextExtension::IsInsideBeginEndFrame() const { return P::gBeginEndNestLevel > 0; }

void RenderContextExtension::WaitForDrawsToComplete() {
  GXDrawDone();
  // Jumping ahead makes anything stamped with an earlier frame number look at least five frames
  // old, which fits because the drawing has finished by now.
  RenderContext::gCurrentFrameNumber += 5;
}

VolatileBuffer* RenderContextExtension::GetCurrentVolatileBuffer() {
  return P::gVolatileBuffers[P::gCurrentVolatileBuffer];
}

void RenderContextExtension::SetColourWritesEnable(bool on) {
  GeoPrimStateExtension::gColourWritesEnable = on;
  GeoPrimStateExtension::SetRenderContextStates();
}

void RenderContextExtension::SetEfbCopy(int x, int y, int width, int height, int destinationWidth,
                                        int destinationHeight, GXTexFmt format, EfbCopySize size) {
  GXSetTexCopySrc(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height));
  GXSetTexCopyDst(static_cast<uint16_t>(destinationWidth), static_cast<uint16_t>(destinationHeight), format,
                  size == EFB_COPY_HALF);
}

void RenderContextExtension::GetEfbAsTar(TAR* tar, ClearAfterCopy clear, WaitForCopy wait, AddBlur blur) {
  const GXRenderModeObj& mode = mpContext->GetPrivate()->mRenderMode;
  static const uint8_t kBlur[7] = {9, 9, 9, 10, 9, 9, 9};
  if (blur == ADD_BLUR) GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, kBlur);
  else GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_FALSE, mode.vfilter);
  if (tar != nullptr && tar->GetShape() != nullptr) {
    SHAPE* image = const_cast<SHAPE*>(tar->GetShape());
    void* destination = INLINESHAPE_data(image);
    const unsigned bits = shapetypetobpp[SHAPE_gettype(image) & 0x7F];
    // Flushed before the copy, because a dirty cache line written back afterwards would overwrite
    // copied pixels.
    DCFlushRange(destination, image->width.get() * image->height.get() * ((bits + 1) / 8));
    GXCopyTex(destination, clear == CLEAR_AFTER_COPY);
  }
  // The copy filter also applies to the display copy in EndFrame, so the mode's own one is put
  // back.
  GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, mode.vfilter);
  if (wait == WAIT_FOR_COPY) GXPixModeSync();
}

void RenderContextExtension::TakeSnapShot(char* destination) {
  // Drawing has to reach the frame buffer before it is read. Without a current context the size
  // stays 0 by 0.
  GXDrawDone();
  float w = 0, h = 0;
  if (RenderContext* rc = Device::GetCurrentRenderContextStatic()) rc->GetSize(w, h);
  GXHostReadEFB(0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), destination);
}

void RenderContextExtension::StartDataStuffing(void* destination, unsigned size) {
  DCInvalidateRange(destination, size);
  if (gDataStuffing) GXRestoreWriteGatherPipe();
  GXRedirectWriteGatherPipe(destination);
  gStuffingCursor = static_cast<uint8_t*>(destination);
  gStuffingEnd = gStuffingCursor + size;
  gDataStuffing = true;
}

void RenderContextExtension::StuffData(const void* source, unsigned size) {
  // Never past the destination the stuffing was started with.
  if (!gDataStuffing) return;
  // Input that does not fit is cut short: with 20 bytes of room, a request for 32 writes two
  // groups of eight and four single bytes.
  const unsigned room = static_cast<unsigned>(gStuffingEnd - gStuffingCursor);
  if (size > room) size = room;
  gStuffingCursor += size;
  const auto* s = static_cast<const uint8_t*>(source);
  auto put8 = [&s]() {
    uint64_t v;
    std::memcpy(&v, s, 8);
    GXWGFifo.u64 = __builtin_bswap64(v);  // the port writes in the console's order
    s += 8;
  };
  while (size >= 32) {
    put8();
    put8();
    put8();
    put8();
    size -= 32;
  }
  while (size >= 8) {
    put8();
    size -= 8;
  }
  while (size > 0) {
    GXWGFifo.u8 = *s++;
    --size;
  }
}

void RenderContextExtension::StopDataStuffing() {
  // The pipe goes back to the graphics FIFO; until then, drawing commands would land in the
  // destination buffer.
  GXRestoreWriteGatherPipe();
  gDataStuffing = false;
  gStuffingCursor = gStuffingEnd = nullptr;
}

void RenderContextExtension::BeginScreenSpaceOrthographicView() {
  float x = 0, y = 0, w = 0, h = 0, n = 0, f = 0;
  // The view covers the current viewport's rectangle if that is open, else the whole context; its
  // own depth range is set to 0 to 1 in both cases. Pair each call with
  // EndScreenSpaceOrthographicView, which closes the default viewport opened here.
  ViewPort* current = mpContext->GetCurrentViewPort();
  if (current != nullptr && current->IsOpen()) current->GetShape(x, y, w, h, n, f);
  else mpContext->GetSize(w, h);
  ViewPort* screen = mpContext->GetDefaultViewPort();
  if (screen == nullptr) return;
  screen->SetShape(x, y, w, h, 0.0f, 1.0f);
  screen->SetOrthographicScreenSpace(0.0f, 1000.0f);
  screen->BeginView();
}

void RenderContextExtension::EndScreenSpaceOrthographicView() {
  if (ViewPort* screen = mpContext->GetDefaultViewPort()) screen->EndView();
}

}  // namespace VornGL
