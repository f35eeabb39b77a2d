// The frame protocol the graphics library runs on top of break points and
// retrace callbacks: the processor stops before each frame's display copy
// until the frame is released, so the game runs at most one frame ahead.
#include <atomic>
#include <cstring>
#include <vector>

#include "gx_test_support.h"
#include "sdk/vi/vi.h"

namespace {

using namespace gxtest;

// A compact version of the render context's release logic.
struct Protocol {
  OSMessageQueue queue;
  OSMessage slots[4];
  void* ring[128] = {};
  int head = 0, tail = 0;
  bool breakSet = false;
  int flipRate = 1;
  int vsyncCount = 0;
  bool drawsDone = false;
  bool useVSync = true;
  bool autoOff = false;
  bool endProcessed = true;
  std::vector<uint32_t> releasedAt;  // retrace count of each release
  uint8_t* xfb = nullptr;
};
Protocol* P = nullptr;

void AdvanceRing() {
  const int next = (P->tail + 1) % 128;
  if (P->ring[P->tail] == nullptr) return;
  if (P->ring[next] != nullptr) {
    GXEnableBreakPt(P->ring[next]);
    P->breakSet = true;
  } else {
    GXDisableBreakPt();
    P->breakSet = false;
  }
  P->ring[P->tail] = nullptr;
  P->tail = next;
}

void ProcessEndFrame() {
  if (P->endProcessed && P->useVSync) return;
  P->drawsDone = false;
  P->vsyncCount = 0;
  AdvanceRing();
  P->releasedAt.push_back(VIGetRetraceCount());
  P->endProcessed = true;
  OSSendMessage(&P->queue, nullptr, OS_MESSAGE_NOBLOCK);
}

void BreakPoint() {
  if (!P->useVSync || (P->autoOff && P->vsyncCount >= P->flipRate)) ProcessEndFrame();
  else P->drawsDone = true;
}

void VSync(uint32_t) {
  ++P->vsyncCount;
  if (P->drawsDone && P->vsyncCount >= P->flipRate) ProcessEndFrame();
}

class Frames : public GxTest {
 protected:
  void SetUp() override {
    GxTest::SetUp();
    proto_ = Protocol{};
    P = &proto_;
    P->xfb = static_cast<uint8_t*>(BankAlloc(640 * 480 * 2));
    OSInitMessageQueue(&P->queue, P->slots, 4);
    OSSendMessage(&P->queue, nullptr, OS_MESSAGE_NOBLOCK);
    VIInit();
    VIConfigure(&GXNtsc480Prog);
    VISetNextFrameBuffer(P->xfb);
    VISetBlack(false);
    VIFlush();
    GXSetBreakPtCallback(BreakPoint);
    VISetPostRetraceCallback(VSync);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    VIWaitForRetrace();
  }
  void TearDown() override {
    VISetPostRetraceCallback(nullptr);
    GXSetBreakPtCallback(nullptr);
    P = nullptr;
  }

  // The library's EndFrame: wait for the previous release, then queue the
  // break point and the display copy behind it.
  void EndFrame() {
    OSReceiveMessage(&P->queue, nullptr, OS_MESSAGE_BLOCK);
    P->endProcessed = false;
    GXFlush();
    void* readPtr;
    void* writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    while (P->ring[P->head] != nullptr) OSYieldThread();
    const BOOL level = OSDisableInterrupts();
    P->ring[P->head] = writePtr;
    if (!P->breakSet) {
      GXEnableBreakPt(writePtr);
      P->breakSet = true;
    }
    OSRestoreInterrupts(level);
    P->head = (P->head + 1) % 128;
    GXCopyDisp(P->xfb, GX_TRUE);
    GXFlush();
  }

  // The Y of the first pixel in the external frame buffer.
  uint8_t ShownLuma() const { return P->xfb[0]; }

