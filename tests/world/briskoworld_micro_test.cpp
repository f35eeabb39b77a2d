// The walkable world's marbles (loading, the 50-record limit, the pick-up
// reach, two pick-ups in one update, the first-marble pop-up, a marble staying
// gone, bobbing), its displays after standing still, the player's movement
// from controller 0 and the marble shadows' matrices.
#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/world/briskoworld_micro_fixture.h"
#include "world/charactermovement.h"
#include "world/localcharactercontrol.h"
#include "world/marbleshadowrenderentity.h"

namespace microtest {
namespace {

using Marbles = MicroWorld;

TEST_F(Marbles, AnAreaLoadsItsMarblesRaisedAndTheProfilesFlags) {
  Saved().mHiddenMarbles[Enums::AREA_SCHOOL][1] = 1;  // taken on an earlier visit
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  ASSERT_EQ(walkable_.mMarbleCount, 3);
  EXPECT_EQ(walkable_.mMarbleValue, 4);
  const float x[3] = {0, 1, 20}, y[3] = {0, 0, 0.7f}, z[3] = {0, 0, -3};
  for (int i = 0; i < 3; ++i) {
    const BriskoWorld::Marble& m = walkable_.mMarbles[i];
    EXPECT_EQ(m.mPosition.x, x[i]);
    EXPECT_NEAR(m.mPosition.y, y[i], 1e-6f) << "0.7 above the database's";
    EXPECT_EQ(m.mPosition.z, z[i]);
    EXPECT_EQ(m.mCollected, i == 1);
    EXPECT_GE(m.mBobPhase.GetValue(), 0.0f);
    EXPECT_LT(m.mBobPhase.GetValue(), 6.28319f);
  }
  // The stadium has no collection: no marbles there. A value outside 0 to 3
  // changes nothing.
  walkable_.SetupMarblesForArea(Enums::AREA_STADIUM);
  EXPECT_EQ(walkable_.mMarbleCount, 0);
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  walkable_.SetupMarblesForArea(static_cast<Enums::AreaType>(5));
  EXPECT_EQ(walkable_.mMarbleCount, 3);
}

TEST_F(Marbles, AnAreaListingMoreThanFiftyKeepsTheFirstFifty) {
  std::ostringstream positions;
  for (int i = 0; i < 51; ++i) positions << " (" << i << " 0 5)";
  Reload(Database() + "collection marbles nature_marbles : base\nhmVector3[] positions =" + positions.str() +
         "\nint32 value = 1\n");
  walkable_.mCurrentArea = Enums::AREA_NATURE;
  walkable_.SetupMarblesForArea(Enums::AREA_NATURE);
  EXPECT_EQ(walkable_.mMarbleCount, 50);
  EXPECT_EQ(walkable_.mMarbles[49].mPosition.x, 49.0f);
  EXPECT_NE(attribtest::Printed().find("nature_marbles lists 51 marbles; the first 50 are kept"), std::string::npos);
}

TEST_F(Marbles, AMarbleIsPickedUpWithinASquaredDistanceOf07) {
  SeenFirstMarble();
  const float reach = std::sqrt(0.7f);
  ASSERT_EQ(reach * reach, 0.7f);
  const struct {
    float x;
    bool taken;
  } cases[] = {{reach, true}, {std::nextafter(reach, 1.0f), false}, {0.5f, true}};
  for (const auto& c : cases) {
    walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
    for (int i = 0; i < ProfileData::kNumHiddenMarbles; ++i) Saved().mHiddenMarbles[0][i] = 0;
    walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
    PlaceKid(-c.x, 0, 0);  // marble 0 lies at the origin, marble 1 beyond reach
    walkable_.UpdateMarbles(16);
    EXPECT_EQ(walkable_.mMarbles[0].mCollected, c.taken) << c.x;
    EXPECT_EQ(Saved().mHiddenMarbles[0][0], c.taken ? 1 : 0) << c.x;
    EXPECT_FALSE(walkable_.mMarbles[1].mCollected);
  }
}

TEST_F(Marbles, AnAreaOutsideTheProfilesFourNeitherReadsNorWritesItsFlags) {
  SeenFirstMarble();
  for (int area = 0; area < Enums::NUM_AREA_TYPES; ++area) Saved().mHiddenMarbles[area][0] = 1;
  walkable_.mCurrentArea = static_cast<Enums::AreaType>(9);  // maps to itself
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  ASSERT_EQ(walkable_.mMarbleCount, 3);
  EXPECT_FALSE(walkable_.mMarbles[0].mCollected) << "no profile flags for area 9";
  const ProfileData before = Saved();
  PlaceKid(0, 0, 0);
  walkable_.UpdateMarbles(16);
  EXPECT_TRUE(walkable_.mMarbles[0].mCollected);
  EXPECT_EQ(std::memcmp(&before.mHiddenMarbles, &Saved().mHiddenMarbles, sizeof before.mHiddenMarbles), 0);
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), 4) << "the award still counts";
}

