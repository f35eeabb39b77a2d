// The story sequences: the gauntlet takes the player into area 7 without
// loading its points of interest and hands over to the area introduction; the
// end game pans through area 8, shows the final sticker and ends in area 3
// with the AI's area loaded again only on the way back.
#include <gtest/gtest.h>

#include "engine/cameras/slerppancamera.h"
#include "tests/world/briskoworld_fixture.h"

namespace {

using worldtest::WorldTest;

TEST_F(WorldTest, GauntletLeavesTheAIWithoutALoadedArea) {
  EnterAndWalk();
  walkable_.StartGauntletModeAfterConversation();
  Frame(16);
  ASSERT_EQ(walkable_.mWorldState, BriskoWorld::STATE_GAUNTLET);
  EXPECT_EQ(PadDepth(), 2) << "locked";
  EXPECT_FALSE(Kid()->IsLocalControlActive());
  EXPECT_FALSE(walkable_.GetSequenceFade().IsFinished()) << "fading to colour";

  ASSERT_GT(RunUntil(BriskoWorld::STATE_AREA_NIS_START, 100, 20), 0);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), 7);
  EXPECT_EQ(walkable_.GetCurrentAreaPhysical(), Enums::AREA_FOUNTAIN);
  EXPECT_EQ(Point("postapoc_seat"), nullptr) << "no LoadArea for area 7";
  EXPECT_EQ(Point("fountain_seat"), nullptr);
  EXPECT_EQ(walkable_.mTransitionGate, GateIndex("into_postapoc"));
  EXPECT_EQ(walkable_.mSequenceGate, walkable_.mTransitionGate);
  EXPECT_EQ(bugHunt_.mArea, 3);
  EXPECT_EQ(Kid()->mState.mPosition.x, 7.0f) << "placed from fountain_entrance_postapoc";
  EXPECT_EQ(Kid()->mState.mPosition.z, 8.0f);
  EXPECT_TRUE(Kid()->mState.mPositionPending) << "the body follows";
}

// Without a passage from area 4 to 7 the gates the sequence uses stay as they were.
TEST_F(WorldTest, GauntletWithoutItsPassageKeepsTheGates) {
  EnterAndWalk();
  walkable_.mGates[GateIndex("into_postapoc")].SetKey(0);
  walkable_.mTransitionGate = 2;
  walkable_.mSequenceGate = 1;
  walkable_.StartGauntletNIS();
  ASSERT_GT(RunUntil(BriskoWorld::STATE_AREA_NIS_START, 100, 20), 0);
  EXPECT_EQ(walkable_.mTransitionGate, 2);
  EXPECT_EQ(walkable_.mSequenceGate, 1);
}

TEST_F(WorldTest, EndGameEndsInTheFountainWithItsAreaLoadedAgain) {
  EnterAndWalk();
  walkable_.StartEndgameNISAfterConversation();
  Frame(16);
  ASSERT_EQ(walkable_.mWorldState, BriskoWorld::STATE_ENDGAME_FADE_OUT);

  ASSERT_GT(RunUntil(BriskoWorld::STATE_ENDGAME_PAN, 100, 20), 0);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), 8);
  EXPECT_EQ(walkable_.GetCurrentAreaPhysical(), Enums::AREA_FOUNTAIN);
  EXPECT_EQ(Point("fountain_seat"), nullptr) << "the end-game area loads no points";
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_SLERPPAN);
  EXPECT_EQ(Kid()->mState.mPosition.x, 20.0f) << "placed from fountain_endgame";

  // 100 ms still, 500 ms of swing, 200 ms still: the pan's 800 ms.
  int ms = 0;
  while (walkable_.mWorldState == BriskoWorld::STATE_ENDGAME_PAN && ms < 5000) {
    Frame(50);
    ms += 50;
  }
  // The pan began in the frame that entered the state (100 ms of camera).
  EXPECT_GE(ms + 100, 800);
  EXPECT_LE(ms + 100, 850);
  EXPECT_TRUE(static_cast<SlerpPanCamera*>(CameraManager::Get()->GetCamera(0))->IsFinished());
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_ENDGAME_STICKER);

  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "StickerBookGame") << "the final sticker";
  Profile()->CloseStickerBook();
  walkable_.mPaused = false;
  ASSERT_GT(RunUntil(BriskoWorld::STATE_ENDGAME_FADE_IN, 100, 20), 0);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_FOUNTAIN) << "back in the fountain, not area 8";
  EXPECT_NE(Point("fountain_seat"), nullptr) << "area 3 loaded again on the way back";
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_HINGE);

  ASSERT_GT(RunUntil(BriskoWorld::STATE_WALKING, 100, 20), 0);
  EXPECT_EQ(PadDepth(), 1) << "freed";
  EXPECT_TRUE(Kid()->mState.mConversationsAllowed);
  EXPECT_TRUE(Kid()->IsLocalControlActive());
  EXPECT_FALSE(walkable_.mEndgamePending);
}

}  // namespace
