// Darts: misses counted once, the contacts with boards, darts, the shield and
// objects, the team's plane, spin, homing, the trail and the full table.
#include <gtest/gtest.h>

#include "dartshootout_fixture.h"

namespace dartstest {
namespace {

// Flies single darts through the dart manager and hands their contacts straight to the collision
// listener, then reads the hits, misses, score and health that the team has gathered. Accepts
// decides whether a dart meets a thing at all, and Process carries out the contact; the tests call
// both by hand because no physics world runs. A tag made of a kind and a pointer tells the
// listener what was met, and a null tag stands for the level. The team is made before the darts
// and faces down -z, so players' darts fly towards -z and enemy darts towards +z.
class DartTest : public DartShootoutTest {
 protected:
  void SetUp() override {
    DartShootoutTest::SetUp();
    Team();
    darts_ = Darts();
  }
  // The dart the manager hands out for these arguments.
  DSDart& Add(int player, const hmVector3& at, const hmVector3& v, DSDartType type = DS_DART_NORMAL,
              bool megashot = false, bool hitsTeam = false) {
    // AddDart only reports success, so the new dart is found by comparing the active flags from
    // before and after. The reference points into the manager's table and stays tied to the slot,
    // not to this one flight.
    bool before[DSDartManager::kMaxDarts];
    for (int i = 0; i < DSDartManager::kMaxDarts; ++i) before[i] = darts_->GetDart(i).mActive;
    // An ASSERT would not compile here, as it returns without a value; the last line therefore
    // gives slot 0 so that a failed add still returns a valid reference.
    EXPECT_TRUE(darts_->AddDart(at, v, player, megashot, type, GUID_BAD, hitsTeam));
    for (int i = 0; i < DSDartManager::kMaxDarts; ++i)
      if (!before[i] && darts_->GetDart(i).mActive) return darts_->GetDart(i);
    return darts_->GetDart(0);
  }
  DSDartManager* darts_ = nullptr;
};

TEST_F(DartTest, APlayersDartCountsExactlyOneMiss) {
  Add(0, hmVector3(0, 1, 0), hmVector3(0, 0, -30));
  // The life is inclusive: at exactly 1500 ms the dart still flies, and one more millisecond ends
  // it and books the miss.
  darts_->Update(1500);
  EXPECT_EQ(darts_->GetActiveCount(), 1);
  darts_->Update(1);
  EXPECT_EQ(darts_->GetActiveCount(), 0);
  EXPECT_EQ(game_->mTeam->GetShotMisses(0), 1) << "flew its 1500 ms touching nothing";

  DSDart& level = Add(1, hmVector3(0, 1, 0), hmVector3(0, 0, -30));
  DSDartCollisionListener::Process(level, nullptr, level.mPos);
  EXPECT_EQ(game_->mTeam->GetShotMisses(1), 1) << "counted at the contact with the level";
  DSDartCollisionListener::Process(level, nullptr, level.mPos);
  // Lets the dart run out as well, which is the third occasion on which a miss could be counted
  // for it.
  darts_->Update(1501);
  EXPECT_EQ(game_->mTeam->GetShotMisses(1), 1) << "a second contact and the end count nothing";
}

TEST_F(DartTest, ABoardHitCountsAHitAndAKnockedDownBoardAMiss) {
  DSTargetManager* targets = Targets();
  // Board gives one point of health by default, so the first dart already knocks this one down.
  targets->AddDef(Board("HOST", Enums::DS_TARGET_HOSTILE_SLIDE));
  const GUID g = targets->AddTarget(MGID("HOST"), hmVector3(0, 1, -5), hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  auto* board = static_cast<DSTargetPinup*>(targets->GetTarget(g));
  board->Update(0);
  const PhysicsUserData tag(kDSTagBoard, board);
  DSDart& first = Add(0, hmVector3(0, 1, 0), hmVector3(0, 0, -30));
  DSDartCollisionListener::Process(first, &tag, board->mPos);
  // Three contacts must leave only two counts: the first dart's hit, nothing for its repeated
  // contact, and a miss for the second dart, which meets a board that is already down.
  DSDartCollisionListener::Process(first, &tag, board->mPos);
  DSDart& second = Add(0, hmVector3(0, 1, 0), hmVector3(0, 0, -30));
  DSDartCollisionListener::Process(second, &tag, board->mPos);
  EXPECT_EQ(game_->mTeam->GetShotHits(0), 1);
  EXPECT_EQ(game_->mTeam->GetShotMisses(0), 1);
}

TEST_F(DartTest, APlayersDartMeetingAnEnemyDartScoresOnceWhicheverListenerRunsFirst) {
  game_->mScoring.mShieldedDartPoints = 5;
  // Each of the two darts has its own listener call, and neither order may be relied on. The
  // points must come once in both, so a change that scores in each call would show 10 here.
  for (bool playerFirst : {true, false}) {
    // Starts the team afresh, or the second round would add its 5 points to those of the first.
    game_->mTeam->Initialize(false, false);
    DSDart& mine = Add(2, hmVector3(0, 1, 0), hmVector3(0, 0, -30));
    DSDart& theirs = Add(kDSEnemyPlayer, hmVector3(0, 1, -5), hmVector3(0, 0, 10));
    const PhysicsUserData mineTag(kDSTagDart, &mine), theirsTag(kDSTagDart, &theirs);
    EXPECT_TRUE(DSDartCollisionListener::Accepts(mine, &theirsTag));
    if (playerFirst) {
      DSDartCollisionListener::Process(mine, &theirsTag, mine.mPos);
      DSDartCollisionListener::Process(theirs, &mineTag, mine.mPos);
    } else {
      DSDartCollisionListener::Process(theirs, &mineTag, mine.mPos);
      DSDartCollisionListener::Process(mine, &theirsTag, mine.mPos);
    }
    EXPECT_EQ(game_->GetScore(2), 5) << (playerFirst ? "player's listener first" : "enemy's first");
    EXPECT_EQ(game_->mTeam->GetShotMisses(2), 0);
  }
  DSDart& a = Add(kDSEnemyPlayer, hmVector3(0, 1, -5), hmVector3(0, 0, 10));
  DSDart& b = Add(kDSEnemyPlayer, hmVector3(0, 1, -5), hmVector3(0, 0, 10));
  const PhysicsUserData bTag(kDSTagDart, &b);
  EXPECT_FALSE(DSDartCollisionListener::Accepts(a, &bTag)) << "enemy darts in flight pass each other";
  // Once both have collided they no longer pass through each other.
  a.mCollided = b.mCollided = true;
  EXPECT_TRUE(DSDartCollisionListener::Accepts(a, &bTag));
}

TEST_F(DartTest, WhatADartPassesThrough) {
  DSTargetPinup innocent, hostile;
  // The model index alone makes a board innocent or hostile here: 0 is innocent, 4 hostile.
  innocent.mModelIndex = 0;
  hostile.mModelIndex = 4;
  const PhysicsUserData innocentTag(kDSTagBoard, &innocent), hostileTag(kDSTagBoard, &hostile);
  // These darts never enter a manager; Accepts needs only their own fields, and a dart left at its
  // defaults is treated as a player's.
  DSDart mega, plain, enemy;
  mega.mMegashot = true;
  enemy.mPlayer = kDSEnemyPlayer;
  EXPECT_FALSE(DSDartCollisionListener::Accepts(mega, &innocentTag)) << "megashot darts pass innocents";
  EXPECT_TRUE(DSDartCollisionListener::Accepts(mega, &hostileTag));
  EXPECT_TRUE(DSDartCollisionListener::Accepts(plain, &innocentTag));
  EXPECT_FALSE(DSDartCollisionListener::Accepts(enemy, &hostileTag)) << "enemy darts pass boards";
  // The level still stops an enemy dart, although boards do not.
  EXPECT_TRUE(DSDartCollisionListener::Accepts(enemy, nullptr));

  DSObject health;
  health.mType = DS_OBJECT_HEALTH;
  const PhysicsUserData healthTag(kDSTagObject, &health);
  EXPECT_TRUE(DSDartCollisionListener::Accepts(plain, &healthTag));
  plain.mCollided = true;
  EXPECT_FALSE(DSDartCollisionListener::Accepts(plain, &healthTag)) << "a bouncing dart gives no health";
}

TEST_F(DartTest, EnemyDartsThroughThePlaneCostTheTeamByType) {
  struct Row {
    DSDartType type;
    int loss;
  } rows[] = {{DS_DART_LARGE, 3}, {DS_DART_HOSTILE, 2}, {DS_DART_NORMAL, 1}};
  for (const Row& r : rows) {
    game_->mTeam->Initialize(false, false);
    // Set again for every row with the plane at z = -0.21, in front of the players who stand at
    // the origin.
    game_->mTeam->SetPlane(hmVector3(0.0f, 1.0f, -0.21f), hmVector3(0.0f, 0.0f, -1.0f));
    DSDart& d = Add(kDSEnemyPlayer, hmVector3(0.0f, 1.0f, -1.0f), hmVector3(0.0f, 0.0f, 10.0f), r.type, false, true);
    // At 10 m/s the dart covers 0.5 m in each step: from -1.0 to -0.5, still in front, and then to
    // 0.0, past the plane. It is put back to -0.21 there, and the loss is taken in that same
    // update.
    darts_->Update(50);
    EXPECT_EQ(game_->GetTeamHealth(), 10) << "still in front";
    darts_->Update(50);
    EXPECT_EQ(game_->GetTeamHealth(), 10 - r.loss) << r.type;
    EXPECT_TRUE(d.mCollided);
    EXPECT_EQ(d.mStickTime, DSDart::kStickMs);
    EXPECT_NEAR(d.mPos.z, -0.21f, 1e-4f) << "stuck in the plane";
    // The stuck dart stays in the table for its stick time, so later updates see it again and must
    // not charge the team twice.
    darts_->Update(50);
    EXPECT_EQ(game_->GetTeamHealth(), 10 - r.loss) << "once";
  }
  // A player's dart behind the plane only counts as collided.
  Add(0, hmVector3(0.0f, 1.0f, 0.0f), hmVector3(0.0f, 0.0f, 10.0f));
  // The plane from the last row still stands at -0.21, so a dart starting at z = 0 is behind it
  // from the first frame.
  darts_->Update(16);
  EXPECT_EQ(game_->mTeam->GetShotMisses(0), 0);
}

TEST_F(DartTest, SpinHomingAndTheTrail) {
  EXPECT_EQ(DSDart::SpinStep(12.0f, 600.0f), 0.0f);
  EXPECT_NEAR(DSDart::SpinStep(12.0f, 500.0f), 6.0f, 1e-5f);

  DSDart& mega = Add(0, hmVector3(0, 1, 0), hmVector3(0, 0, -20), DS_DART_NORMAL, true);
  mega.Update(16);
  // That is 0.15 for each of the 16 ms.
  EXPECT_NEAR(mega.mHomingStrength, 2.4f, 1e-4f);
  // At that rate 41 frames would give 98.4, so the exact 80 shows the upper limit at work.
  for (int i = 0; i < 40; ++i) mega.Update(16);
  EXPECT_EQ(mega.mHomingStrength, 80.0f);

  // Two more pairs than the trail holds: the count stops at ten, and mTrailNewest has to be used
  // to find the latest pair, since it need not be the last in the array.
  for (int i = 0; i < 12; ++i) mega.AddTrailPoints();
  EXPECT_EQ(mega.mTrailCount, 10);
  EXPECT_EQ(DSDart::TrailAlpha(0), 72);
  EXPECT_EQ(DSDart::TrailAlpha(9), 7) << "the oldest of ten pairs";
  EXPECT_NEAR(hmDistance(mega.mTrail[mega.mTrailNewest][0], mega.mTrail[mega.mTrailNewest][1]), 0.02f, 1e-5f);

  EXPECT_EQ(DSDart::TrailColour(0, false).value, VornGL::Colour(0, 0, 0, 255).value);
  EXPECT_EQ(DSDart::TrailColour(4, true).value, VornGL::Colour(0, 136, 68, 136).value);
  DSDart enemy;
  enemy.mPlayer = kDSEnemyPlayer;
  // Indexed by the number of the dart type, so a change in the order of DSDartType needs the same
  // change here.
  const int versions[3] = {4, 1, 0};
  for (int t = 0; t < 3; ++t) {
    enemy.mType = static_cast<DSDartType>(t);
    EXPECT_EQ(enemy.GetModelVersion(), versions[t]);
  }
}

TEST_F(DartTest, EnemyDartsLiveLongerInBulletTimeAndGoBetweenEncounters) {
  DSDart& quick = Add(kDSEnemyPlayer, hmVector3(0, 1, -9), hmVector3(0, 0, 1));
  EXPECT_EQ(quick.mLife, 3000);
  game_->mBulletTime = true;
  // The life is chosen when the dart is added, so bullet time has to be on before this call.
  DSDart& slow = Add(kDSEnemyPlayer, hmVector3(0, 1, -9), hmVector3(0, 0, 1));
  EXPECT_EQ(slow.mLife, 8000);
  Add(0, hmVector3(0, 1, 0), hmVector3(0, 0, -30));
  // Removes both enemy darts, the quick and the slow one; the dart left over is the player's.
  game_->DestroyAiDarts();
  EXPECT_EQ(darts_->GetActiveCount(), 1);
}

TEST_F(DartTest, WithAll256DartsFlyingThereIsNoNewDart) {
  for (int i = 0; i < DSDartManager::kMaxDarts; ++i)
    ASSERT_TRUE(darts_->AddDart(hmVector3(0, 1, -9), hmVector3(0, 0, 1), kDSEnemyPlayer, false, DS_DART_NORMAL,
                                GUID_BAD, false));
  // A full table refuses the dart and prints a message. No flying dart is given up for the new
  // one, so the count stays at 256.
  EXPECT_FALSE(darts_->AddDart(hmVector3(0, 1, -9), hmVector3(0, 0, 1), kDSEnemyPlayer, false, DS_DART_NORMAL,
                               GUID_BAD, false));
  EXPECT_NE(attribtest::Printed().find("all 256 darts fly"), std::string::npos);
  EXPECT_EQ(darts_->GetActiveCount(), 256);
}

}  // namespace
}  // namespace dartstest
