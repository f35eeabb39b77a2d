// The dart gun and the player team: the clip, the reload, full auto, the mega
// meter, the megashot's darts, the shield and the guns' places.
#include <gtest/gtest.h>

#include <cmath>

#include "dartshootout_fixture.h"

namespace dartstest {
namespace {

// Drives the dart gun by hand through shots, reloads, full auto, megashot and shield, and checks
// the team's counters, meter, score and health beside it. A gun acts on calls such as Fire, Reload
// or RaiseShield, but its waiting times pass only in Update, so most tests alternate a call with
// an update of a chosen length. Checks just before and at the end of a time pin its exact value.
// The team keeps what belongs to a player across shots, and the gun reports to it, so tests that
// count shots make a team first.
class DartGunTest : public DartShootoutTest {};

TEST_F(DartGunTest, TenShotsEmptyTheClipAndTheReloadMessageShowsOnceUntilTheReload) {
  Team();
  DSDartGun* gun = Gun(0);
  for (int shot = 0; shot < 10; ++shot) {
    ASSERT_TRUE(gun->CanShoot()) << "shot " << shot;
    gun->Fire();
    // Waits out the time between shots; without it the next CanShoot would still be false and the
    // loop would stop at its assertion.
    gun->Update(DSDartGun::kShotMs);
  }
  EXPECT_EQ(gun->mClip, 0);
  EXPECT_EQ(game_->mTeam->GetShotFired(0), 10);
  EXPECT_FALSE(gun->CanShoot());  // the eleventh press only clicks
  // Firing with an empty clip must leave the number of fired shots alone; it only leads to the
  // reload message.
  gun->Fire();
  EXPECT_EQ(game_->mTeam->GetShotFired(0), 10);
  EXPECT_TRUE(gun->mReloadMsgShown);
  gun->Update(16);
  EXPECT_TRUE(gun->mReloadMsgShown);
  gun->Reload();
  gun->Update(DSDartGun::kReloadMs);
  EXPECT_EQ(gun->mClip, 10);
  EXPECT_FALSE(gun->mReloadMsgShown);
}

TEST_F(DartGunTest, TheShieldsReloadWithThreeDartsLeftTakes300Ms) {
  DSDartGun* gun = Gun(0);
  gun->mClip = 3;
  gun->Reload();  // what holding the shield does first
  gun->RaiseShield();
  // The clip is filled in one go at the end: at 299 ms it still holds the three darts, at 300 ms
  // all ten. Raising the shield does not break off the reload.
  gun->Update(299);
  EXPECT_TRUE(gun->mReloading);
  EXPECT_EQ(gun->mClip, 3);
  gun->Update(1);
  EXPECT_FALSE(gun->mReloading);
  EXPECT_EQ(gun->mClip, 10);
  gun->Reload();  // a full clip does not reload
  EXPECT_FALSE(gun->mReloading);
}

TEST_F(DartGunTest, FullAutoFires150MsApartAndTwoReloadsEndIt) {
  DSDartGun* gun = Gun(0);
  gun->EnableFullAuto();  // the clip is full: no reload is used up
  EXPECT_TRUE(gun->mFullAuto);
  EXPECT_EQ(gun->mFullAutoReloadsLeft, 2);
  gun->Fire();
  gun->Update(149);
  EXPECT_FALSE(gun->CanShoot());
  gun->Update(1);
  EXPECT_TRUE(gun->CanShoot());
  // The shot above left the clip one short, so this reload counts; it is the first of the two, and
  // full auto goes on.
  gun->Reload();
  EXPECT_TRUE(gun->mFullAuto);
  gun->Update(DSDartGun::kReloadMs);
  // One dart has to leave the clip first, because a full clip ignores Reload and the second reload
  // would not be used up. Full auto then ends when that reload begins, not when it is done.
  gun->Fire();
  gun->Reload();
  EXPECT_FALSE(gun->mFullAuto);
  gun->Update(DSDartGun::kReloadMs);
  gun->Fire();
  gun->Update(349);
  EXPECT_FALSE(gun->CanShoot()) << "plain shots are 350 ms apart again";
}

TEST_F(DartGunTest, TheMegaMeterFillsWithFiveHitsAndEmptiesAfterFiveMisses) {
  DSTeam* team = Team(false, true);
  for (int i = 0; i < 5; ++i) team->AddShotHit(0, false);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 5);
  team->AddShotHit(0, false);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 5) << "the meter holds at full";
  // A full meter puts up with four misses and falls from 5 straight to 0 at the fifth, unlike a
  // filling one, which goes down one step per miss.
  for (int i = 0; i < 4; ++i) team->AddShotMiss(0, false);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 5);
  team->AddShotMiss(0, false);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 0);

  for (int i = 0; i < 3; ++i) team->AddShotHit(0, false);
  team->AddShotMiss(0, false);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 2) << "one miss lowers a filling meter by one";
  team->AddShotHit(0, true);
  team->AddShotMiss(0, true);
  team->AddShotMiss(0, true);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 2) << "bullet time leaves the streaks alone";
  // Bullet time still counts in the totals: 5 + 1 + 3 + 1 = 10 hits and 4 + 1 + 1 + 2 = 8 misses.
  EXPECT_EQ(team->GetShotHits(0), 10);
  EXPECT_EQ(team->GetShotMisses(0), 8);

  DSTeam plain;
  plain.Initialize(false, false);
  for (int i = 0; i < 5; ++i) plain.AddShotHit(0, false);
  EXPECT_EQ(plain.GetMegameterHittingStreak(0), 0) << "no meter without the ability";
}

