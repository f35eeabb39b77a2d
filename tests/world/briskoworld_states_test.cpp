// The walkable world's state machine: every entry begins with the school
// entrance pan at full colour; a gate transition switches area on the fourth
// update after its fade and introduces only an area not visited before; the
// walk-in frees the player after 2000 ms even without the walk; the story
// sequences start only from free walking out of conversation, the gauntlet
// first; gate unlocks pick the first gate; the area tables.
#include <gtest/gtest.h>

#include "engine/cameras/pancamera.h"
#include "tests/world/briskoworld_fixture.h"
#include "world/aicharactercontrol.h"
#include "world/ai/worldaientities.h"

namespace {

using worldtest::WorldTest;

TEST(BriskoWorldAreas, AbstractToPhysical) {
  const int physical[] = {0, 1, 2, 3, 0, 1, 2, 3, 3};
  for (int a = 0; a <= 8; ++a)
    EXPECT_EQ(BriskoWorld::ConvertAreaAbstractToPhysical(static_cast<Enums::AreaType>(a)), physical[a]) << a;
  for (int a : {-1, 9, 42})
    EXPECT_EQ(BriskoWorld::ConvertAreaAbstractToPhysical(static_cast<Enums::AreaType>(a)), a) << "unchanged";
}

TEST_F(WorldTest, EntryStartsAtFullColourWithTheSchoolPan) {
  walkable_.mWorldState = BriskoWorld::STATE_WALKING;
  walkable_.InitializeCharacters();
  ASSERT_NE(Kid(), nullptr);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_ENTRY_FADE);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_SCHOOL);
  EXPECT_EQ(PadDepth(), 2) << "the player is locked";
  EXPECT_FALSE(Kid()->mState.mConversationsAllowed);
  EXPECT_EQ(walkable_.mTransitionGate, GateIndex("fountain_to_school")) << "taken to come from the fountain";
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "WorldHud");
  EXPECT_TRUE(highFive_.IsRunning());
  EXPECT_TRUE(dribbling_.mBallShown);

  EXPECT_EQ(walkable_.GetSequenceFade().GetAlpha(), 1.0f) << "full colour at once";
  Frame(16);  // the fade counts from this update
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_ENTRY_FADE);
  EXPECT_EQ(walkable_.GetSequenceFade().GetAlpha(), 1.0f);
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_SCHOOL_PAN);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_PAN);
  EXPECT_FALSE(gPlayerAtAreaTarget);
  EXPECT_EQ(Kid()->mState.mPosition.x, 3.0f) << "the pan's start position";
  EXPECT_EQ(Kid()->mState.mPosition.z, 4.0f);
  EXPECT_FALSE(Kid()->IsLocalControlActive()) << "the kid walks under the AI";
}

// After the pan: a first visit through a gate with a "gates" record gets the
// area introduction, a visited area the walk-in.
TEST_F(WorldTest, AfterThePanAFirstVisitIsIntroducedAVisitedAreaWalksIn) {
  for (bool visited : {false, true}) {
    SCOPED_TRACE(visited);
    Profile()->SetAreaVisited(0, visited);
    walkable_.InitializeCharacters();
    // 1000 ms of pan at 100 ms a frame, then 700 ms of fade to colour.
    ASSERT_GT(RunUntil(BriskoWorld::STATE_SCHOOL_PAN_FADE), 0);
    EXPECT_EQ(static_cast<PanCamera*>(CameraManager::Get()->GetCamera(0))->GetPhase(), PanCamera::PHASE_IDLE);
    const int next = visited ? BriskoWorld::STATE_PLAYER_WALK_IN : BriskoWorld::STATE_AREA_NIS_START;
    ASSERT_GT(RunUntil(next), 0);
    EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_HINGE);
    EXPECT_TRUE(gPlayerAtAreaTarget);
    if (!visited) {
      EXPECT_EQ(walkable_.mSequenceGate, walkable_.mTransitionGate);
    }
    walkable_.UnInitializeCharacters();
  }
}

