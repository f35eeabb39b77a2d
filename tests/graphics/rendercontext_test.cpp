/*
 * Runs frames through a device and its render context on the virtual clock and checks when each
 * one is released to the screen. Set-up fixes the sizes before SetupFrameBuffers; a test then ends
 * a frame, waits for the graphics processor to reach the break point and advances retraces until a
 * static flag reports the release. That state is shared by all contexts, so it is reset for every
 * test. Other tests cover the volatile buffers that change with each frame, redirected command
 * data, the device's current context and link names, and snapshots.
 */
#include "graphics/runtime/rendercontext.h"

#include <cstring>
#include <vector>

#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/viewport.h"
#include "graphics_fixture.h"
#include "sdk/os/clock.h"
#include "sdk/vi/vi.h"

namespace {

using P = VornGLInternal::RenderContextPrivate;
using VornGL::RenderContext;

// The engine's start-up, on the virtual clock.
class FrameTest : public gfxtest::GraphicsMemoryTest {
 protected:
  void SetUp() override {
    GraphicsMemoryTest::SetUp();
    OSHostSetClock(OSHostClock::Virtual);
    VIInit();
    VornGLInternal::ResetFrameProtocol();
    device = new VornGL::Device();
    ASSERT_TRUE(device->Init());
    rc = device->NewRenderContext();
    rc->SetSize(640, 448);
    // The FIFO and volatile buffer sizes count only when given before SetupFrameBuffers; later
    // calls leave them as they are.
    rc->SetFifoSize(0x40000);
    RenderContext::SetVolatileBufferSize(0x8000);
    // A height of -1 sets none: the video height then follows the frame buffer's 448 lines.
    rc->SetViSize(670, -1);
    rc->SetSyncToVBL(true);
    ASSERT_TRUE(rc->SetupFrameBuffers());
  }
  void TearDown() override {
    // The device goes first, taking its contexts with it, so that the block count below finds
    // anything they failed to free.
    delete device;
    EXPECT_EQ(LiveBlocks(), 0u) << "the device hands everything back";
    GraphicsMemoryTest::TearDown();
  }
  // Draws nothing: the frame is only the protocol.
  void Frame() {
    rc->BeginFrame();
    rc->EndFrame();
  }
  // Waits until the processor has reached the frame's break point.
  static void Drawn() { GXHostWaitStalled(); }
  // Ask this after Drawn: even a frame that is not synced to the retrace is released only once it
  // has been drawn.
  static bool Released() { return P::gEndFrameProcessed; }