TEST_F(Marbles, TwoInReachAreBothTakenAndTheDisplayShowsTheLastTotals) {
  SeenFirstMarble();
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  PlaceKid(0.5f, 0, 0);  // 0.25 from each of the first two
  walkable_.UpdateMarbles(16);
  EXPECT_TRUE(walkable_.mMarbles[0].mCollected);
  EXPECT_TRUE(walkable_.mMarbles[1].mCollected);
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), 8) << "4 for each";
  EXPECT_EQ(walkable_.mCounterBeforePickUp, 4);
  EXPECT_EQ(walkable_.mCounterAfterPickUp, 8);
  ASSERT_TRUE(walkable_.mPickUpPending);
  walkable_.ShowPendingMarblePickUp();
  const worldtest::RecordingWorldHud::State& hud = hud_.Recorded();
  EXPECT_FALSE(walkable_.mPickUpPending);
  EXPECT_EQ(hud.mMicroGame, 2);
  EXPECT_EQ(hud.mMarbleCounterVisible, 1);
  EXPECT_EQ(hud.mMarbleCounterFrom, 4);
  EXPECT_EQ(hud.mMarbleCounterTo, 8);
}

TEST_F(Marbles, TheFirstMarblesAwardWaitsForItsPopupAndIsNotLost) {
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  PlaceKid(0.5f, 0, 0);
  walkable_.UpdateMarbles(16);
  AccessibilityManager* popups = AccessibilityManager::mInstance;
  EXPECT_EQ(popups->GetCurrentType(), Enums::ACCESSIBILITY_FIRST_MARBLE);
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), 4) << "the second at once";
  popups->PopupClosed();
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), 8) << "the first once the pop-up closed";
  EXPECT_EQ(AccessibilityManager::mPopupClosedCallback, nullptr);
}

TEST_F(Marbles, AMarbleOnceTakenStaysGoneOnALaterVisit) {
  SeenFirstMarble();
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  PlaceKid(20, 0.7f, -3);
  walkable_.UpdateMarbles(16);
  ASSERT_TRUE(walkable_.mMarbles[2].mCollected);
  walkable_.SetupMarblesForArea(Enums::AREA_STADIUM);
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  EXPECT_TRUE(walkable_.mMarbles[2].mCollected);
  EXPECT_FALSE(walkable_.mMarbles[0].mCollected);
  EXPECT_EQ(Saved().mHiddenMarbles[Enums::AREA_SCHOOL][2], 1);
  // Standing on it again gives nothing more.
  const int total = CharacterProfile::mInstance->GetTotalMarbleCount();
  walkable_.UpdateMarbles(16);
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), total);
}