  Protocol proto_;
};

TEST_F(Frames, CopyWaitsAtTheBreakPointUntilTheRetraceReleasesIt) {
  P->flipRate = 2;
  P->vsyncCount = 0;  // as right after a release
  Rect(0, 0, 640, 480, 0, 0xFFFFFFFFu);
  const uint32_t start = VIGetRetraceCount();
  EndFrame();  // the first one does not wait
  GXHostWaitStalled();
  GXBool brk = GX_FALSE;
  GXGetGPStatus(nullptr, nullptr, nullptr, nullptr, &brk);
  EXPECT_TRUE(brk);
  EXPECT_TRUE(P->drawsDone);
  EXPECT_EQ(ShownLuma(), 0);  // not copied yet
  VIWaitForRetrace();
  EXPECT_TRUE(P->releasedAt.empty());  // one retrace is not enough at flip rate 2
  VIWaitForRetrace();
  ASSERT_EQ(P->releasedAt.size(), 1u);
  EXPECT_EQ(P->releasedAt[0], start + 2);
  GXHostWaitStalled();
  EXPECT_EQ(ShownLuma(), 235);  // white in the video format
}

TEST_F(Frames, ALateFrameIsReleasedAtOnce) {
  P->flipRate = 2;
  P->autoOff = true;
  // Frame 1 is released normally; frame 2 takes three retraces to draw.
  EndFrame();
  VIWaitForRetrace();
  VIWaitForRetrace();
  ASSERT_EQ(P->releasedAt.size(), 1u);
  Rect(0, 0, 640, 480, 0, 0x808080FFu);
  VIWaitForRetrace();
  VIWaitForRetrace();
  VIWaitForRetrace();
  const uint32_t before = VIGetRetraceCount();
  EndFrame();
  GXHostWaitStalled();
  // Released from the break-point callback, without waiting for a retrace.
  ASSERT_EQ(P->releasedAt.size(), 2u);
  EXPECT_EQ(P->releasedAt[1], before);
  EXPECT_NE(ShownLuma(), 0);
}

// Let go by its own break-point callback (no retrace), each frame is copied
// by the time the processor has been waited for, the callback having run on
// the waiting thread: the frame buffer grows lighter frame by frame.
TEST_F(Frames, AFrameItsCallbackLetsGoIsCopiedOnceTheProcessorIsWaitedFor) {
  P->useVSync = false;
  uint8_t shown = 0;
  for (uint32_t frame = 1; frame <= 12; ++frame) {
    const uint32_t grey = frame * 20;
    Rect(0, 0, 640, 480, 0, grey << 24 | grey << 16 | grey << 8 | 0xFF);
    EndFrame();
    GXHostWaitStalled();
    EXPECT_GT(ShownLuma(), shown) << frame;
    shown = ShownLuma();
  }
}

// The render context's tear-down: the processor holds a break point's
// callback back, the callback is taken away, the frame aborted and the break
// point disabled; the processor is then waited for, and found stopped.
TEST_F(Frames, WaitingAfterAnAbortAtAHeldBreakPointFindsTheProcessorStopped) {
  for (int i = 0; i < 4; ++i) {
    Rect(0, 0, 640, 480, 0, 0x808080FFu);
    GXFlush();
    void* readPtr;
    void* writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    GXEnableBreakPt(writePtr);
    Rect(0, 0, 640, 480, 0, 0xFFFFFFFFu);
    GXFlush();
    GXHostWaitStopped();
    GXSetBreakPtCallback(nullptr);
    GXAbortFrame();
    GXDisableBreakPt();
    GXHostWaitStalled();
    EXPECT_TRUE(GXHostIsStalled()) << i;
    GXSetBreakPtCallback(BreakPoint);
  }
}

TEST_F(Frames, TheGameRunsAtMostOneFrameAhead) {
  P->flipRate = 2;
  std::vector<size_t> releasedWhenEnded;
  for (int frame = 0; frame < 6; ++frame) {
    Rect(0, 0, 640, 480, 0, 0xFF000000u | uint32_t(frame * 40) << 16 | 0xFF);
    EndFrame();  // blocks (and lets retraces pass) until the frame before is released
    releasedWhenEnded.push_back(P->releasedAt.size());
  }
  // When frame n has been handed over, frames 0 .. n-1 have been released.
  for (size_t n = 0; n < releasedWhenEnded.size(); ++n) EXPECT_EQ(releasedWhenEnded[n], n);
  // Releases come every flip-rate retraces.
  for (size_t i = 1; i < P->releasedAt.size(); ++i)
    EXPECT_EQ(P->releasedAt[i] - P->releasedAt[i - 1], 2u) << i;
}

// Under the virtual clock a break-point callback does not land wherever the game
// happens to be when the processor gets there, but where the game next waits or
// yields, so a fast processor and a slow one give the game the same answer.
TEST_F(Frames, BreakPointCallbackLandsWhereTheGameNextYields) {
  static std::atomic<int> stage{0};
  static std::atomic<int> seen{-1};
  GXSetBreakPtCallback([] { seen = stage.load(); });
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow processor" : "fast processor");
    stage = 0;
    seen = -1;
    if (slow) {
      for (int i = 0; i < 40; ++i) Rect(0, 0, 640, 480, 0, 0x808080FFu);
    }
    GXFlush();
    void* readPtr;
    void* writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    GXEnableBreakPt(writePtr);
    // Work of the game's own, without an OS call, long enough for the processor
    // to get to the break point.
    volatile uint64_t sink = 0;
    for (int i = 0; i < 20000000; ++i) sink = sink + uint64_t(i);
    stage = 1;
    OSYieldThread();
    EXPECT_EQ(seen.load(), 1);
    GXDisableBreakPt();
  }
  GXSetBreakPtCallback(nullptr);
}