  VornGL::Device* device = nullptr;
  RenderContext* rc = nullptr;
};

TEST_F(FrameTest, VideoSizesFollowTheEngineSettings) {
  void* xfb = nullptr;
  GXRenderModeObj* mode = nullptr;
  rc->GetExtension()->GetXfbInformation(xfb, mode);
  ASSERT_NE(xfb, nullptr);
  EXPECT_TRUE(MEMHostIsBankAddress(xfb));
  EXPECT_EQ(mode->viWidth, 670);
  // The origins match a picture centred in 720 by 480: (720 - 670) / 2 = 25 across and (480 - 448)
  // / 2 = 16 down.
  EXPECT_EQ(mode->viXOrigin, 25);
  EXPECT_EQ(mode->xfbHeight, 448);
  EXPECT_EQ(mode->viHeight, 448);
  EXPECT_EQ(mode->viYOrigin, 16);
  EXPECT_EQ(mode->fbWidth, 640);
  EXPECT_EQ(mode->efbHeight, 448);
  EXPECT_EQ(ReadBE32(xfb), 0x10801080u) << "black in the video format";
  EXPECT_EQ(rc->GetPrivate()->mBlackoutFrames, 1);
}

TEST_F(FrameTest, FlipRatesAndLateFrames) {
  struct Case {
    int flipRate;
    bool sync, autoOff;
    int retracesBeforeEnd;  // retraces while the frame is drawn
    int releaseAfter;       // retraces after EndFrame until the release
    const char* why;
  } cases[] = {
      {1, true, false, 0, 1, "flip rate 1: the next retrace"},
      {2, true, false, 0, 2, "flip rate 2: the second retrace after the last release"},
      {2, true, false, 1, 1, "flip rate 2, a frame that took one retrace"},
      {2, true, false, 3, 1, "late, without auto-vsync-off: still waits for a retrace"},
      {2, true, true, 3, 0, "late with auto-vsync-off: released at once"},
      {2, false, false, 0, 0, "not synced: released when drawn"},
  };
  for (const Case& c : cases) {
    // Start each case right after a release.
    rc->SetFlipRate(1);
    rc->SetSyncToVBL(true);
    rc->SetAutoVSyncOffEnable(false);
    Frame();
    Drawn();
    while (!Released()) OSHostAdvanceRetrace();

    // The case's settings go in only after the helper frame is released, so they cannot change
    // that release and the count starts from a known retrace.
    rc->SetFlipRate(c.flipRate);
    rc->SetSyncToVBL(c.sync);
    rc->SetAutoVSyncOffEnable(c.autoOff);
    rc->BeginFrame();
    for (int i = 0; i < c.retracesBeforeEnd; ++i) OSHostAdvanceRetrace();
    rc->EndFrame();
    // Without this wait a retrace could pass before the frame is drawn, and the count would come
    // out too high.
    Drawn();
    int retraces = 0;
    // The limit of 10 turns a frame that is never released into a failed comparison instead of an
    // endless loop.
    while (!Released() && retraces < 10) {
      OSHostAdvanceRetrace();
      ++retraces;
    }
    EXPECT_EQ(retraces, c.releaseAfter) << c.why;
  }
  EXPECT_EQ(rc->GetPrivate()->mBlackoutFrames, 0) << "the picture shows after the first release";
}

TEST_F(FrameTest, TheNextEndFrameWaitsForTheRelease) {
  rc->SetFlipRate(2);
  const uint32_t start = VIGetRetraceCount();
  Frame();  // the first one does not wait
  EXPECT_EQ(VIGetRetraceCount(), start);
  Frame();  // waits (the virtual clock moves on) until frame 1 is released
  // The two retraces are frame 1's flip rate, spent inside the second EndFrame.
  EXPECT_EQ(VIGetRetraceCount(), start + 2);
  EXPECT_EQ(RenderContext::gCurrentFrameNumber, 2u);
  rc->GetExtension()->WaitForDrawsToComplete();
  // The wait itself moves the frame number on by five, from 2 to 7, so a number read before it is
  // out of date afterwards.
  EXPECT_EQ(RenderContext::gCurrentFrameNumber, 7u);
}

TEST_F(FrameTest, SettingsThatComeTooLateAreIgnored) {
  EXPECT_FALSE(rc->SetFlipRate(0));
  EXPECT_EQ(P::gFlipRate, 1);
  EXPECT_FALSE(rc->SetFlipRate(-3));
  rc->SetFifoSize(0x1000);
  EXPECT_EQ(rc->GetPrivate()->mFifoSize, 0x40000u);
  RenderContext::SetVolatileBufferSize(0x100);
  EXPECT_EQ(VornGL::RenderContextExtension::GetCurrentVolatileBuffer()->mSize, 0x8000u);

  // A second set-up keeps the FIFO, keeps a frame buffer that is big enough
  // and blacks the picture out again.
  Frame();
  Drawn();
  while (!Released()) OSHostAdvanceRetrace();
  void* fifo = rc->GetPrivate()->mpFifoMemory;
  void* xfb = rc->GetPrivate()->mpExternalFrameBuffer;
  ASSERT_TRUE(rc->SetupFrameBuffers());
  EXPECT_EQ(rc->GetPrivate()->mpFifoMemory, fifo);
  EXPECT_EQ(rc->GetPrivate()->mpExternalFrameBuffer, xfb);
  // The frame released above had brought this count to 0, so the 1 comes from the second set-up.
  EXPECT_EQ(rc->GetPrivate()->mBlackoutFrames, 1);
  // Set-up ran twice, but the retrace callback must be counted once.
  EXPECT_EQ(P::gVSyncCallbackRefCount, 1);
}

TEST_F(FrameTest, VolatileBuffersRefuseWhatDoesNotFit) {
  VornGL::VolatileBuffer* b = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
  ASSERT_NE(b, nullptr);
  auto* first = static_cast<uint8_t*>(b->Reserve(10));
  ASSERT_EQ(first, b->mpStart);
  auto* second = static_cast<uint8_t*>(b->Reserve(100));
  EXPECT_EQ(second, first + 32) << "reservations start on 32 bytes";
  EXPECT_EQ(b->Reserve(0x8000), nullptr) << "does not fit: refused";
  EXPECT_EQ(b->Used(), 132u) << "and nothing taken";
  // Used stands at 132, and the next start is rounded up to 160. The 0x8000 - 160 bytes asked for
  // therefore end exactly at the buffer's end, and even one more byte is refused.
  EXPECT_NE(b->Reserve(0x8000 - 160), nullptr) << "exactly the rest fits";
  EXPECT_EQ(b->Reserve(1), nullptr);
  Frame();
  VornGL::VolatileBuffer* other = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
  EXPECT_NE(other, b) << "each frame in flight has its own";
  EXPECT_EQ(other->Used(), 0u);
  Frame();
  // Two buffers take turns, so the second frame comes back to the first one, emptied for reuse.
  EXPECT_EQ(VornGL::RenderContextExtension::GetCurrentVolatileBuffer(), b);
  EXPECT_EQ(b->Used(), 0u);
  // The high-water mark keeps the fullest use seen, although the buffer itself is empty again.
  EXPECT_EQ(VornGL::VolatileBuffer::SuperPrivate::sHighWater, 0x8000u);
}

TEST_F(FrameTest, DataStuffingWritesInOrderAndStaysInItsDestination) {
  std::vector<uint8_t> source(45);
  // The source holds 1 to 45, never 0xEE, so a byte written past the limit cannot pass for the
  // filler.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
  auto* dst = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(64, "stuffing"));
  std::memset(dst, 0xEE, 64);
  VornGL::RenderContextExtension* ext = rc->GetExtension();
  ext->StartDataStuffing(dst, 40);
  ext->StartDataStuffing(dst, 40);  // again while on: restored, then redirected
  EXPECT_TRUE(VornGL::RenderContextExtension::gDataStuffing);
  // 45 bytes go into a destination of 40: the first 40 arrive and the last 5 are dropped.
  ext->StuffData(source.data(), 45);
  ext->StopDataStuffing();
  EXPECT_FALSE(VornGL::RenderContextExtension::gDataStuffing);
  EXPECT_EQ(std::memcmp(dst, source.data(), 40), 0);
  EXPECT_EQ(dst[40], 0xEE) << "nothing past the 40 bytes it was given";
  ext->StartDataStuffing(dst, 64);
  ext->StuffData(source.data(), 45);
  ext->StopDataStuffing();
  EXPECT_EQ(std::memcmp(dst, source.data(), 45), 0);
  EXPECT_EQ(dst[45], 0xEE);
  VornGLInternal::VornGLFree(dst, 64);
}

