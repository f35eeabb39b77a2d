// The frame cycle through VizoUpdate and VizoRender: whole frames of the root
// movie with the rest carried, the clock and the input queue without a movie,
// the clip stack around a render, and silence before start-up.
#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoMath.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoTarget.h"

namespace {

namespace VAT = VizoAnimationTarget;

class FrameCycleTest : public StageTest {};

// 30 ms frames: 95 runs three and carries 5; then 20 (25 carried), 20 (one
// frame, 15 carried), 20 (one frame, 5 carried).
TEST_F(FrameCycleTest, UpdatesRunWholeFramesAndCarryTheRest) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  action asm "push \"f1\"; Trace"
frame
  action asm "push \"f2\"; Trace"
)"));
  const uint32_t start = gnCurTick;
  EXPECT_EQ(Update(95), (Log{"f1", "f2", "f1"}));
  EXPECT_EQ(VizoGetCarriedMilliseconds(), 5u);
  EXPECT_EQ(gnCurTick - start, 90u);
  EXPECT_EQ(Update(20), Log{});
  EXPECT_EQ(VizoGetCarriedMilliseconds(), 25u);
  EXPECT_EQ(Update(20), Log{"f2"});
  EXPECT_EQ(VizoGetCarriedMilliseconds(), 15u);
  EXPECT_EQ(Update(20), Log{"f1"});
  EXPECT_EQ(VizoGetCarriedMilliseconds(), 5u);
  EXPECT_EQ(gnCurTick - start, 150u);
}

TEST_F(FrameCycleTest, WithoutAMovieEachUpdateTicksTheClockByOneAndDropsInput) {
  const uint32_t start = gnCurTick;
  VizoAddToInputQueue(15, 0, 2);
  EXPECT_EQ(VAT::GetInputCount(), 1);
  VizoUpdate(500, 0xFFFFFFFFu);
  VizoUpdate(500, 0xFFFFFFFFu);
  EXPECT_EQ(gnCurTick - start, 2u);
  EXPECT_EQ(VAT::GetInputCount(), 0);
  EXPECT_TRUE(Render().empty());
}

TEST_F(FrameCycleTest, ARenderPushesOneClipStackEntryAndDropsIt) {
  ASSERT_TRUE(Show("movie ms 30\nframe\n  place depth 1 char 1 flags 0x02\ncharacter 1 shape bounds 0 0 1 1\n"));
  Update();
  EXPECT_EQ(VizoMath::m_nStackCapacity, 128);
  EXPECT_EQ(VizoMath::m_nStackCount, 0);
  EXPECT_EQ(Brief(Render()), Log{"1 0 0"});
  EXPECT_EQ(VizoMath::m_nStackCount, 0);
  // Level 0 left out of the level mask draws nothing.
  draws.clear();
  VizoRender(0xFFFFFFFEu);
  EXPECT_TRUE(draws.empty());
}

TEST(FrameCycleQuietTest, EntryPointsDoNothingBeforeStartUp) {
  ASSERT_FALSE(VizoIsInitialized());
  const uint32_t start = gnCurTick;
  VizoUpdate(100, 0xFFFFFFFFu);
  VizoRender(0xFFFFFFFFu);
  VizoAddToInputQueue(15, 0, 2);
  VizoSetValidFocusButton();
  EXPECT_EQ(gnCurTick, start);
  EXPECT_EQ(VAT::GetInputCount(), 0);
}

std::vector<std::string>* gRequests = nullptr;
VizoFile* gRequested = nullptr;
// The host keeps the file it is handed until it answers or gives up.
void LoadMovie(const char* movie, VizoFile* file) {
  gRequests->push_back(movie);
  gRequested = file;
}

// Start-up with a target: loads go to its linker, which asks the host for the
// movie on the next update; shut-down takes the target down with the player.
TEST_F(FrameCycleTest, AStartUpWithATargetLoadsThroughIt) {
  VizoShutdown(0);
  ASSERT_FALSE(VizoIsInitialized());
  std::vector<std::string> requests;
  gRequests = &requests;
  gVizoFuncs.pLoadMovie = LoadMovie;
  ASSERT_TRUE(VizoInitialize(nullptr, true));
  ASSERT_NE(VizoTarget::GetTarget(), nullptr);
  VizoLoadAnimation("menu.SWF", "_level0");
  VizoUpdate(30, 0xFFFFFFFFu);
  VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(requests, (std::vector<std::string>{"menu"}));
  VizoShutdown(0);
  EXPECT_EQ(VizoTarget::GetTarget(), nullptr);
  // The request was cancelled with the target; the host gives up its reference.
  VizoFile::Release(gRequested);
  gRequested = nullptr;
  ASSERT_TRUE(VizoInitialize(nullptr, false));
  gRequests = nullptr;
}

}  // namespace