TEST_F(Frames, DrawSyncTokensArriveInOrderAfterTheirDrawing) {
  static std::vector<uint16_t> tokens;
  static std::vector<uint32_t> passed;
  tokens.clear();
  passed.clear();
  GXSetDrawSyncCallback([](uint16_t t) {
    tokens.push_back(t);
    uint32_t a, b, c, d;
    GXReadPixMetric(&a, &b, &c, &d, nullptr, nullptr);
    passed.push_back(b + d);
  });
  GXClearPixMetric();
  Rect(0, 0, 10, 10, 0, 0xFFFFFFFFu);
  GXSetDrawSync(0x4001);
  GXClearPixMetric();
  Rect(0, 0, 4, 4, 0, 0xFFFFFFFFu);
  GXSetDrawSync(0x4002);
  GXDrawDone();
  GXSetDrawSyncCallback(nullptr);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], 0x4001);
  EXPECT_EQ(tokens[1], 0x4002);
  EXPECT_EQ(passed[0], 100u);
  EXPECT_EQ(passed[1], 16u);
  EXPECT_EQ(GXReadDrawSync(), 0x4002);
}

// With workers the display copy behind a break point is worked out while the
// processor waits there: what the game writes into the frame buffer meanwhile
// must still be in the copy, and the clear still comes after it.
class FramesOnWorkers : public Frames {
 protected:
  uint32_t Threads() const override { return 4; }
};

TEST_F(FramesOnWorkers, TheCopyBehindTheBreakPointSeesWritesMadeWhileStopped) {
  P->flipRate = 2;
  P->vsyncCount = 0;
  // Black poked at (0, 0) of white: Y 16 and 235 for the pair, the chroma of
  // their mean grey (128, 128, 128) is 128.
  struct Case { bool poke; uint8_t y0; };
  for (const Case c : {Case{false, 235}, Case{true, 16}, Case{false, 235}}) {
    SCOPED_TRACE(c.poke ? "poked" : "not poked");
    // Enough drawing that the copy is queued before the processor gets to the break point.
    for (int i = 0; i < 40; ++i) Rect(0, 0, 640, 480, 0, 0xFFFFFFFFu);
    EndFrame();
    GXHostWaitStalled();
    EXPECT_EQ(ShownLuma(), 0);  // not copied yet (the last frame's clear is black)
    if (c.poke) GXPokeARGB(0, 0, 0xFF000000u);
    VIWaitForRetrace();
    VIWaitForRetrace();
    GXHostWaitStalled();
    EXPECT_EQ(P->xfb[0], c.y0);
    EXPECT_EQ(P->xfb[1], 128);
    EXPECT_EQ(P->xfb[2], 235);
    EXPECT_EQ(P->xfb[640 * 2 * 479 + 4], 235);
    uint32_t argb = 0xFFFFFFFFu;
    GXPeekARGB(320, 240, &argb);
    EXPECT_EQ(argb & 0xFFFFFFu, 0u);  // cleared after the copy
    std::memset(P->xfb, 0, 640 * 480 * 2);
  }
}