TEST_F(DartGunTest, TheMegashotsFiveDartsGoToTheirSidesAt20MetresASecond70MsApart) {
  const float expected[5] = {0.8f, -0.8f, 1.6f, -1.6f, 2.4f};
  // The scatter goes by the number of darts left, counting down from 5, so the sides alternate and
  // widen: right 0.8, left 0.8, right 1.6 and so on.
  for (int k = 5; k >= 1; --k) EXPECT_NEAR(DSDartGun::MegashotScatter(k).x, expected[5 - k], 1e-6f) << k;

  DSTeam* team = Team(false, true);
  DSDartManager* darts = Darts();
  for (int i = 0; i < 5; ++i) team->AddShotHit(0, false);
  DSDartGun* gun = Gun(0);
  // An update of no length puts the gun and its barrel in place before the aim is used.
  gun->Update(0);
  gun->mAimTarget = hmVector3(0.0f, 0.0f, -7.0f);
  gun->ArmMegashot();
  EXPECT_TRUE(gun->mMegashotFiring);
  EXPECT_EQ(gun->mClip, 10) << "an armed megashot takes no dart of the clip";
  for (int k = 5; k >= 1; --k) {
    // The first dart leaves at once, the others one interval apart. The dart table starts empty,
    // so the darts land in slots 0 to 4 in firing order.
    gun->Update(k == 5 ? 0 : DSDartGun::kMegashotShotMs);
    const DSDart& d = darts->GetDart(5 - k);
    ASSERT_TRUE(d.mActive) << k;
    EXPECT_TRUE(d.mMegashot);
    EXPECT_NEAR(hmMagnitude(d.mVelocity), 20.0f, 1e-4f);
    // The aim is shifted by the scatter, and the direction is taken from the barrel and brought to
    // a length of 20. The dart manager is not updated in this test, so homing has not yet bent the
    // velocity.
    hmVector3 dir = gun->mAimTarget + DSDartGun::MegashotScatter(k) - gun->mBarrelPos;
    const float m = hmMagnitude(dir);
    EXPECT_TRUE(Near(d.mVelocity, dir * (20.0f / m))) << k;
  }
  EXPECT_EQ(darts->GetActiveCount(), 5);
  // After the fifth dart it takes one more interval to disarm the gun and empty the meter.
  gun->Update(DSDartGun::kMegashotShotMs);
  EXPECT_FALSE(gun->mMegashotArmed);
  EXPECT_EQ(team->GetMegameterHittingStreak(0), 0) << "the meter empties after the megashot";
  EXPECT_EQ(team->GetSuccessfulMegaHits(0), 1);
}