TEST_F(Marbles, TheShadowsFollowTheIconsAwayAndBack) {
  MarbleShadowRenderEntity shadows(nullptr);
  walkable_.mMarbleShadowRenderEntity = &shadows;
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  EXPECT_EQ(shadows.GetCount(), 3);
  walkable_.UnSpawnMarbleIcons();  // the area cleaned for a minigame
  EXPECT_EQ(shadows.GetCount(), 0);
  EXPECT_EQ(walkable_.mMarbleCount, 3) << "the records stay for the refill";
  walkable_.SpawnMarbleIcons();
  EXPECT_EQ(shadows.GetCount(), 3);
  walkable_.UnLoadAllMarbles();
  EXPECT_EQ(shadows.GetCount(), 0);
  EXPECT_EQ(walkable_.mMarbleCount, 0);
  walkable_.mMarbleShadowRenderEntity = nullptr;
}

TEST_F(Marbles, BobbingRaisesTheIconBySineOfThePhase) {
  walkable_.SetupMarblesForArea(Enums::AREA_SCHOOL);
  PlaceKid(50, 0, 50);
  // 0.2 x 0.5 x (1 + sin): pi/6 gives 0.15; a second adds pi/2 (0.0015708 a
  // ms), to 2.094395 with sin 0.866025: 0.186603. 6.0 wraps past 2 pi to
  // 7.5708 - 6.28319 = 1.28761 (hmAngle's turn).
  EXPECT_NEAR(BriskoWorld::MarbleBobHeight(0.523599f), 0.15f, 1e-6f);
  walkable_.mMarbles[0].mBobPhase = 0.523599f;
  walkable_.mMarbles[1].mBobPhase = 6.0f;
  walkable_.UpdateMarbles(1000);
  EXPECT_NEAR(walkable_.mMarbles[0].mBobPhase.GetValue(), 2.094399f, 1e-5f);
  EXPECT_NEAR(BriskoWorld::MarbleBobHeight(walkable_.mMarbles[0].mBobPhase), 0.186603f, 1e-5f);
  EXPECT_NEAR(walkable_.mMarbles[1].mBobPhase.GetValue(), 1.287615f, 1e-4f);
}

using Displays = MicroWorld;

// What the HUD is told before its movie reports ready is lost, so the
// counters wait for it: still long enough, they come with the ready report.
TEST_F(Displays, WaitForTheHudToBeReady) {
  const worldtest::RecordingWorldHud::State& hud = hud_.Recorded();
  FEManager::GetInstance()->WaitForWorldHud();
  for (int i = 0; i < 30; ++i) walkable_.UpdateWorldHuds(100);
  EXPECT_FALSE(walkable_.mDisplaysVisible);
  EXPECT_EQ(hud.mMarbleCounterCalls, 0);
  FEManager::GetInstance()->SetWorldHudLoaded();
  walkable_.UpdateWorldHuds(100);
  EXPECT_TRUE(walkable_.mDisplaysVisible) << "the still time counted while the HUD loaded";
  EXPECT_EQ(hud.mMarbleCounterVisible, 1);
  EXPECT_EQ(hud.mStickerCounterVisible, 1);
}

