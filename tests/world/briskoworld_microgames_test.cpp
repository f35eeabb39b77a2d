// The micro games' offers in the walkable world: the reach of the bug hunt
// (3D) and the free-throw courts (x and z) at exactly their limits, the
// free-throw pop-up by difficulty, dribbling's conditions, the high five's
// restart, and what closing each pop-up starts.
#include "tests/world/briskoworld_micro_fixture.h"
#include "minigames/court/freethrowcourts.h"

namespace microtest {
namespace {

using MicroGames = MicroWorld;

// The reach is tested with squared distances: with the icon at (10, 0, 10), the first row's
// offsets of 1, 0.5 and 0.5 sum to exactly 1.5, so the limit itself counts as in reach. The last
// two rows vary only the height.
TEST_F(MicroGames, TheBugHuntIsOfferedWithinASquaredDistanceOf15) {
  bugHunt_.mHasData = true;  // an area with a hunt
  bugHunt_.mIconPosition = hmVector3(10, 0, 10);
  bugHunt_.mBugsForWin = 6;
  bugHunt_.mTimeLimit = 45;
  const worldtest::RecordingWorldHud::State& hud = hud_.Recorded();
  const struct {
    float x, y, z;
    bool offered;
  } cases[] = {
      {11, 0.5f, 10.5f, true},   // 1 + 0.25 + 0.25: exactly 1.5, height counting
      {11, 0.5f, 10.75f, false},  // 1.5625
      {10, 1.2f, 10, true},      // 1.44
      {10, 1.25f, 10, false},    // 1.5625 straight above
  };
  // Offered and refused rows alternate with no reset between them, so each refusal also proves
  // that the update takes down the prompt the row before put up.
  for (const auto& c : cases) {
    PlaceKid(c.x, c.y, c.z);
    NoPress();
    walkable_.UpdateMicroGameBugHunt(16);
    EXPECT_EQ(walkable_.mBugHuntPressAShown, c.offered) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(hud.mPressAVisible, c.offered ? 1 : 0);
  }
  // A press explains the hunt with the manager's two values.
  PlaceKid(11, 0.5f, 10.5f);
  // The last row left the prompt down, so this single update has to find the kid in reach and act
  // on the press together.
  PressA();
  walkable_.UpdateMicroGameBugHunt(16);
  AccessibilityManager* popups = AccessibilityManager::mInstance;
  EXPECT_EQ(popups->GetCurrentType(), Enums::ACCESSIBILITY_BUG_HUNT);
  EXPECT_EQ(popups->GetData(0), 6);
  EXPECT_EQ(popups->GetData(1), 45);
  EXPECT_EQ(hud.mPressAVisible, 0);
  EXPECT_FALSE(bugHunt_.IsRunning()) << "not before the pop-up closes";
  // Started by hand so that the check after closing has a running high five to see ended by the
  // hunt.
  highFive_.StartUp();
  popups->PopupClosed();
  EXPECT_TRUE(bugHunt_.IsRunning());
  EXPECT_EQ(bugHunt_.mCharacter, kid_);
  EXPECT_FALSE(highFive_.IsRunning());
  // A running hunt is not offered again.
  NoPress();
  // The kid still stands exactly at the limit, so only the running hunt can keep the prompt away.
  walkable_.UpdateMicroGameBugHunt(16);
  EXPECT_FALSE(walkable_.mBugHuntPressAShown);
}

TEST_F(MicroGames, ACourtIsOfferedWithinASquaredDistanceOf4InXAndZ) {
  for (int spot = 0; spot < 3; ++spot) {
    const hmVector3& s = kFreeThrowPosition[spot];
    // An offset of 2 in x gives 4, while the 5 of height would make it 29 if it counted. A court
    // whose x rounds when 2 is added could miss the exact limit.
    PlaceKid(s.x + 2.0f, s.y + 5.0f, s.z);  // exactly 4, the height ignored
    walkable_.UpdateMicroGameFreeThrow(16);
    EXPECT_TRUE(walkable_.mFreeThrowPressAShown) << spot;
    // 2.01 squared is 4.0401, just beyond reach, and the prompt shown a moment ago must go.
    PlaceKid(s.x, s.y, s.z - 2.01f);
    walkable_.UpdateMicroGameFreeThrow(16);
    EXPECT_FALSE(walkable_.mFreeThrowPressAShown) << spot;
  }
}

TEST_F(MicroGames, TheFreeThrowPopupFollowsTheCourtsDifficulty) {
  const struct {
    int difficulty;
    Enums::AccessibilityPopupType popup;
    int points;
  } cases[] = {
      {0, Enums::ACCESSIBILITY_FREE_THROW_EASY, 10},
      {1, Enums::ACCESSIBILITY_FREE_THROW_MEDIUM, 15},
      {2, Enums::ACCESSIBILITY_FREE_THROW_HARD, 20},
      {3, Enums::ACCESSIBILITY_NONE, 0},
      {-1, Enums::ACCESSIBILITY_NONE, 0},
  };
  AccessibilityManager* popups = AccessibilityManager::mInstance;
  const hmVector3& school = kFreeThrowPosition[0];
  for (const auto& c : cases) {
    // The difficulty comes from the database, so each row loads its own. Rows that open a pop-up
    // also close it, so NONE in the last two rows means that nothing opened.
    Reload(Database(c.difficulty));
    // Shown first, so that the press has displays to hide.
    walkable_.SetBriskoHudsVisible(true);
    PlaceKid(school.x, school.y, school.z);
    PressA();
    walkable_.UpdateMicroGameFreeThrow(16);
    // Checked before the rows split: the key is stored even when the difficulty has no pop-up.
    EXPECT_EQ(walkable_.mFreeThrowMinigameKey, bkIDatabase::GetKey("mg_freethrow_school"));
    EXPECT_FALSE(walkable_.mDisplaysVisible) << "a press hides the displays";
    EXPECT_EQ(popups->GetCurrentType(), c.popup) << c.difficulty;
    if (c.popup == Enums::ACCESSIBILITY_NONE) {
      EXPECT_TRUE(walkable_.mFreeThrowPressAShown) << "the prompt stays";
      EXPECT_EQ(AccessibilityManager::mPopupClosedCallback, nullptr);
      continue;
    }
    EXPECT_EQ(popups->GetData(0), c.points);
    EXPECT_EQ(popups->GetData(1), 30) << "seconds";
    EXPECT_FALSE(walkable_.mFreeThrowPressAShown);
    // Closing starts the court's minigame.
    highFive_.StartUp();
    popups->PopupClosed();
    EXPECT_FALSE(highFive_.IsRunning());
    EXPECT_TRUE(world_.mMinigamePending);
    EXPECT_EQ(WorldMan::GetMinigameType(world_.mPendingCode), Enums::MINIGAME_FREETHROW);
    // Cleared by hand, or the next row would find this request still pending and pass without
    // making its own.
    world_.mMinigamePending = false;
  }
}

TEST_F(MicroGames, DribblingIsOfferedOnlyWhenNothingElseIsGoingOn) {
  dribbling_.mRestPosition = hmVector3(-4, 0, 6);
  dribbling_.mDribblesRequired = 3;
  // The squared distance is 0.25 + 0.25 = 0.5; the height of 3 would add 9, so being offered here
  // shows that height is ignored.
  PlaceKid(-4.5f, 3, 6.5f);  // 0.5 in x and z
  const struct {
    const char* what;
    bool hunt, busy, talking;
    int state;
    bool offered;
  } cases[] = {
      {"free", false, false, false, 0, true},
      {"a bug hunt", true, false, false, 0, false},
      {"a minigame pending", false, true, false, 0, false},
      {"talking", false, false, true, 0, false},
      {"dribbling", false, false, false, 1, false},
  };
  // Every row sets all four conditions, so nothing carries over and each refusal has a single
  // cause.
  for (const auto& c : cases) {
    bugHunt_.mRunning = c.hunt;
    world_.mMinigamePending = c.busy;
    kid_->mState.SetIsInConversation(c.talking);
    dribbling_.mState = c.state;
    NoPress();
    walkable_.UpdateMicroGameDribbling(16);
    EXPECT_EQ(walkable_.mDribblingPressAShown, c.offered) << c.what;
  }
  // The last row leaves the dribbling state set. With all four conditions cleared, distance alone
  // decides the next check, and the press after it can be accepted.
  bugHunt_.mRunning = false;
  world_.mMinigamePending = false;
  kid_->mState.SetIsInConversation(false);
  dribbling_.mState = DribblingManager::DRIBBLING_IDLE;
  PlaceKid(-4, 0, 6 + 1.25f);  // 1.5625: beyond reach
  walkable_.UpdateMicroGameDribbling(16);
  EXPECT_FALSE(walkable_.mDribblingPressAShown);
  PlaceKid(-4, 0, 7);
  PressA();
  walkable_.UpdateMicroGameDribbling(16);
  AccessibilityManager* popups = AccessibilityManager::mInstance;
  EXPECT_EQ(popups->GetCurrentType(), Enums::ACCESSIBILITY_DRIBBLING);
  EXPECT_EQ(popups->GetData(0), 3);
  popups->PopupClosed();
  EXPECT_EQ(dribbling_.mState, DribblingManager::DRIBBLING_CAMERA_IN) << "the camera moves in";
  EXPECT_TRUE(walkable_.IsInDribblingGame());
}

TEST_F(MicroGames, TheHighFiveStartsAgainWhenIdleAndFree) {
  walkable_.UpdateMicroGameHighFive(16);
  EXPECT_TRUE(highFive_.IsRunning());
  EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_IDLE);
  // From here each refusal leaves the high five stopped, so the next condition can be tried
  // without another shutdown. Each blocker is cleared before the next is set, so only one acts at
  // a time.
  highFive_.ShutDown();
  world_.mMinigameRunning = true;
  walkable_.UpdateMicroGameHighFive(16);
  EXPECT_FALSE(highFive_.IsRunning()) << "not during a minigame";
  world_.mMinigameRunning = false;
  bugHunt_.mRunning = true;
  walkable_.UpdateMicroGameHighFive(16);
  EXPECT_FALSE(highFive_.IsRunning()) << "not during a hunt";
  bugHunt_.mRunning = false;
  dribbling_.mState = DribblingManager::DRIBBLING_THROWN;
  walkable_.UpdateMicroGameHighFive(16);
  EXPECT_FALSE(highFive_.IsRunning()) << "not while the dribbling game runs";
  dribbling_.mState = DribblingManager::DRIBBLING_IDLE;
}

// Calls the closing handler directly. The second argument is the world to act on: with null, no
// game starts and no marbles are awarded.
TEST_F(MicroGames, ClosingAPopupStartsItsGameOnlyWithACaller) {
  SeenFirstMarble();
  walkable_.mMarbleValue = 5;
  for (int type : {1, 2, 5, 7}) {
    BriskoWorld::AccessibilityPopupClosed(static_cast<Enums::AccessibilityPopupType>(type), nullptr);
  }
  EXPECT_FALSE(bugHunt_.IsRunning());
  EXPECT_FALSE(dribbling_.IsActive());
  EXPECT_FALSE(world_.mMinigamePending);
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), 0);

  // The award is the mMarbleValue set above, taking the total from 0 to 5.
  BriskoWorld::AccessibilityPopupClosed(Enums::ACCESSIBILITY_FIRST_MARBLE, &walkable_);
  EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount(), 5);
  // The hunt started here must still be running when dribbling begins below, since the last check
  // is that dribbling ends it.
  BriskoWorld::AccessibilityPopupClosed(Enums::ACCESSIBILITY_BUG_HUNT, &walkable_);
  EXPECT_EQ(bugHunt_.mCharacter, kid_);
  BriskoWorld::AccessibilityPopupClosed(Enums::ACCESSIBILITY_LOCKED_GATE, &walkable_);  // starts nothing
  EXPECT_FALSE(dribbling_.IsActive());
  BriskoWorld::AccessibilityPopupClosed(Enums::ACCESSIBILITY_DRIBBLING, &walkable_);
  EXPECT_TRUE(dribbling_.IsActive());
  EXPECT_FALSE(bugHunt_.IsRunning()) << "the hunt gives way";
}

}  // namespace
}  // namespace microtest
