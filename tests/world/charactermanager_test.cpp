// The character manager's 29 slots, identifiers, deferred despawn, update
// order and player bindings; head tracking, the indicator bubble, character
// effects and the render entities' fades.
#include <gtest/gtest.h>

#include <cmath>

#include "core/GameState.h"
#include "core/profile.h"
#include "engine/animstate/animationstate.h"
#include "tests/core/attrib_fixture.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactereffects.h"
#include "world/characterheadtracking.h"
#include "world/charactermanager.h"
#include "world/characterrenderentity.h"
#include "world/localcharactercontrol.h"
#include "world/npcindicator.h"

namespace {

using attribtest::AttribTest;

// kid_a and kid_b name the same asset and kid_c another, so the tests can tell a bundle counted by
// asset from one counted by database key.
constexpr const char* kDatabase = R"(
class bestiary
collection bestiary kid_a
string asset_name = "kid"
collection bestiary kid_b
string asset_name = "kid"
collection bestiary kid_c
string asset_name = "other"
)";

class CharacterManagerTest : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(kDatabase)));
    // The manager starts only after the pools and the database are up, and TearDown releases it
    // before the base fixture takes those down.
    manager_.InitializeBE();
  }
  void TearDown() override {
    manager_.UnInitialize();
    AttribTest::TearDown();
  }
  // A plain call spawns a kid that is no player's, at the origin. Tests that depend on distance
  // move the kid afterwards.
  Character* Spawn(const char* name, bool player = false, int index = -1) {
    const hmVector3 at(0, 0, 0);
    return manager_.SpawnCharacter(bkIDatabase::GetKey(name), &at, nullptr, 0, player, index, -1);
  }
  CharacterManager manager_;
};

TEST_F(CharacterManagerTest, TwentyNineSlotsAndIdentifiersThatGoStale) {
  Character* kids[CharacterManager::kMaxCharacters];
  for (int i = 0; i < CharacterManager::kMaxCharacters; ++i) {
    kids[i] = Spawn("kid_a");
    ASSERT_NE(kids[i], nullptr) << i;
    // An empty manager hands out slots from 0 upwards, which later lines rely on when they look up
    // slot 3 or slot 1 directly.
    EXPECT_EQ(kids[i]->GetID().GetSlot(), i);
  }
  EXPECT_EQ(Spawn("kid_a"), nullptr) << "the 30th spawn";
  EXPECT_EQ(manager_.GetNumCharacters(), 29);
  // Copied by value, because the despawn below frees the kid that holds the original.
  const GUID old = kids[3]->GetID();
  manager_.DespawnCharacter(old, true);
  EXPECT_EQ(manager_.GetCharacter(3), nullptr);
  Character* again = Spawn("kid_b");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetID().GetSlot(), 3) << "the freed slot is reused";
  // Slot 3 is the same for both kids, so the serial alone tells the old identifier from the new
  // one.
  EXPECT_NE(again->GetID().GetSerial(), old.GetSerial());
  EXPECT_EQ(manager_.GetCharacterByID(old), nullptr) << "a stale identifier finds nothing";
  EXPECT_EQ(manager_.GetCharacterByID(again->GetID()), again);
  // The slot number in the old identifier now belongs to another kid. Going by the slot alone
  // would remove that one.
  manager_.DespawnCharacter(old, true);
  EXPECT_EQ(manager_.GetCharacter(3), again) << "despawning a stale identifier does nothing";
  EXPECT_EQ(manager_.GetCharacterByDatabaseKey(bkIDatabase::GetKey("kid_b")), again);
  // 28 kid_a and one kid_b make 29 references to the one "kid" bundle.
  EXPECT_EQ(manager_.GetBundleRefCount("kid"), 29) << "one bundle slot shared by the type";
  EXPECT_EQ(manager_.GetBundlesInUse(), 1);
}