TEST_F(Displays, ShowOnlyAfterMoreThan1500MsStillAndNeverWhileMoving) {
  CharacterProfile::mInstance->AddMarbles(7);
  const worldtest::RecordingWorldHud::State& hud = hud_.Recorded();
  ASSERT_NE(kid_->mMovement, nullptr);
  kid_->mMovement->SetMoveSpeed(2.5f);
  for (int t = 0; t < 3000; t += 100) walkable_.UpdateWorldHuds(100);
  EXPECT_FALSE(walkable_.mDisplaysVisible) << "never while moving";
  kid_->mMovement->SetMoveSpeed(0.0f);
  // Updates of 100 ms: the timer reaches 1500 in 15, then 1600 in the 16th;
  // the 17th finds it above 1500 and shows.
  for (int i = 0; i < 16; ++i) {
    walkable_.UpdateWorldHuds(100);
    EXPECT_FALSE(walkable_.mDisplaysVisible) << i;
  }
  walkable_.UpdateWorldHuds(100);
  EXPECT_TRUE(walkable_.mDisplaysVisible);
  EXPECT_EQ(hud.mMarbleCounterVisible, 1);
  EXPECT_EQ(hud.mMarbleCounterFrom, 7);
  EXPECT_EQ(hud.mMarbleCounterTo, 7);
  EXPECT_EQ(hud.mStickerCounterVisible, 1);
  EXPECT_EQ(hud.mStickerCounterMax, 24);
  EXPECT_EQ(hud.mStickerbookHelpVisible, 1);
  EXPECT_EQ(hud.mReportCardHelpVisible, 1);
  const int calls = hud.mMarbleCounterCalls;
  walkable_.UpdateWorldHuds(100);
  EXPECT_EQ(hud.mMarbleCounterCalls, calls) << "told only on a change";
  // A step hides them at once, with zeros, and the wait starts over.
  kid_->mMovement->SetMoveSpeed(1.0f);
  walkable_.UpdateWorldHuds(16);
  EXPECT_FALSE(walkable_.mDisplaysVisible);
  EXPECT_EQ(hud.mMarbleCounterVisible, 0);
  EXPECT_EQ(hud.mMarbleCounterTo, 0);
  EXPECT_EQ(hud.mStickerCounterMax, 0);
  kid_->mMovement->SetMoveSpeed(0.0f);
  walkable_.UpdateWorldHuds(1600);
  EXPECT_FALSE(walkable_.mDisplaysVisible);
  // Talking hides them too; a running bug hunt keeps them away.
  bugHunt_.mRunning = true;
  walkable_.UpdateWorldHuds(16);
  EXPECT_FALSE(walkable_.mDisplaysVisible);
  bugHunt_.mRunning = false;
  walkable_.UpdateWorldHuds(16);
  EXPECT_TRUE(walkable_.mDisplaysVisible);
  kid_->mState.SetIsInConversation(true);
  walkable_.UpdateWorldHuds(16);
  EXPECT_FALSE(walkable_.mDisplaysVisible);
  EXPECT_EQ(walkable_.mHudIdleTimer, 0);
}

using Movement = MicroWorld;

TEST_F(Movement, TheDirectionPadGivesUnitStepsAndTheStickItsOwnValues) {
  LocalCharacterControl* control = kid_->GetLocalControl();
  ASSERT_NE(control, nullptr);
  const struct {
    const char* buttons;
    float x, y;
  } pads[] = {
      {"UP+LEFT", -0.707107f, -0.707107f}, {"DOWN+RIGHT", 0.707107f, 0.707107f},
      {"RIGHT", 1.0f, 0.0f},             {"UP", 0.0f, -1.0f},
      {"UP+DOWN", 0.0f, -1.0f},  // forward wins
  };
  // One frame of the scripted remotes handed to the world, its commands fresh.
  const auto act = [&](const std::string& script) {
    control->ClearHistory();
    input_.Play(script);
    input_.Frame();
    walkable_.HandleActions(16);
  };
  for (const auto& p : pads) {
    act(std::string("0 0 dev=core btn=") + p.buttons + "\n");
    ASSERT_EQ(control->GetQueuedCount(), 1) << p.buttons;
    const LocalCharacterControl::Command& c = control->GetQueued(0);
    EXPECT_EQ(c.mKind, LocalCharacterControl::CMD_DIGITAL_MOVE) << p.buttons;
    EXPECT_EQ(c.mX, p.x) << p.buttons;
    EXPECT_EQ(c.mY, p.y) << p.buttons;
    EXPECT_EQ(c.mValue, 16);
    EXPECT_NEAR(std::hypot(c.mX, c.mY), 1.0f, 1e-6f);
  }
  // Nothing held: a stop.
  act("0 0 dev=core btn=-\n");
  ASSERT_EQ(control->GetQueuedCount(), 1);
  EXPECT_EQ(control->GetQueued(0).mKind, LocalCharacterControl::CMD_STOP);

  // The stick: its analog values as they are, even on a diagonal.
  gEnableNunchuck = true;
  act("0 0 dev=nunchuk stick=70,-90 btn=-\n");
  const Controller* pad = Controller::Get(0);
  ASSERT_EQ(control->GetQueuedCount(), 1);
  const LocalCharacterControl::Command& c = control->GetQueued(0);
  EXPECT_EQ(c.mKind, LocalCharacterControl::CMD_ANALOG_MOVE);
  EXPECT_EQ(c.mX, Controller::GetControllerAnalogScale(pad->mStick[0]));
  EXPECT_EQ(c.mY, Controller::GetControllerAnalogScale(pad->mStick[1]));
  EXPECT_GT(std::hypot(c.mX, c.mY), 0.0f);

  // Z with the stick also faces, by the values without a dead zone; B jumps
  // first.
  act("0 0 dev=nunchuk stick=60,-80 btn=Z+B\n");
  ASSERT_EQ(control->GetQueuedCount(), 3);
  EXPECT_EQ(control->GetQueued(0).mKind, LocalCharacterControl::CMD_JUMP);
  EXPECT_EQ(control->GetQueued(1).mKind, LocalCharacterControl::CMD_ANALOG_MOVE);
  const LocalCharacterControl::Command& face = control->GetQueued(2);
  EXPECT_EQ(face.mKind, LocalCharacterControl::CMD_FACE);
  EXPECT_EQ(face.mX, Controller::GetControllerAnalogScaleNoDeadZone(pad->mStick[0]));
  EXPECT_EQ(face.mY, Controller::GetControllerAnalogScaleNoDeadZone(pad->mStick[1]));
  EXPECT_NE(face.mX, Controller::GetControllerAnalogScale(pad->mStick[0])) << "no dead zone taken off";

  // Nothing while the world is paused.
  control->ClearHistory();
  walkable_.mPaused = true;
  walkable_.HandleActions(16);
  EXPECT_EQ(control->GetQueuedCount(), 0);
}

