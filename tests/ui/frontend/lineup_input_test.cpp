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
// The kids' boxes, worked by hand: the box corners (+-0.25, 0 and 1 m, 0)
// turned by the kid's 0.08 rad and moved to its place, into the camera's
// look-at basis (up (0, 1, 0)), through the 60-degree view of a 4:3 set
// (x scaled by 1 / tan 30 = 1.732, y by 1.333 x 1.732 = 2.309, both over the
// distance d in front). The depth is the projection's z, with near 0.5 and
// far 250: near / (far - near) x (1 - far / d), so the nearer kid has the
// smaller depth.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "tests/ui/frontend/lineup_fixture.h"
#include "ui/frontend/broker.h"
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

// The multiplayer line-up from (13.36, 3.44, -55.31) towards
// (13.37, 0.16, -60.49), its kids at the disc's "positions": the front row
// at z -60 and the back row at -61, x from 11.6 every 0.5 m. Boxes:
//   slot 10 (12.6, -61): x -0.290 .. -0.136, y 0.044 .. 0.374
//   slot 12 (13.6, -61): x -0.006 .. 0.135,  y 0.044 .. 0.374
//   their neighbours end at -0.266 (9) and -0.006 (11), start at -0.148 (11)
//   and 0.125 (13); the front row reaches up to y 0.201.
// Aimed at (0.395, 0.36): (-0.21, 0.30), in slot 10 only; at (0.5325, 0.36):
// (0.065, 0.30), in slot 12 only.
// With no profile only the "0" links are free: slots 10 and 13 ("FINAL"),
// 11 and 14 (kids' keys) are locked.
class MultiplayerLineUpTest : public fetest::LineUpFixture {
 protected:
  void TearDown() override {
    FEManager::gCheatUnlockAllMPCharacters = false;
    LineUpFixture::TearDown();
  }
  void Enter(int players) {
    fe_->SetFEGameState(FEManager::kFlowMPNumPlayers);
    ASSERT_TRUE(Qip::gLayer.broker->FSCommand(
        ("MultiPlayer_SetNumberPlayers?iNumberPlayers=" + std::to_string(players)).c_str()));
    ASSERT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPKidSelect);
  }
  std::string Locked() const {
    std::string out;
    for (int i = 0; i < FEManager::kNumLineUpSlots; ++i)
      if (Kid(i) != nullptr && Kid(i)->IsLocked()) out += std::to_string(i) + " ";
    return out;
  }
};

// Player one on the locked slot 10, player two on slot 12, both press A: the
// locked kid is neither highlighted nor chosen; with the unlock switch on no
// kid is locked and both are chosen (and the line-up is done).
TEST_F(MultiplayerLineUpTest, ALockedKidCanBeNeitherHighlightedNorChosen) {
  const struct {
    bool unlockAll;
    const char* locked;
    const char* highlighted;
    int chosen0, chosen1;
    int state;
  } cases[] = {
      {false, "10 11 13 14 ", "12 ", -1, 12, FEManager::kFlowMPKidSelect},
      {true, "", "10 12 ", 10, 12, FEManager::kFlowMPKidsSelected},
  };
  std::string script = "0 0 dev=core point=0.395,0.36\n0 1 dev=core point=0.5325,0.36\n";
  for (int r = 0; r < 2; ++r) {
    const std::string press = std::to_string(200 * r + 120), release = std::to_string(200 * r + 124);
    script += press + " 0 btn=A\n" + press + " 1 btn=A\n" + release + " 0 btn=-\n" + release + " 1 btn=-\n";
  }
  Script(script);
  for (const auto& c : cases) {
    FEManager::gCheatUnlockAllMPCharacters = c.unlockAll;
    Enter(2);
    EXPECT_EQ(Locked(), c.locked);
    Frames(110);
    EXPECT_EQ(Highlighted(), c.highlighted) << c.unlockAll;
    Frames(30);
    EXPECT_EQ(fe_->mChosenKids[0], c.chosen0) << c.unlockAll;
    EXPECT_EQ(fe_->mChosenKids[1], c.chosen1) << c.unlockAll;
    EXPECT_EQ(fe_->GetFEGameState(), c.state) << c.unlockAll;
    ASSERT_NE(Kid(10), nullptr);
    EXPECT_EQ(Kid(10)->IsSelected(), c.chosen0 == 10);
    Frames(60);
  }
}

// A player's second A releases the kid the first one chose; the pointer
// still on it, the kid shows that player's highlight again, unchosen.
TEST_F(MultiplayerLineUpTest, ASecondPressReleasesThePlayersKid) {
  Script("0 0 dev=core point=0.5325,0.36\n0 1 dev=core\n"
         "110 0 btn=A\n114 0 btn=-\n"
         "150 0 btn=A\n154 0 btn=-\n");
  Enter(2);
  Frames(130);
  EXPECT_EQ(fe_->mChosenKids[0], 12);
  ASSERT_NE(Kid(12), nullptr);
  EXPECT_TRUE(Kid(12)->IsSelected());
  Frames(40);
  EXPECT_EQ(fe_->mChosenKids[0], -1);
  EXPECT_FALSE(Kid(12)->IsSelected());
  EXPECT_TRUE(Kid(12)->IsHighlighted(0));
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPKidSelect);
}

#endif

}  // namespace