TEST_F(WorldTest, WalkInFreesThePlayerAfter2000MsWithoutTheWalk) {
  walkable_.InitializeCharacters();
  walkable_.mWorldState = BriskoWorld::STATE_PLAYER_WALK_IN;
  walkable_.mWorldStateTimer = 0;
  gPlayerAtAreaTarget = false;
  for (int i = 0; i < 20; ++i) Frame(100);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_PLAYER_WALK_IN) << "2000 ms is not yet past";
  EXPECT_EQ(PadDepth(), 2);
  Frame(1);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_WALKING);
  EXPECT_EQ(PadDepth(), 1) << "controller state popped";
  EXPECT_TRUE(Kid()->mState.mConversationsAllowed);
  EXPECT_TRUE(Kid()->IsLocalControlActive());
}

// Through the gate into the stadium: the fade to colour, then the switch on
// the fourth update after the fade finished; a visited stadium is walked into,
// a new one introduced.
TEST_F(WorldTest, AreaSwitchOnTheFourthUpdateAfterTheFade) {
  for (bool visited : {true, false}) {
    SCOPED_TRACE(visited);
    EnterAndWalk();
    Profile()->SetAreaVisited(1, visited);
    const int gate = GateIndex("school_to_stadium");
    walkable_.StartAreaTransition(Enums::AREA_SCHOOL, Enums::AREA_STADIUM, gate);
    EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_AREA_FADE_OUT);
    EXPECT_EQ(walkable_.mTransitionTargetArea, Enums::AREA_STADIUM);
    EXPECT_EQ(walkable_.mSequenceGate, gate);
    EXPECT_EQ(PadDepth(), 2);
    EXPECT_FALSE(Kid()->IsLocalControlActive()) << "walking to the gate's target";
    // The fade starts on the next update and lasts 700 ms.
    int frames = 0;
    while (walkable_.mWorldState == BriskoWorld::STATE_AREA_FADE_OUT && frames < 50) {
      Frame(100);
      ++frames;
    }
    EXPECT_TRUE(walkable_.GetSequenceFade().IsFinished());
    EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_AREA_SWITCH) << "in the frame the fade finished";
    EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_SCHOOL);
    for (int i = 1; i <= 3; ++i) {
      Frame(100);
      EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_SCHOOL) << "update " << i;
    }
    Frame(100);
    EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_STADIUM) << "the fourth update";
    EXPECT_EQ(bugHunt_.mArea, 1);
    EXPECT_EQ(dribbling_.mArea, 1);
    EXPECT_EQ(walkable_.mWorldState,
              visited ? BriskoWorld::STATE_PLAYER_WALK_IN : BriskoWorld::STATE_AREA_NIS_START);
    walkable_.UnInitializeCharacters();
    // Leaving for the front end resets the controllers' stacks.
    while (PadDepth() > 1) Controller::Get(0)->PopState();
  }
}

// A full world: every brain slot taken, the player still holding the brain of
// its walk in. The gate's walk to its target must replace that brain, not
// fail for want of a slot (the kid would stand and the passage never warp).
TEST_F(WorldTest, GateWalkReplacesThePlayersBrainInAFullPool) {
  EnterAndWalk();
  auto* control = dynamic_cast<AICharacterControl*>(Kid()->mAIControl);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->GetAIEntity(), nullptr) << "the walk in's brain is kept";
  ZizizurEvor* ai = ZizizurEvor::Get();
  int taken = 0;
  while (ai->AllocateAIEntity() != nullptr) ++taken;
  ASSERT_GT(taken, 0);
  walkable_.StartAreaTransition(Enums::AREA_SCHOOL, Enums::AREA_STADIUM, GateIndex("school_to_stadium"));
  EXPECT_NE(dynamic_cast<SimpleMovementAIEntity*>(control->GetAIEntity()), nullptr) << "walking to the target";
  EXPECT_EQ(ai->GetEntityPool().GetUsed(), ai->GetEntityPool().GetCapacity());
}