TEST(MarbleShadows, AreScaledOntoTheWorldAndDrawnOnlyWithACornerInView) {
  // Without a model the box is the point at the origin.
  MarbleShadowRenderEntity flat(nullptr);
  const hmMatrix4 m = flat.ModelMatrix(hmVector3(3, 1, -2));
  EXPECT_EQ(m(0, 0), 1.8f);
  EXPECT_EQ(m(1, 1), 1.8f);
  EXPECT_EQ(m(2, 2), 1.8f);
  EXPECT_EQ(m(0, 1), 0.0f);
  EXPECT_EQ(m(3, 0), 3.0f);
  EXPECT_EQ(m(3, 1), 1.0f);
  EXPECT_EQ(m(3, 2), -2.0f);
  // A view moving the corner to (x, y, z) and a projection giving w = -z:
  // in view when x / 5 and y / 5 lie within [-1, 1] in front of the eye.
  const struct {
    float x, y, z;
    bool seen;
  } cases[] = {
      {5.0f, -5.0f, -5.0f, true}, {0.0f, 0.0f, -5.0f, true},   {5.05f, 0.0f, -5.0f, false},
      {0.0f, -7.5f, -5.0f, false}, {0.0f, 0.0f, 5.0f, false},  // behind the eye
      {1.5f, 0.0f, -5.0f, true},  // 1.5 m aside: seen (a view-space bound of 1 would hide it)
  };
  const hmMatrix4 project(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0);
  for (const auto& c : cases) {
    hmMatrix4 view, toClip;
    hmMatrix4FromTranslation(hmVector3(c.x, c.y, c.z), view);
    hmMult(view, project, toClip);
    EXPECT_EQ(flat.IsInView(toClip), c.seen) << c.x << " " << c.y << " " << c.z;
  }
  BriskoWorld::Marble marbles[2];
  flat.SetMarbles(marbles, 2);
  EXPECT_EQ(flat.GetCount(), 2);
  flat.SetMarbles(marbles, 0);
  EXPECT_EQ(flat.GetCount(), 0);
}

}  // namespace
}  // namespace microtest