TEST_F(CharacterManagerTest, DeferredDespawnLeavesTheSceneThenIsFreedTwoUpdatesLater) {
  Character* a = Spawn("kid_a");
  Character* c = Spawn("kid_c");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(manager_.GetBundlesInUse(), 2);
  manager_.DespawnCharacter(c, false);
  // The count falls at the request, although the slot keeps its pointer until the third update. A
  // count of live kids is therefore not a count of occupied slots.
  EXPECT_EQ(manager_.GetNumCharacters(), 1);
  manager_.Update(16);
  // c may be read after the first and second updates because it is still allocated. After the
  // third it dangles, so only the slot is checked then.
  ASSERT_EQ(manager_.GetCharacter(1), c);
  EXPECT_TRUE(c->mState.mRemoveFromScene) << "update 1: out of the scene";
  manager_.Update(16);
  ASSERT_EQ(manager_.GetCharacter(1), c) << "update 2: still allocated";
  EXPECT_EQ(c->mState.mDespawnCounter, 1);
  manager_.Update(16);
  EXPECT_EQ(manager_.GetCharacter(1), nullptr) << "update 3: freed";
  EXPECT_EQ(manager_.GetBundlesInUse(), 1) << "the last of its type unloads the bundle";
  // The kid that stays was updated in each of the three frames, undisturbed by its neighbour's
  // removal.
  EXPECT_EQ(a->mUpdates, 3);
}

TEST_F(CharacterManagerTest, UpdatesRunInSlotOrder) {
  // A braced list is evaluated from left to right, so the kids take slots 0, 1 and 2 in that
  // order.
  Character* kids[3] = {Spawn("kid_a"), Spawn("kid_b"), Spawn("kid_c")};
  for (Character* k : kids) ASSERT_NE(k, nullptr);
  // Each kid's update sees the counts of those before it already raised.
  manager_.Update(16);
  for (Character* k : kids) EXPECT_EQ(k->mUpdates, 1);
  manager_.DespawnCharacter(kids[0], true);
  manager_.Update(16);
  EXPECT_EQ(kids[1]->mUpdates, 2);
  // Two kids are left, in slots 1 and 2. A loop bounded by the live count of 2 would miss slot 2,
  // so the mark has to stay at 3.
  EXPECT_EQ(manager_.GetHighWater(), 3) << "the high-water mark does not fall";
}