// The clear after a copy worked out ahead runs beside the copy's write-out:
// every row of the frame buffer is cleared, colour only where it may be
// written, depth always.
TEST_F(FramesOnWorkers, TheClearAfterTheCopyBehindTheBreakPointCoversEveryRow) {
  P->flipRate = 2;
  P->vsyncCount = 0;
  // Channels whose six-bit form is themselves: the stored clear is exact.
  GXSetCopyClear(GXColor{0x41, 0x82, 0xC3, 0x00}, 0x345678);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  struct Case { bool colorUpdate; uint32_t rgb; };
  for (const Case c : {Case{true, 0x4182C3u}, Case{false, 0xFFFFFFu}}) {
    SCOPED_TRACE(c.colorUpdate ? "colour written" : "colour kept");
    for (int i = 0; i < 40; ++i) Rect(0, 0, 640, 480, 0, 0xFFFFFFFFu);
    GXSetColorUpdate(c.colorUpdate ? GX_TRUE : GX_FALSE);
    EndFrame();
    GXHostWaitStalled();
    VIWaitForRetrace();
    VIWaitForRetrace();
    GXHostWaitStalled();
    GXSetColorUpdate(GX_TRUE);
    EXPECT_EQ(P->xfb[0], 235);  // the white frame was copied before the clear
    int wrong = 0, wrongZ = 0;
    for (uint16_t y = 0; y < 480; ++y)
      for (uint16_t x : {0, 317, 639}) {
        uint32_t argb = 0, z = 0;
        GXPeekARGB(x, y, &argb);
        GXPeekZ(x, y, &z);
        wrong += (argb & 0xFFFFFFu) != c.rgb;
        wrongZ += z != 0x345678u;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongZ, 0);
  }
}

TEST_F(Frames, DisplayCopyConvertsToTheVideoFormat) {
  struct Case { uint32_t rgba; uint8_t y, u, v; };
  const Case cases[] = {{0x000000FFu, 16, 128, 128}, {0xFFFFFFFFu, 235, 128, 128},
                        {0xFF0000FFu, 82, 90, 240}, {0x0000FFFFu, 41, 240, 110}};
  for (const Case& c : cases) {
    Rect(0, 0, 2, 1, 0, c.rgba);
    GXCopyDisp(P->xfb, GX_FALSE);
    GXDrawDone();
    EXPECT_EQ(P->xfb[0], c.y) << std::hex << c.rgba;
    EXPECT_EQ(P->xfb[1], c.u) << std::hex << c.rgba;
    EXPECT_EQ(P->xfb[2], c.y) << std::hex << c.rgba;
    EXPECT_EQ(P->xfb[3], c.v) << std::hex << c.rgba;
  }
}

TEST_F(Frames, BlackScreenAndFrameBufferChangeAtTheNextRetrace) {
  Rect(0, 0, 640, 480, 0, 0xFFFFFFFFu);
  GXCopyDisp(P->xfb, GX_FALSE);
  GXDrawDone();
  std::vector<uint8_t> pic(kVIHostMaxPicture);
  uint32_t w, h;
  VIHostScanOut(pic.data(), uint32_t(pic.size()), &w, &h);
  EXPECT_EQ(pic[0], 255);
  VISetBlack(true);
  VIHostScanOut(pic.data(), uint32_t(pic.size()), &w, &h);
  EXPECT_EQ(pic[0], 255);  // not flushed yet
  VIFlush();
  VIWaitForRetrace();
  VIHostScanOut(pic.data(), uint32_t(pic.size()), &w, &h);
  EXPECT_EQ(pic[0], 0);
}

}  // namespace

// A grey of Y 126 scans out as (298 * 110 + 128) >> 8 = 128; gamma 2.0 lifts
// it to round(255 * sqrt(128 / 255)) = 181, and gamma 1.0 gives it back.
TEST_F(Frames, ScanOutAppliesTheGamma) {
  Rect(0, 0, 640, 480, 0, 0xFFFFFFFFu);
  GXCopyDisp(P->xfb, GX_FALSE);
  GXDrawDone();
  const uint8_t grey[4] = {126, 128, 126, 128};
  std::memcpy(P->xfb, grey, 4);
  std::vector<uint8_t> pic(kVIHostMaxPicture);
  uint32_t w, h;
  struct Case { VIGamma gamma; uint8_t value; };
  for (const Case c : {Case{VI_GM_2_0, 181}, Case{VI_GM_1_0, 128}, Case{VI_GM_2_0, 181}}) {
    VISetGamma(c.gamma);
    VIHostScanOut(pic.data(), uint32_t(pic.size()), &w, &h);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pic[k], c.value) << c.gamma;
    EXPECT_EQ(pic[3], 255);
    EXPECT_EQ(pic[8], 255);  // white stays white under any gamma
  }
  VISetGamma(VI_GM_1_0);
}
