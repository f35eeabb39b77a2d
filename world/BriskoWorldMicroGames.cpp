// The micro games' hooks in the walkable world: where the bug hunt, the free
// throw, dribbling and the high five are offered, the press-A prompt and the
// pop-up that explains each game, and starting the game once it closes.
#include "core/db.h"
#include "core/enums.h"
#include "effects/partfxmanager.h"
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"
#include "world/worldhud.h"

namespace {

// Turns standing near a game's spot into a started game, in stages spread over several updates.
// For the bug hunt, free throw and dribbling, the update tests the player kid's distance and
// raises the press-A prompt; a press opens the explaining pop-up and leaves this world as the
// caller in AccessibilityManager's statics. When the pop-up closes, AccessibilityPopupClosed picks
// the start method by type, and that shuts down the rival games first. The high five has no prompt
// or pop-up here and starts by itself when no other court game is active.
constexpr float kBugHuntReachSq = 1.5f;    // in 3D
// The reaches are squares: 4.0 means 2 units, and 1.5 means about 1.22.
constexpr float kFreeThrowReachSq = 4.0f;  // in x and z
constexpr float kDribblingReachSq = 1.5f;  // in x and z
constexpr int kFreeThrowSeconds = 30;
constexpr float kMarkerRaise = 2.0f;
constexpr int kBugHuntEffectMs = 5000;

// The A button, only while the world's display is there to explain it.
bool PressedA() {
  const Controller* c = Controller::Get(0);
  return WorldHud::Get().IsWorldHudLoaded() && c != nullptr &&
         c->GetEventState(EVENT_CONVERSATION_START).mFired != 0;
}

// The prompt follows the offer, told only on a change.
void ShowPressA(bool& shown, bool offered) {
  // The games share one prompt but each passes its own shown flag. Returning on no change stops a
  // game with nothing to offer from hiding the prompt another game has put up.
  if (shown == offered) return;
  shown = offered;
  WorldHud::Get().PressA_SetVisible(offered ? 1 : 0);
}

// Covers a minigame that is running and one still waiting to start; without a world manager the
// answer is false.
bool MinigameBusy() { return gWorld != nullptr && (gWorld->mMinigameRunning || gWorld->mMinigamePending); }

}  // namespace

void BriskoWorld::Draw(Ren::SceneContext& context) {
  if (mMicroBugHuntManager != nullptr) mMicroBugHuntManager->Draw(context);
  if (mDribblingManager != nullptr) mDribblingManager->Draw(context);
}

// On an early return the game's prompt is already hidden, but the next update that finds the kid
// still in reach raises it again.
void BriskoWorld::OpenMicroGamePopup(Enums::AccessibilityPopupType type, const int* data, int count) {
  AccessibilityManager* popups = AccessibilityManager::mInstance;
  // A pop-up already up keeps its values and its closing call.
  if (popups == nullptr || popups->GetCurrentType() != Enums::ACCESSIBILITY_NONE) return;
  // Callback, caller and values are all in place before ShowPopup, so the closing call finds them
  // however soon it comes.
  AccessibilityManager::mPopupClosedCallback = &BriskoWorld::AccessibilityPopupClosed;
  AccessibilityManager::mPopupClosedCaller = this;
  for (int i = 0; i < count; ++i) popups->SetData(static_cast<unsigned>(i), data[i]);
  popups->ShowPopup(type, 0);
}

bool BriskoWorld::IsBugHuntGameActive() const {
  return mMicroBugHuntManager != nullptr && mMicroBugHuntManager->IsRunning();
}

bool BriskoWorld::IsDribblingGameActive() const { return mDribblingManager != nullptr && mDribblingManager->IsActive(); }

bool BriskoWorld::IsInDribblingGame() const {
  return mDribblingManager != nullptr && mDribblingManager->IsInBeatGame();
}