TEST_F(CharacterManagerTest, PlayerBindingsMoveTheLocalControl) {
  Character* p = Spawn("kid_a", true, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(manager_.GetPlayerCharacter(1), p);
  EXPECT_EQ(p->GetPlayerIndex(), 1);
  EXPECT_TRUE(p->IsLocalControlActive());
  EXPECT_EQ(manager_.GetLocalControl(1)->GetRefCount(), 1);
  // Moving to another player must release the old control as well as take the new one: the
  // reference counts go from 1 on control 1 to 1 on control 0.
  manager_.SetPlayerCharacter(p, 0);
  EXPECT_EQ(manager_.GetPlayerCharacter(1), nullptr) << "binding to player 0 removes the player-1 binding";
  EXPECT_EQ(manager_.GetPlayerCharacter(0), p);
  EXPECT_EQ(p->GetPlayerIndex(), 0);
  EXPECT_EQ(manager_.GetLocalControl(1)->GetRefCount(), 0);
  EXPECT_EQ(manager_.GetLocalControl(0)->GetRefCount(), 1);
  // A deferred despawn drops the player binding and the local control at once but leaves p
  // allocated, which is why p can still be read below.
  manager_.DespawnCharacter(p, false);
  EXPECT_EQ(manager_.GetPlayerCharacter(0), nullptr);
  EXPECT_FALSE(p->IsLocalControlActive());
  EXPECT_EQ(manager_.GetControlsInUse(), 5) << "the four local controls and the kid's AI control";
}

TEST_F(CharacterManagerTest, PromptShowsWithinFiveSquaredMetresInFront) {
  struct Case {
    float dz;
    bool shown;
  } cases[] = {{2.4289f, true}, {2.4495f, false}};  // 5.9 and 6.0 squared
  WorldMan world;
  BriskoWorld walkable;
  // Links the world manager through mCurrentWorld to the fixture's own manager, so a lookup along
  // that path finds the kids spawned here.
  walkable.mCharacterManager = &manager_;
  world.mCurrentWorld = &walkable;
  for (const Case& c : cases) {
    Character* npc = Spawn("kid_a");
    ASSERT_NE(npc, nullptr);
    npc->mState.mConversationPool = "kid_a_conv";  // it can be talked to
    Character* player = Spawn("kid_b", true, 0);
    ASSERT_NE(player, nullptr);
    player->mState.SetPosition(hmVector3(0, 0, c.dz));
    manager_.Update(16);
    EXPECT_FALSE(npc->mPromptShown) << "without the world manager nothing happens";
    gWorld = &world;
    manager_.Update(16);
    EXPECT_EQ(npc->mPromptShown, c.shown) << c.dz;
    // Mirrored through the kid, the player is just as far away as before. In the first case the
    // prompt goes from shown to hidden by direction alone.
    player->mState.SetPosition(hmVector3(0, 0, -c.dz));
    manager_.Update(16);
    EXPECT_FALSE(npc->mPromptShown) << "behind the kid";
    // Cleared in each round, so the next one again begins without a world manager, and the pointer
    // never outlives the local world.
    gWorld = nullptr;
    // Both go at once rather than deferred, so the next round starts with no kid left in range and
    // player 0 unbound.
    manager_.DespawnCharacter(npc, true);
    manager_.DespawnCharacter(player, true);
  }
}

TEST(HeadTracking, TurnsWithinItsLimitsAndFades) {
  Character kid(GUID(0, 0));
  CharacterHeadTracking h(&kid);
  // A false result means the target was refused, here because tracking is off and below because of
  // the direction. A refused target leaves the target yaw at 0.
  EXPECT_FALSE(h.SetTargetPos(hmVector3(0, 0.8f, 2))) << "disabled";
  h.SetEnabled(true);
  EXPECT_FALSE(h.SetTargetPos(hmVector3(0.1f, 0.8f, -2))) << "straight behind";
  EXPECT_EQ(h.mTargetYaw, 0.0f);
  ASSERT_TRUE(h.SetTargetPos(hmVector3(2, 0.8f, 0.5f)));  // yaw atan2(2, 0.5) = 1.33
  EXPECT_FLOAT_EQ(h.mTargetYaw, 1.2f) << "clamped";
  EXPECT_NEAR(h.mTargetPitch, 0.0f, 1e-6f);
  EXPECT_EQ(h.mPhase, CharacterHeadTracking::PHASE_FADING_IN);
  // 32 rad/s^2 from rest: after 100 ms, v = 3.2 and x = 0.16 (v dt + a dt^2 / 2).
  h.Update(100);
  // The speed is raised first and the new speed then moves the head for the whole step: 3.2 * 0.1
  // = 0.32, plus 32 * 0.1 * 0.1 / 2 = 0.16, gives 0.48.
  EXPECT_NEAR(h.mYaw, 0.32f + 0.16f, 1e-4f);
  // 1600 ms is ample both to reach the clamped yaw and to finish fading in, so speed, phase and
  // weight are checked at rest.
  for (int i = 0; i < 100; ++i) h.Update(16);
  EXPECT_FLOAT_EQ(h.mYaw, 1.2f);
  EXPECT_EQ(h.mYawSpeed, 0.0f);
  EXPECT_EQ(h.mPhase, CharacterHeadTracking::PHASE_TRACKING);
  EXPECT_EQ(h.Weight(), 1.0f);
  h.SetEnabled(false);
  float fastest = 0.0f;
  int frames = 0;
  // The fade out begins only once the head is back at yaw 0. The limit of 200 frames keeps a head
  // that never returns from hanging the test.
  while (h.mPhase != CharacterHeadTracking::PHASE_FADING_OUT && frames++ < 200) {
    h.Update(16);
    // The head turns back from +1.2 to 0, so its speed is negative and the absolute value is
    // taken.
    fastest = std::max(fastest, std::fabs(h.mYawSpeed));
  }
  EXPECT_LE(fastest, CharacterHeadTracking::kReturnSpeed + 1e-5f) << "returns at up to 3.3 rad/s";
  EXPECT_EQ(h.mYaw, 0.0f);
  h.Update(50);
  // 50 ms of a 150 ms fade are gone: 1 - 50 / 150 = 2/3.
  EXPECT_NEAR(h.Weight(), 2.0f / 3.0f, 1e-6f);
  h.SetEnabled(true);
  ASSERT_TRUE(h.SetTargetPos(hmVector3(0, 0.8f, 2)));
  EXPECT_EQ(h.mPhase, CharacterHeadTracking::PHASE_FADING_IN);
  // The timer is set to match the weight already reached, 2/3 of 150 ms = 100, so the weight goes
  // on without a jump.
  EXPECT_EQ(h.mPhaseTimer, 100) << "fades in again from weight 2/3";
}

TEST(NpcIndicator, StatesImagesBounceAndPulse) {
  // States 2 to 5 are progress out of 4 and states 6 to 8 progress out of 3. The end values 0 and
  // 15 have no image.
  const struct {
    int state;
    const char* image;
    bool bounces;
  } cases[] = {{0, nullptr, false},
               {1, "bubble_locked", false},
               {2, "bubble_unlocked_0_progress_4", true},
               {5, "bubble_unlocked_3_progress_4", true},
               {6, "bubble_unlocked_0_progress_3", true},
               {8, "bubble_unlocked_2_progress_3", true},
               {9, "bubble_completed", false},
               {10, "bubble_king", true},
               {11, "bubble_p1", false},
               {14, "bubble_p4", false},
               {15, nullptr, false}};
  for (const auto& c : cases) {
    if (c.image == nullptr)
      EXPECT_EQ(NpcIndicator::ImageName(c.state), nullptr) << c.state;
    else
      EXPECT_STREQ(NpcIndicator::ImageName(c.state), c.image) << c.state;
    EXPECT_EQ(NpcIndicator::IsBounceState(c.state), c.bounces) << c.state;
  }
  NpcIndicator n;
  n.SetState(3);
  // 160 ms lift the bubble off the ground first, since a kept bounce could not be told from a
  // reset one at height 0.
  for (int i = 0; i < 10; ++i) n.Update(16);
  const float height = n.mBounceHeight, speed = n.mBounceSpeed;
  EXPECT_GT(height, 0.0f);
  n.SetState(4);
  EXPECT_EQ(n.mBounceHeight, height) << "progress to progress keeps the bounce";
  EXPECT_EQ(n.mBounceSpeed, speed);
  n.SetState(NpcIndicator::STATE_COMPLETED);
  EXPECT_EQ(n.mBounceHeight, 0.0f) << "to completed resets it";
  // Starting from 0 makes the angle after one second equal to the rate, 130 degrees a second.
  n.mPulseAngle = 0.0f;
  n.Update(1000);
  EXPECT_FLOAT_EQ(n.mPulseAngle, 130.0f);
  float w, h;
  n.GetHalfSize(&w, &h);
  // The angle is kept in degrees and converted for the sine: 0.3 + 0.06 * 0.766 gives a half width
  // of about 0.346.
  EXPECT_NEAR(w, 0.3f + 0.06f * std::sin(130.0f * 3.14159265f / 180.0f), 1e-6f);
  n.SetState(2);
  // The height is set by hand to fix the squash: half of 0.07 is 0.035, which the width gains and
  // the height loses, giving 0.335 by 0.265.
  n.mBounceHeight = 0.07f;
  n.GetHalfSize(&w, &h);
  EXPECT_NEAR(w, 0.3f + 0.035f, 1e-6f) << "squashed half-way down to the ground";
  EXPECT_NEAR(h, 0.3f - 0.035f, 1e-6f);
}

// Adds nothing to the fixture; it only gives the profile test a suite name of its own.
class IndicatorStateTest : public CharacterManagerTest {};

TEST_F(IndicatorStateTest, ChosenFromTheProfile) {
  ASSERT_TRUE(CharacterProfile::Create());
  GameState::InstallHooks();
  ProfileData* profile = CharacterProfile::mInstance->GetProfile();
  const unsigned long long key = bkIDatabase::GetKey("kid_a");
  // The profile record carries the same key the kid is spawned from, which ties the results set
  // below to this kid.
  profile->mNPCs[0].mKey = key;
  Character* kid = Spawn("kid_a");
  ASSERT_NE(kid, nullptr);
  NpcIndicator bubble;
  // The bubble is a local that the kid only borrows. The kid lives until TearDown, so the pointer
  // is taken back before the test ends.
  kid->mIndicator = &bubble;
  // The id is also the index into mUnlockLevel set in the loop, so both must stay 2.
  kid->mState.mMinigameId = 2;
  struct Case {
    int difficulty, unlock, dares, won, daresDone, state;
  } cases[] = {
      {4, 3, 3, 0, 0, NpcIndicator::STATE_PROGRESS4_0},  // difficulty 4 opens at level 3
      {4, 2, 3, 0, 0, NpcIndicator::STATE_LOCKED},
      {1, 1, 3, 1, 2, 5},                               // beaten, 2 of 3 dares: 3 steps of 4
      {1, 1, 3, 1, 3, NpcIndicator::STATE_COMPLETED},
      {1, 1, 2, 1, 1, 8},                               // 2 steps of 3
  };
  // The win counts as one step and each dare as another, out of dares + 1. One win and 2 of 3
  // dares are 3 steps, so 2 + 3 = 5; one win and 1 of 2 dares are 2 steps, so 6 + 2 = 8.
  for (const Case& c : cases) {
    kid->mState.mMinigameDifficulty = c.difficulty;
    kid->mState.mDareCount = c.dares;
    profile->mUnlockLevel[2] = c.unlock;
    profile->mNPCs[0].mWon = static_cast<uint8_t>(c.won);
    profile->mNPCs[0].mDaresDone = c.daresDone;
    kid->UpdateNpcIndicatorState();
    EXPECT_EQ(bubble.GetState(), c.state) << c.difficulty << " " << c.unlock << " " << c.daresDone;
  }
  // The last case left the bubble at 8, so this shows that the sticker kid flag overrides
  // progress.
  kid->mState.mStickerKid = true;
  kid->UpdateNpcIndicatorState();
  EXPECT_EQ(bubble.GetState(), NpcIndicator::STATE_KING);
  kid->mIndicator = nullptr;
  GameState::UninstallHooks();
  CharacterProfile::Destroy();
}

TEST(CharacterEffects, OneEffectPerMarkerAndBoundedQueues) {
  CharacterEffects fx;
  fx.Initialize();
  CharacterEffects::Markers markers;
  // Type 7 appears twice, so a single request for it has two markers to start on.
  markers.mCount = 3;
  markers.mIds[0] = 7, markers.mIds[1] = 2, markers.mIds[2] = 7;
  fx.TriggerEffect("sparkle", 7, 100, 0);
  fx.TriggerEffect("NONE", 2, 100, 0);
  fx.Update(16, markers);
  EXPECT_EQ(fx.CountInUse(), 2) << "one on each marker of type 7, none for NONE";
  EXPECT_EQ(fx.GetLiveCount(), 2);
  EXPECT_FALSE(fx.IsAlive(0)) << "no effect object without an effects manager";
  fx.Update(50, markers);
  EXPECT_EQ(fx.CountInUse(), 2) << "a record without an object is kept until its time runs out";
  // The two 50 ms updates together use up the 100 ms lifetime, so the records go here and not one
  // update earlier.
  fx.Update(50, markers);
  EXPECT_EQ(fx.CountInUse(), 0);
  // More requests than the queue holds: the surplus is dropped without harm to those queued. One
  // update then starts no more than kMaxLive of them, though all ask for the same single marker.
  for (int i = 0; i < 130; ++i) fx.TriggerEffect("sparkle", 2, 100, 0);
  EXPECT_EQ(fx.GetRequestCount(), CharacterEffects::kMaxRequests);
  fx.Update(16, markers);
  EXPECT_EQ(fx.CountInUse(), CharacterEffects::kMaxLive) << "at most 32 live";
}

TEST(CharacterRenderEntity, AlphaFadesAndNearPlaneFade) {
  NPCRenderEntity e(nullptr, nullptr, 8, 0);
  e.SetAlphaFade(0.0f, 200);
  e.Update(50);
  // The fade is linear from full alpha: 1 - 50 / 200 = 0.75.
  EXPECT_FLOAT_EQ(e.GetAlpha(), 0.75f);
  e.Update(150);
  EXPECT_FLOAT_EQ(e.GetAlpha(), 0.0f);
  // A duration of 0 sets the alpha in the call itself, with no update needed.
  e.SetAlphaFade(1.0f, 0);
  EXPECT_FLOAT_EQ(e.GetAlpha(), 1.0f) << "at once";

  // Into the near plane: 100 ms to invisible; leaving half-way comes back
  // from the alpha it had.
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(true), 1.0f);
  e.Update(40);
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(true), 0.6f);
  e.Update(10);
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(false), 0.5f) << "reversed at timer 50";
  e.Update(20);
  // Coming back runs at the same rate from where it turned: 0.5 + 20 / 100 = 0.7. The next 100 ms
  // would overshoot, so the alpha stops at 1.
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(false), 0.7f);
  e.Update(100);
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(false), 1.0f);
  EXPECT_EQ(e.mNearPhase, NPCRenderEntity::NEAR_OPAQUE);
  // Called only to start the fade again from opaque, so its result is not needed.
  e.StepNearPlaneFade(true);
  e.Update(100);
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(true), 0.0f);
  EXPECT_EQ(e.mNearPhase, NPCRenderEntity::NEAR_HIDDEN);
  // Switched off while hidden, the fade gives full alpha at once, even with the near plane still
  // reported as reached.
  e.SetNearPlaneFadeEnabled(false);
  EXPECT_FLOAT_EQ(e.StepNearPlaneFade(true), 1.0f);
}

}  // namespace