TEST_F(FrameTest, DeletingTheCurrentContextMakesTheNextCurrent) {
  RenderContext* second = device->NewRenderContext();
  EXPECT_EQ(device->GetCurrentRenderContext(), second);
  device->DeleteRenderContext(second);
  EXPECT_EQ(device->GetCurrentRenderContext(), rc);
  // This getter differs from GetCurrentRenderContext: it gives null here although rc is the
  // current render context.
  EXPECT_EQ(device->GetCurrentContext(), nullptr);
}

TEST_F(FrameTest, TheDeviceRegistersItsLinkNamesInBankMemory) {
  bool found = false;
  void* view = VornGL::DynamicLoader::gSymbolPool.Search("VornGL::ViewPort::gpViewMatrix", found);
  ASSERT_TRUE(found);
  EXPECT_EQ(view, VornGL::ViewPort::gpViewMatrix);
  EXPECT_TRUE(MEMHostIsBankAddress(view));
  VornGL::DynamicLoader::gSymbolPool.Search("VornGL::Model::gpScaleMatrix", found);
  EXPECT_TRUE(found);
  EXPECT_NE(VornGL::DynamicLoader::gRuntimeAllocConsPool.FindConstructor("VornGL::GeoPrimState"), nullptr);
  EXPECT_NE(VornGL::DynamicLoader::gRuntimeAllocConsPool.FindConstructor("VornGL::TAR"), nullptr);
  EXPECT_NE(VornGL::DynamicLoader::gConsPool.FindConstructor("Model"), nullptr);
}

TEST_F(FrameTest, SnapshotReadsThePicture) {
  // Drawing must be finished first, or commands still queued could overwrite the poked pixels.
  GXDrawDone();
  GXPokeARGB(0, 0, 0xFF112233u);
  GXPokeARGB(5, 1, 0x80A0B0C0u);
  std::vector<char> shot(640 * 448 * 4, 1);
  rc->GetExtension()->TakeSnapShot(shot.data());
  // Rows of 4-byte pixels, alpha first, one row after the other.
  EXPECT_EQ(ReadBE32(shot.data()), 0xFF112233u);
  // Pixel (5, 1) lies one row of 640 and five pixels in, at byte 645 * 4 = 2580.
  EXPECT_EQ(ReadBE32(shot.data() + (640 + 5) * 4), 0x80A0B0C0u);
}

}  // namespace