void BriskoWorld::UpdateMicroGameBugHunt(int ms) {
  if (mMicroBugHuntManager == nullptr) return;
  mMicroBugHuntManager->Update(ms);
  Character* kid = PlayerKid();
  const bool offered = mMicroBugHuntManager->HasGame() && kid != nullptr &&
                       hmDistanceSquared(kid->GetPosition(), mMicroBugHuntManager->mIconPosition) <= kBugHuntReachSq;
  ShowPressA(mBugHuntPressAShown, offered);
  if (!offered || !PressedA()) return;
  ShowPressA(mBugHuntPressAShown, false);
  // The order matters, as values are handed to the pop-up by index: the goal in slot 0, the time
  // limit in slot 1.
  const int data[2] = {mMicroBugHuntManager->mBugsForWin, mMicroBugHuntManager->mTimeLimit};
  OpenMicroGamePopup(Enums::ACCESSIBILITY_BUG_HUNT, data, 2);
}

void BriskoWorld::UpdateMicroGameFreeThrow(int) {
  Character* kid = PlayerKid();
  int spot = -1;
  // Stops at the first spot in reach, so where two overlap the lower index wins. Without a kid the
  // loop doesn't run and spot stays -1, which also takes the prompt down.
  for (int i = 0; kid != nullptr && i < kNumFreeThrowSpots && spot < 0; ++i)
    if (hmDistanceSquaredXZ(kid->GetPosition(), kFreeThrowPosition[i]) <= kFreeThrowReachSq) spot = i;
  ShowPressA(mFreeThrowPressAShown, spot >= 0);
  if (spot < 0 || !PressedA()) return;
  // Kept in a member because the game starts only after the pop-up has closed, when StartFreeThrow
  // reads it.
  mFreeThrowMinigameKey = bkIDatabase::GetKey(kFreeThrowDatabaseNames[spot]);
  // Stays -1 when the record is missing, which the range test below turns away.
  int difficulty = -1;
  if (bkDBCollection* record = bkIDatabase::GetCollection(bkIDatabase::GetKey("minigames"), mFreeThrowMinigameKey)) {
    difficulty = record->GetInt32FromArray("minigame_difficulty", 0);
    bkIDatabase::DestroyCollection(record);
  }
  SetBriskoHudsVisible(false);
  // A court of an unknown difficulty keeps its prompt and explains nothing.
  if (difficulty < 0 || difficulty > 2) return;
  ShowPressA(mFreeThrowPressAShown, false);
  // The difficulty is 0, 1 or 2 by now, so it can index the points table.
  const int data[2] = {kFreeThrowPointsToWin[difficulty], kFreeThrowSeconds};
  // Adding the difficulty relies on the three free-throw types being consecutive, from easy to
  // hard: 0 stays on easy and 2 lands on hard.
  OpenMicroGamePopup(static_cast<Enums::AccessibilityPopupType>(Enums::ACCESSIBILITY_FREE_THROW_EASY + difficulty),
                     data, 2);
}

void BriskoWorld::UpdateMicroGameDribbling(int ms) {
  if (mDribblingManager == nullptr) return;
  // Runs before the offer is worked out, so IsActive() below already reflects this update.
  mDribblingManager->Update(ms);
  Character* kid = PlayerKid();
  const bool offered = kid != nullptr && !IsBugHuntGameActive() && !mDribblingManager->IsActive() &&
                       !MinigameBusy() && !kid->mState.IsInConversation() &&
                       hmDistanceSquaredXZ(kid->GetPosition(), mDribblingManager->mRestPosition) <= kDribblingReachSq;
  ShowPressA(mDribblingPressAShown, offered);
  if (!offered || !PressedA()) return;
  ShowPressA(mDribblingPressAShown, false);
  SetBriskoHudsVisible(false);
  const int data[1] = {mDribblingManager->mDribblesRequired};
  OpenMicroGamePopup(Enums::ACCESSIBILITY_DRIBBLING, data, 1);
}

void BriskoWorld::UpdateMicroGameHighFive(int ms) {
  Character* kid = PlayerKid();
  // Returning here also skips the manager's own Update, so a high five stands still during a
  // conversation or a minigame.
  if (mHighFiveManager == nullptr || kid == nullptr || MinigameBusy() || kid->mState.IsInConversation()) return;
  mHighFiveManager->Update(ms);
  // This also brings the high five back: after a bug hunt or dribbling has shut it down, it starts
  // again once neither is active.
  if (!mHighFiveManager->IsRunning() && !IsBugHuntGameActive() && !IsDribblingGameActive()) mHighFiveManager->StartUp();
}

