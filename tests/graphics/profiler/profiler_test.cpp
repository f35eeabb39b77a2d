// Timing scopes on the virtual clock, the 32-frame fold, the overlay's
// column rules and the share text.
#include <cstring>
#include <string>

#include "graphics/runtime/profiler.h"
#include "graphics/runtime/singledraw.h"
#include "sdk/os/clock.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {
namespace {

using VornGL::Profiler;
using VornGL::ProfilerRegion;

constexpr uint32_t kCyclesPerTick = 12;

// Zeroes this frame's numbers of every region, so one test's fold sees only its own.
void QuietAllRegions() {
  for (ProfilerRegion* r = ProfilerRegion::gFirstRegion; r != nullptr; r = r->mpNext) {
    r->mCyclesThisFrame = 0;
    r->mCallsThisFrame = 0;
  }
}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    Profiler::gProfileVornGL = false;
    Profiler::gDrawProfile = false;
  }
  ProfilerRegion outer_{"OUTER", 0xFF0000FFu};
  ProfilerRegion inner_{"INNER", 0x00FF00FFu};
};

TEST_F(ProfilerTest, InnerScopeStopsTheOuterRegionsTimeUntilItCloses) {
  {
    Profiler a(outer_);
    OSHostAdvanceTicks(100);
    {
      Profiler b(inner_);
      EXPECT_EQ(Profiler::gCurrentProfile, &b);
      OSHostAdvanceTicks(50);
    }
    EXPECT_EQ(Profiler::gCurrentProfile, &a);
    OSHostAdvanceTicks(30);
  }
  EXPECT_EQ(Profiler::gCurrentProfile, &Profiler::gRoot);
  EXPECT_EQ(outer_.mCyclesThisFrame, 130 * kCyclesPerTick);
  EXPECT_EQ(inner_.mCyclesThisFrame, 50 * kCyclesPerTick);
  EXPECT_EQ(outer_.mCallsThisFrame, 1u);
  EXPECT_EQ(inner_.mCallsThisFrame, 1u);
}