TEST_F(WorldTest, StorySequencesStartOnlyFromFreeWalkingOutOfConversation) {
  EnterAndWalk();
  walkable_.StartGauntletModeAfterConversation();
  walkable_.StartEndgameNISAfterConversation();

  bugHunt_.StartUp(Kid());
  bugHunt_.mBugsForWin = 1;
  bugHunt_.mTimeRemaining = 60000;
  ASSERT_TRUE(bugHunt_.IsRunning());
  Kid()->mState.SetIsInConversation(true);
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_WALKING) << "in conversation";
  EXPECT_FALSE(bugHunt_.IsRunning()) << "the micro games stop for a conversation";
  Kid()->mState.SetIsInConversation(false);

  walkable_.mWorldState = BriskoWorld::STATE_PLAYER_WALK_IN;
  walkable_.mWorldStateTimer = 0;
  gPlayerAtAreaTarget = false;
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_PLAYER_WALK_IN) << "not free walking";
  EXPECT_TRUE(walkable_.mGauntletPending);
  walkable_.mWorldState = BriskoWorld::STATE_WALKING;

  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_GAUNTLET) << "the gauntlet first";
  EXPECT_FALSE(walkable_.mGauntletPending);
  EXPECT_TRUE(walkable_.mEndgamePending) << "the end game waits";
  EXPECT_EQ(hud_.Recorded().mPressAVisible, 0);
}

// A gate opens when the stickers allow it: the first such gate in table order.
TEST_F(WorldTest, CheckForNewGateUnlocksPicksTheFirstGate) {
  EnterAndWalk();
  const int first = GateIndex("school_to_stadium");
  const int second = GateIndex("second_gate");
  ASSERT_LT(first, second);
  EXPECT_TRUE(walkable_.mGates[first].IsUnlocked()) << "needing no stickers, opened at entry";
  EXPECT_FALSE(walkable_.CheckForNewGateUnlocks()) << "nothing new";
  // As if the stickers had just been won.
  walkable_.mGates[first].LockGate();
  walkable_.mGates[second].LockGate();
  EXPECT_TRUE(walkable_.CheckForNewGateUnlocks());
  EXPECT_EQ(walkable_.mSequenceGate, first);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_GATE_NIS_START);
  EXPECT_FALSE(Kid()->mState.mConversationsAllowed);

  walkable_.mGates[first].UnlockGate();
  EXPECT_TRUE(walkable_.CheckForNewGateUnlocks());
  EXPECT_EQ(walkable_.mSequenceGate, second);
  walkable_.mGates[second].UnlockGate();
  walkable_.mWorldState = BriskoWorld::STATE_WALKING;
  EXPECT_FALSE(walkable_.CheckForNewGateUnlocks()) << "none left";
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_WALKING);
}

// The sticker kid of each area by its database name; none when not spawned.
TEST_F(WorldTest, GetStickerKidByArea) {
  const char* const names[] = {"g_sticker_kid_school",         "g_sticker_kid_stadium",
                               "g_sticker_kid_nature",         "g_sticker_kid_fountain",
                               "g_sticker_kid_school_postapoc", "g_sticker_kid_school_postapoc",
                               "g_sticker_kid_school_postapoc", "g_sticker_kid_school_postapoc",
                               "g_sticker_kid_endgame"};
  for (int a = 0; a <= 8; ++a) {
    SCOPED_TRACE(a);
    walkable_.mCurrentArea = static_cast<Enums::AreaType>(a);
    EXPECT_EQ(walkable_.GetStickerKid(), nullptr) << "not spawned";
    const hmVector3 at(0, 0, 0);
    Character* kid = characters_.SpawnCharacter(Key(names[a]), &at, nullptr, 0, false, -1, -1);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(walkable_.GetStickerKid(), kid);
    characters_.DespawnCharacter(kid, true);
  }
  walkable_.mCurrentArea = static_cast<Enums::AreaType>(9);
  EXPECT_EQ(walkable_.GetStickerKid(), nullptr) << "no sticker kid outside 0 to 8";
}