TEST_F(DartGunTest, ADartIsBlockedOnlyWhileTheShieldIsFullyUp) {
  DSDartGun* gun = Gun(0);
  DSDart enemy;
  enemy.mPlayer = kDSEnemyPlayer;
  const PhysicsUserData shield(kDSTagShield, gun);
  EXPECT_FALSE(DSDartCollisionListener::Accepts(enemy, &shield));
  gun->RaiseShield();
  gun->Update(100);
  EXPECT_FALSE(DSDartCollisionListener::Accepts(enemy, &shield)) << "still raising";
  // Brings the raising to 150 ms in all, the point from which the shield stops darts.
  gun->Update(50);
  EXPECT_TRUE(gun->IsShieldUp());
  EXPECT_TRUE(DSDartCollisionListener::Accepts(enemy, &shield));
  gun->Lower();  // between encounters the shield goes down with the gun
  gun->Update(1);
  EXPECT_FALSE(DSDartCollisionListener::Accepts(enemy, &shield));
}

TEST_F(DartGunTest, GunsSitInFrontOfTheCameraByThePlayerCount) {
  game_->mCameraPos = hmVector3(1.0f, 2.0f, 3.0f);
  DSDartGun* one = Gun(0);
  one->Update(0);
  EXPECT_TRUE(Near(one->mGunPos, hmVector3(1.09f, 1.75f, 2.73f)));
  // Frees the first gun before Gun(0) stores a new pointer over it; the pointer named one must not
  // be used after this.
  game_->DestroyParts();

  game_->mPlayerCount = 4;
  // Four guns share the width in front of the camera, two on each side, and sit 0.09 below and
  // 0.22 ahead of it, where a single gun sits 0.09 aside, 0.25 below and 0.27 ahead.
  const float side[4] = {-0.10f, -0.05f, 0.05f, 0.10f};
  for (int p = 0; p < 4; ++p) {
    DSDartGun* gun = Gun(p);
    gun->Update(0);
    EXPECT_TRUE(Near(gun->mGunPos, hmVector3(1.0f + side[p], 1.91f, 2.78f))) << p;
    EXPECT_TRUE(Near(gun->mBarrelPos, gun->mGunPos)) << "several players fire from the gun itself";
  }
  DSDartGun* lowered = game_->mGuns[0];
  lowered->Lower();
  lowered->Update(DSDartGun::kRaiseMs);
  EXPECT_NEAR(lowered->mGunPos.y, 1.91f - 0.5f, 1e-4f) << "a lowered gun sits half a metre down";
}

TEST_F(DartGunTest, ScoresStayAtZeroOrAboveAndHealthWithinItsRange) {
  struct Row {
    bool upgrade;
    int set, health;
  } rows[] = {{false, -3, 0}, {false, 4, 4}, {false, 12, 10}, {true, 12, 12}, {true, 99, 15}};
  for (const Row& r : rows) {
    DSTeam team;
    team.Initialize(r.upgrade, false);
    team.SetHealth(r.set);
    EXPECT_EQ(team.GetHealth(), r.health) << r.set;
  }
  DSTeam* team = Team();
  team->AddScore(0, 10);
  // 10 - 25 would be -15, but the score stops at 0 and no debt is kept, so the next 7 points count
  // in full.
  team->AddScore(0, -25);
  EXPECT_EQ(team->GetScore(0), 0);
  team->AddScore(0, 7);
  EXPECT_EQ(team->GetScore(0), 7);
}

TEST_F(DartGunTest, AQuarterOfTheHealthComesBackAsWholePoints) {
  Team(false);
  game_->SetTeamHealth(5);
  // The share is taken of the full health and its fraction dropped: a quarter of 10 is 2.5, so 5
  // becomes 7. With the upgrade a quarter of 15 is 3.75, which gives 8 and not 9.
  game_->ReplenishTeamHealth(0.25f);
  EXPECT_EQ(game_->GetTeamHealth(), 7);
  game_->DestroyParts();
  Team(true);
  game_->SetTeamHealth(5);
  game_->ReplenishTeamHealth(0.25f);
  EXPECT_EQ(game_->GetTeamHealth(), 8);
}

}  // namespace
}  // namespace dartstest