TEST_F(ProfilerTest, ScopesThatDoNotOpenLeaveTheTimeWithTheEnclosingScope) {
  struct Case {
    const char* what;
    bool library, profileLibrary, insideProfiler;
    uint32_t innerTicks, outerTicks;
  } cases[] = {
      {"library region, library profiling off", true, false, false, 0, 30},
      {"library region, library profiling on", true, true, false, 20, 10},
      {"any region inside the profiler's own scope", false, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuietAllRegions();
    Profiler::gProfiler.mCyclesThisFrame = 0;
    inner_.mLibraryRegion = c.library;
    Profiler::gProfileVornGL = c.profileLibrary;
    {
      Profiler p(c.insideProfiler ? Profiler::gProfiler : outer_);
      OSHostAdvanceTicks(10);
      {
        Profiler q(inner_);
        OSHostAdvanceTicks(20);
      }
    }
    EXPECT_EQ(inner_.mCallsThisFrame, 1u);
    EXPECT_EQ(inner_.mCyclesThisFrame, c.innerTicks * kCyclesPerTick);
    EXPECT_EQ(outer_.mCyclesThisFrame, c.outerTicks * kCyclesPerTick);
    if (c.insideProfiler) {
      EXPECT_EQ(Profiler::gProfiler.mCyclesThisFrame, 30 * kCyclesPerTick);
    }
    EXPECT_EQ(Profiler::gCurrentProfile, &Profiler::gRoot);
  }
}

TEST_F(ProfilerTest, ClosingAnOuterScopeFirstHandsItsChildToTheOuterScopesParent) {
  auto* a = new Profiler(outer_);
  OSHostAdvanceTicks(5);
  auto* b = new Profiler(inner_);
  OSHostAdvanceTicks(7);
  delete a;  // inactive while b is open: only re-parents b
  EXPECT_EQ(b->mpParent, &Profiler::gRoot);
  OSHostAdvanceTicks(3);
  delete b;
  EXPECT_EQ(outer_.mCyclesThisFrame, 5 * kCyclesPerTick);
  EXPECT_EQ(inner_.mCyclesThisFrame, 10 * kCyclesPerTick);
  EXPECT_EQ(Profiler::gCurrentProfile, &Profiler::gRoot);
  EXPECT_TRUE(Profiler::gRoot.mActive);
}

TEST_F(ProfilerTest, FoldKeepsSharesSumsPeaksAndIdleCountsOverThirtyTwoFrames) {
  const int head = ProfilerRegion::gBufferHead;
  // 40 frames of 1000 cycles each; the outer region takes 100 + frame cycles
  // on even frames and nothing on odd ones.
  float expectSum = 0;
  for (int f = 0; f < 40; ++f) {
    QuietAllRegions();
    if (f % 2 == 0) outer_.mCyclesThisFrame = 100 + f;
    ProfilerRegion::ProcessRegions(1000);
    if (f >= 8 && f % 2 == 0) expectSum += 40.0f * float(100 + f) / 1000.0f;
    EXPECT_EQ(outer_.mIdleFrames, f % 2 == 0 ? 0u : 1u);
  }
  EXPECT_EQ(ProfilerRegion::gBufferHead, (head + 40) % 32);
  EXPECT_NEAR(outer_.mShareHistorySum, expectSum, 1e-3);
  float sum = 0;
  for (float s : outer_.mShareHistory) sum += s;
  EXPECT_NEAR(outer_.mShareHistorySum, sum, 1e-3);
  EXPECT_EQ(outer_.mPeakCycles, 138u);
  EXPECT_FLOAT_EQ(outer_.mPeakShare, 40.0f * 138 / 1000);
  // The newest entry sits just behind the head.
  EXPECT_FLOAT_EQ(outer_.mCycleHistory[(ProfilerRegion::gBufferHead + 31) % 32], 0.0f);
  EXPECT_FLOAT_EQ(outer_.mCycleHistory[(ProfilerRegion::gBufferHead + 30) % 32], 138.0f);
  // Idle frames count up to 32 and stop there; a region never charged starts at 32.
  EXPECT_EQ(inner_.mIdleFrames, 32u);
  for (int f = 0; f < 40; ++f) ProfilerRegion::ProcessRegions(1000);
  EXPECT_EQ(outer_.mIdleFrames, 32u);
  EXPECT_NEAR(outer_.mShareHistorySum, 0.0f, 1e-3);
  EXPECT_EQ(outer_.mPeakCycles, 138u);
}

TEST_F(ProfilerTest, ProcessProfileSkipsTheFirstFrameThenFoldsWithTheDrawSwitchOff) {
  // The program's first frame (another test of this program may have drawn one).
  Profiler::gFirstFrame = true;
  const int head = ProfilerRegion::gBufferHead;
  outer_.mCyclesThisFrame = 99;
  Profiler::ProcessProfile();
  EXPECT_EQ(ProfilerRegion::gBufferHead, head);
  EXPECT_EQ(outer_.mCyclesThisFrame, 0u);
  EXPECT_EQ(outer_.mCallsThisFrame, 0u);
  {
    Profiler p(outer_);
    OSHostAdvanceTicks(250);
  }
  OSHostAdvanceTicks(750);
  Profiler::ProcessProfile();
  EXPECT_EQ(ProfilerRegion::gBufferHead, (head + 1) % 32);
  EXPECT_NEAR(outer_.mShareHistory[head], 10.0f, 1e-3);  // a quarter of a frame
  EXPECT_FLOAT_EQ(outer_.mCycleHistory[head], 250.0f * kCyclesPerTick);
  EXPECT_EQ(outer_.mCyclesThisFrame, 0u);
}

TEST(ProfilerShareText, PrintsHundredthsTenthsOrWholePercent) {
  struct Case {
    float sum;
    const char* text;
  } cases[] = {
      {0.0f, ".00"},   {0.3f, ".02"},  {12.7f, ".99"},   {12.8f, "1.0"}, {64.0f, "5.0"},
      {127.0f, "9.9"}, {128.0f, "10"}, {640.0f, "50"},   {1280.0f, "100"},
  };
  for (const Case& c : cases) {
    char text[16];
    VornGLInternal::FormatProfilerShare(c.sum, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.sum;
  }
}

// The overlay on a render context: which regions get a column, the
// highlight's wrap, and the picture of two columns.
class ProfilerOverlayTest : public RenderTest {
 protected:
  void TearDown() override {
    delete ProfilerRegion::gDrawGouraud;
    ProfilerRegion::gDrawGouraud = nullptr;
    if (ProfilerRegion::gViewport != nullptr) context_->DeleteViewPort(ProfilerRegion::gViewport);
    ProfilerRegion::gViewport = nullptr;
    Profiler::gProfileVornGL = false;
    RenderTest::TearDown();
  }
};

TEST_F(ProfilerOverlayTest, DrawsOneColumnPerActiveRegion) {
  viewport_->EndView();
  ProfilerRegion busy("BUSY", 0xFF4040FFu);
  ProfilerRegion light("LIGHT", 0x40FF40FFu);
  ProfilerRegion library("LIBRARY", 0x4040FFFFu);
  library.mLibraryRegion = true;
  ProfilerRegion idle("IDLE", 0xFFFFFFFFu);
  ProfilerRegion::gXPosition = 10;
  ProfilerRegion::gYPosition = 20;
  ProfilerRegion::gAutoCycleHighlight = false;
  ProfilerRegion::gHighlightPos = 7;
  for (int f = 0; f < 32; ++f) {
    QuietAllRegions();
    busy.mCyclesThisFrame = 500 + 15 * f;
    light.mCyclesThisFrame = f % 4 == 0 ? 300 : 50;
    library.mCyclesThisFrame = 400;
    ProfilerRegion::ProcessRegions(1000);
  }
  ProfilerRegion::DrawRegions();
  ASSERT_NE(ProfilerRegion::gViewport, nullptr);
  EXPECT_FLOAT_EQ(ProfilerRegion::gScreenWidth, 640.0f);
  // Two columns drawn (the library region is hidden while library profiling
  // is off, the idle one has been idle for 32 frames), so the highlight wraps.
  EXPECT_EQ(ProfilerRegion::gHighlightPos, 0u);
  EXPECT_EQ(idle.mIdleFrames, 32u);
  CheckGolden("profiler_overlay");

  Profiler::gProfileVornGL = true;
  ProfilerRegion::gHighlightPos = 2;
  ProfilerRegion::DrawRegions();
  EXPECT_EQ(ProfilerRegion::gHighlightPos, 2u);  // three columns now
  ProfilerRegion::gHighlightPos = 3;
  ProfilerRegion::DrawRegions();
  EXPECT_EQ(ProfilerRegion::gHighlightPos, 0u);
}

}  // namespace
}  // namespace gfxtest