// The greeting: the sticker kid walks from the gate to the player, talks, walks
// back, and is put back where it stood with its idle brain.
TEST_F(WorldTest, StickerKidGreetingWalksTalksAndGoesBack) {
  EnterAndWalk();
  const hmVector3 home(40, 0, 41);
  Character* sticker = characters_.SpawnCharacter(Key("g_sticker_kid_school"), &home, nullptr, 0, false, -1, -1);
  ASSERT_NE(sticker, nullptr);
  sticker->mState.mPosition = home;
  walkable_.mTransitionGate = GateIndex("school_to_stadium");
  walkable_.mWorldState = BriskoWorld::STATE_AREA_NIS_FADE;
  Frame(16);  // the sequence fade is finished: the greeting starts
  EXPECT_TRUE(Profile()->GetAreaVisited(0));
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_STICKER_KID_WALK_IN);
  EXPECT_EQ(walkable_.mStickerKid, sticker);
  EXPECT_EQ(sticker->mState.mPosition.x, 1.0f) << "at the gate's enter position";
  BriskoWorld::StickerKidStartConversationCallBack(sticker);
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_STICKER_KID_TALK);
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_STICKER_KID_WALK_OUT);
  BriskoWorld::StickerKidFinishedCallBack(sticker);
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_PLAYER_WALK_IN);
  EXPECT_EQ(sticker->mState.mPosition.x, 40.0f) << "back where it stood";
  auto* control = dynamic_cast<AICharacterControl*>(sticker->mAIControl);
  ASSERT_NE(control, nullptr);
  EXPECT_NE(dynamic_cast<MetaWorldStaticAIEntity*>(control->GetAIEntity()), nullptr);
}

TEST_F(WorldTest, NoStickerKidSkipsTheGreeting) {
  EnterAndWalk();
  walkable_.mTransitionGate = GateIndex("school_to_stadium");
  walkable_.mWorldState = BriskoWorld::STATE_AREA_NIS_FADE;
  walkable_.mWorldStateTimer = 99;
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_PLAYER_WALK_IN);
  EXPECT_EQ(walkable_.mWorldStateTimer, 0) << "the walk-in timer starts again";
}

TEST_F(WorldTest, MinigameFadesAndAreaOverrides) {
  EnterAndWalk();
  walkable_.StartMinigameFadeInEffect(-1);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_MINIGAME_FADE);
  EXPECT_EQ(walkable_.GetMinigameFade().mPendingDuration, 700);
  EXPECT_FALSE(Kid()->IsLocalControlActive());
  for (int i = 0; i < 8; ++i) Frame(100);
  EXPECT_TRUE(walkable_.IsMinigameFadeEffectComplete());
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_MINIGAME_FADE) << "nothing happens in state 24";
  walkable_.StartMinigameFadeOutEffect(300);
  EXPECT_EQ(walkable_.GetMinigameFade().mPendingDuration, 300);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_WALKING);
  walkable_.EnableFadeOutEffectRenders(true, false);
  EXPECT_TRUE(walkable_.GetMinigameFade().mbDrawBeforeUI);
  EXPECT_FALSE(walkable_.GetMinigameFade().mbDrawAfterUI);
}

TEST_F(WorldTest, CharacterTearDownLeavesNothingBehind) {
  walkable_.InitializeCharacters();
  ASSERT_NE(Kid(), nullptr);
  walkable_.UnInitializeCharacters();
  EXPECT_EQ(Kid(), nullptr) << "the player's kid despawned at once";
  EXPECT_EQ(characters_.GetNumCharacters(), 0);
  EXPECT_FALSE(spawns_.IsInitialized());
  EXPECT_FALSE(dribbling_.mBallShown);
  EXPECT_FALSE(highFive_.IsRunning());
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), 0);
  for (const BriskoGate& g : walkable_.mGates)
    if (g.IsUnlockable() && g.GetGateKey() != 0) {
      EXPECT_FALSE(g.IsUnlocked());
    }
}

}  // namespace

namespace {

// The area introduction: the title sweeps in on the second update of the
// introduction, with the fade clearing.
TEST_F(WorldTest, AreaIntroductionTitleOnItsSecondUpdate) {
  EnterAndWalk();
  walkable_.mSequenceGate = GateIndex("school_to_stadium");
  walkable_.mWorldState = BriskoWorld::STATE_AREA_NIS_START;
  Frame(16);
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_AREA_NIS);
  EXPECT_EQ(walkable_.mWorldStateTimer, 0);
  Frame(16);
  EXPECT_EQ(hud_.Recorded().mAreaTitleAnimations, 0) << "not on the first update";
  Frame(16);
  EXPECT_EQ(hud_.Recorded().mAreaTitleAnimations, 1);
  EXPECT_EQ(hud_.Recorded().mAreaTitle, Enums::AREA_SCHOOL);
  EXPECT_TRUE(walkable_.GetSequenceFade().mbPendingStart) << "the fade goes back from colour";
}

}  // namespace