void BriskoWorld::AccessibilityPopupClosed(Enums::AccessibilityPopupType type, void* caller) {
  if (caller == nullptr) return;
  BriskoWorld* world = static_cast<BriskoWorld*>(caller);
  switch (type) {
    case Enums::ACCESSIBILITY_BUG_HUNT:
      world->StartBugHunt();
      break;
    case Enums::ACCESSIBILITY_FREE_THROW_EASY:
    case Enums::ACCESSIBILITY_FREE_THROW_MEDIUM:
    case Enums::ACCESSIBILITY_FREE_THROW_HARD:
      world->StartFreeThrow();
      break;
    case Enums::ACCESSIBILITY_DRIBBLING:
      world->StartDribbling();
      break;
    case Enums::ACCESSIBILITY_FIRST_MARBLE:
      // The marble was marked as collected when it was touched; only its award was held back until
      // now.
      world->AddMarblesEvent(2, world->mMarbleValue);
      break;
    default:
      break;
  }
  // Cleared whatever the type, so a later pop-up that sets no callback of its own can't start a
  // game through this pair.
  AccessibilityManager::mPopupClosedCallback = nullptr;
  AccessibilityManager::mPopupClosedCaller = nullptr;
}

void BriskoWorld::StartBugHunt() {
  if (mMicroBugHuntManager == nullptr) return;
  if (gPartFxManager != nullptr) {
    const GUID fx = gPartFxManager->CreatePartFx("bk_marbles_aquired", mMicroBugHuntManager->mIconPosition);
    // The destroy is asked for at once with a delay of 5000 ms, so the handle need not be kept.
    gPartFxManager->DestroyPartFx(fx, kBugHuntEffectMs);
  }
  // The rival games stop before the hunt starts, so that two don't compete for the same player.
  if (mHighFiveManager != nullptr) mHighFiveManager->ShutDown();
  if (mDribblingManager != nullptr) mDribblingManager->ShutDown();
  mMicroBugHuntManager->StartUp(PlayerKid());
}

void BriskoWorld::StartFreeThrow() {
  if (mHighFiveManager != nullptr) mHighFiveManager->ShutDown();
  // The bug hunt, high five and dribbling all stop here, because the free throw is run by gWorld
  // and not by one of these managers.
  if (mMicroBugHuntManager != nullptr) mMicroBugHuntManager->ShutDown();
  if (mDribblingManager != nullptr) mDribblingManager->ShutDown();
  if (gWorld != nullptr) gWorld->StartMinigame(mFreeThrowMinigameKey, Enums::DARE_NONE);
}

void BriskoWorld::StartDribbling() {
  if (mHighFiveManager != nullptr) mHighFiveManager->ShutDown();
  if (mMicroBugHuntManager != nullptr) mMicroBugHuntManager->ShutDown();
  if (mDribblingManager != nullptr) mDribblingManager->StartUp();
}

void BriskoWorld::CreateFreeThrowMarkers() {
  // Lets the call be repeated: without it the old handles would be overwritten and their effects
  // could no longer be destroyed.
  DestroyFreeThrowMarkers();
  if (gPartFxManager == nullptr) return;
  for (int i = 0; i < kNumFreeThrowSpots; ++i) {
    const hmVector3& p = kFreeThrowPosition[i];
    mFreeThrowMarkers[i] = gPartFxManager->CreatePartFx("bk_starburst", hmVector3(p.x, p.y + kMarkerRaise, p.z));
  }
}

void BriskoWorld::DestroyFreeThrowMarkers() {
  for (GUID& fx : mFreeThrowMarkers) {
    if (gPartFxManager != nullptr && fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, 0);
    // Written through the reference, so the array itself is reset and a second call finds nothing
    // to destroy.
    fx = GUID_BAD;
  }
}
