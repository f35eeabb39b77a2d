// The line-ups' input over the test disc's kids, aimed with scripted remotes:
// the single-player line-up's 1200 ms guard, the nearer of two overlapping
// kids under the pointer, the way back from a chosen kid, and the
// multiplayer line-up's locked kids and second press.
//
// Where the pointer lands. A remote aimed at (u, v) of the picture points at
// (107 + 640u, 480v) of the 854 x 480 design frame; the 2D scene's view
// (translation (-107, -16, -5)) and its screen-space projection of the
// 640 x 448 context take that to x = 2u - 1, y = 1 - (480v - 16) / 224.
//
// The kids' boxes, worked from the Part's algorithm: the camera's look-at
// basis (up (0, 1, 0)), the 60-degree view of a 4:3 set (x scaled by
// 1 / tan 30 = 1.732, y by 1.333 x 1.732 = 2.309, over the distance), and the
// box corners (+-0.25, 0 and 1 m, 0) turned by the kid's 0.08 rad about its
// place. The depth is the projection's z: near/(far - near) x (1 - far/d)
// for a point d in front, so a nearer kid has the smaller depth.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/frontend/lineup_fixture.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/qipstate.h"

namespace {

#ifdef BRISKO_TEST_DISC_DIR

using LineUpInputTest = fetest::LineUpFixture;

// The single-player line-up from (13.38, 2.4, -55.63) towards
// (13.36, 0.77, -59.39), the kids on the world's ground (about 0.06 m up):
//   slot 1 (13.27, -59.59), back row:  x -0.141 .. 0.066, y -0.293 .. 0.196,
//                                      mean depth -0.113
//   slot 6 (13.31, -58.40), front row: x -0.173 .. 0.109, y -0.702 .. -0.088,
//                                      mean depth -0.152
//   slot 3 ends at x -0.141 and slot 4 starts at 0.039 (neither under x 0).
// Aimed at (0.5, 0.5): (0.0, 0.0) is in slot 1's box only.

// A press while the line-up is still guarding its first 1200 ms chooses
// nothing, though the pointer is on a kid; the same press after the guard
// chooses that kid.
TEST_F(LineUpInputTest, ASelectInsideTheGuardChoosesNothingAndAfterItChoosesTheKid) {
  Script("0 0 dev=core point=0.5,0.5\n"
         "30 0 btn=A\n34 0 btn=-\n"
         "100 0 btn=A\n104 0 btn=-\n");
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  Frames(90);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowSelectKid) << "the press at 480 ms fell in the guard";
  EXPECT_EQ(fe_->mChosenKids[0], -1);
  EXPECT_EQ(Highlighted(), "1 ") << "past the guard the pointer hovers the kid";
  Frames(20);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowKidSelected);
  EXPECT_EQ(fe_->mChosenKids[0], 1);
  ASSERT_NE(Kid(1), nullptr);
  EXPECT_TRUE(Kid(1)->IsSelected());
}

// Where the pointer is, which kids' boxes it is in and which kid is hovered:
// of two kids under it the one with the smaller mean depth (the nearer).
TEST_F(LineUpInputTest, OfTwoKidsUnderThePointerTheNearerIsHoveredAndChosen) {
  const struct {
    int step;
    const char* point;
    bool inBack, inFront;  // the pointer in slot 1's box, in slot 6's
    const char* hovered;
  } cases[] = {
      {0, "0.5,0.5", true, false, "1 "},        // (0.0, 0.0)
      {120, "0.5,0.7", false, true, "6 "},      // (0.0, -0.429)
      {160, "0.05,0.05", false, false, ""},     // (-0.9, 0.964): no kid
      {200, "0.5,0.59", true, true, "6 "},      // (0.0, -0.193): both, 6 the nearer
  };
  std::string script = "0 0 dev=core\n";
  for (const auto& c : cases) script += std::to_string(c.step) + " 0 point=" + c.point + "\n";
  script += "250 0 btn=A\n254 0 btn=-\n";
  Script(script);
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  int frame = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (; frame < cases[i].step; ++frame) Frame();
    // Looked at a few frames before the pointer moves on, settled on its point.
    const int end = (i + 1 < std::size(cases) ? cases[i + 1].step : 250) - 5;
    for (; frame < end; ++frame) Frame();
    float depth = 0.0f;
    EXPECT_EQ(fe_->MPCheckForHit(1, 0, depth), cases[i].inBack) << cases[i].point;
    EXPECT_EQ(fe_->MPCheckForHit(6, 0, depth), cases[i].inFront) << cases[i].point;
    EXPECT_EQ(Highlighted(), cases[i].hovered) << cases[i].point;
  }
  float back = 0.0f, front = 0.0f;
  ASSERT_TRUE(fe_->MPCheckForHit(1, 0, back));
  ASSERT_TRUE(fe_->MPCheckForHit(6, 0, front));
  EXPECT_NEAR(back, -0.113f, 0.002f);
  EXPECT_NEAR(front, -0.152f, 0.002f);
  Frames(15);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowKidSelected);
  EXPECT_EQ(fe_->mChosenKids[0], 6) << "the press takes the hovered kid";
}

// B once the chosen kid is ready goes through the way back (4) to the
// line-up (5): the seven hidden kids stand again, no kid counts as chosen,
// and the kid that went back can be chosen again. (No AI walks the kids
// here, so the chosen kid never leaves its spot and the way back ends at
// once; the arrival callback's flag stands for its arrival at the confirm
// spot.)
TEST_F(LineUpInputTest, CancelWithTheKidChosenGoesBackToTheLineUpWithNoKidChosen) {
  Script("0 0 dev=core point=0.5,0.5\n"
         "100 0 btn=A\n104 0 btn=-\n"
         "160 0 btn=B\n164 0 btn=-\n"
         "300 0 btn=A\n304 0 btn=-\n");
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  Frames(130);
  ASSERT_EQ(fe_->GetFEGameState(), FEManager::kFlowKidSelected);
  ASSERT_EQ(fe_->mChosenKids[0], 1);
  std::string shown;
  for (int i = 0; i < FEManager::kNumSPLineUpSlots; ++i) shown += Kid(i)->IsInitialized() ? "1" : "0";
  EXPECT_EQ(shown, "01000000") << "the others are hidden while the kid walks";
  FEManager::gTriggerCelebration = true;
  Frames(40);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowSelectKid);
  EXPECT_EQ(fe_->mChosenKids[0], -1);
  for (int i = 0; i < FEManager::kNumSPLineUpSlots; ++i) {
    EXPECT_TRUE(Kid(i)->IsInitialized()) << i;
    EXPECT_FALSE(Kid(i)->IsSelected()) << i;
  }
  // The new guard ends about frame 236; the pointer still rests on slot 1.
  Frames(120);
  EXPECT_EQ(Highlighted(), "1 ");
  Frames(20);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowKidSelected);
  EXPECT_EQ(fe_->mChosenKids[0], 1) << "the kid that went back is chosen again";
}

#endif

}  // namespace
