// The wallball court's questions, the camera's sideways slide and the
// power-ups: when they appear, how long they stay, what a hit does, where
// they stand and how the warp ball gives the ball back.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/court/wallballcamera.h"
#include "minigames/court/wallballcourt.h"
#include "minigames/court/wallballpowerups.h"
#include "tests/minigames/court/wallball_fixture.h"

namespace {

using wallballtest::WallballTest;
using PU = WallballPowerupManager;

// Checks the court's answers, the camera's sideways slide and the life of a power-up against
// numbers worked out by hand. The court and camera tests build their own object, while the
// power-up tests share a fixture with two kids, so that a ball contact has a last hitter to
// reward. There a wall contact spawns a power-up once the spawn timer has run out, updates carry
// it from appearing to active, and a ball hit or enough wall contacts send it away. The order of
// updates and contacts therefore decides the results.
TEST(WallballCourtTest, SurfacesBoundsAndStartPlaces) {
  struct Case {
    int boundary;
    float y;
    int surface;
  };
  // Height matters on the positive z side: 0.9 still gives 0 and 0.91 gives 2, so the limit itself
  // belongs to the lower part. The negative side gives 0 even at 2.0, and the bare boundary number
  // 7 must give 0 as well.
  const Case cases[] = {{WallballCourt::BOUNDARY_GROUND, 0.1f, 1}, {WallballCourt::BOUNDARY_WALL, 1.0f, 0},
                        {WallballCourt::BOUNDARY_SIDE_NEG_Z, 2.0f, 0}, {WallballCourt::BOUNDARY_SIDE_POS_Z, 0.9f, 0},
                        {WallballCourt::BOUNDARY_SIDE_POS_Z, 0.91f, 2}, {7, 2.0f, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(WallballCourt::GetSurfaceType(c.boundary, hmVector3(0.0f, c.y, 0.0f)), c.surface) << c.boundary << c.y;
  // The limit at x = -5 is exclusive: -4.99 is inside, -5.0 itself is already out.
  EXPECT_TRUE(WallballCourt::IsPositionInBounds(hmVector3(-4.99f, 0.0f, 0.0f)));
  EXPECT_FALSE(WallballCourt::IsPositionInBounds(hmVector3(-5.0f, 0.0f, 0.0f)));
  WallballCourt court;
  hmMatrix4 m;
  hmMatrix4FromTranslation(hmVector3(-4.21f, 0.0f, -63.2f), m);
  court.Initialize(&m);
  // Both places are the court's translation plus an offset in x and z. The active kid's is (-2.0,
  // -0.6), so -4.21 - 2.0 = -6.21 and -63.2 - 0.6 = -63.8; the waiting kid's is (-3.0, 0.6). A
  // place left in court space would miss by many metres.
  const hmVector3 active = court.GetStartPosition(true), waiting = court.GetStartPosition(false);
  EXPECT_NEAR(active.x, -6.21f, 1e-4f);
  EXPECT_NEAR(active.z, -63.8f, 1e-4f);
  EXPECT_NEAR(waiting.x, -7.21f, 1e-4f);
  EXPECT_NEAR(waiting.z, -62.6f, 1e-4f);
  EXPECT_NEAR(court.GetStartDirection(), 1.5707964f, 1e-5f) << "facing the wall along world +x";
  court.UnInitialize();
}

TEST(WallballCameraTest, TheCameraSlidesATenthOfTheWayAndSettles045Aside) {
  WallballCamera camera;
  hmMatrix4 m;
  hmSetIdentity(m);
  camera.SetTransform(m);
  camera.SetCenterTarget(hmVector3(-0.2f, 0.7f, 0.0f));
  camera.SetCenterPos(hmVector3(-7.65f, 2.65f, 0.0f));
  // The offset asks for 2.0 to the side, but the camera comes to rest at 0.45, so the request is
  // limited and not followed in full.
  camera.SetDesiredOffset(hmVector3(0.0f, 0.0f, 2.0f));
  camera.Update(16);
  // d = 0.45 / 10, nothing aside yet: both move 0.045 (under the 0.08 step).
  EXPECT_NEAR(camera.GetRelativeTarget().z, 0.045f, 1e-6f);
  EXPECT_NEAR(camera.GetRelativePos().z, 0.045f, 1e-6f);
  // With the identity transform the world position has the same z as the relative one.
  EXPECT_NEAR(camera.GetPos(false).z, 0.045f, 1e-6f);
  // Taking a tenth of the remaining way each frame leaves 0.45 * 0.9^n to go, which drops below
  // the 1e-4 tolerance after about 80 frames; 400 leave plenty of room.
  for (int i = 0; i < 400; ++i) camera.Update(16);
  EXPECT_NEAR(camera.GetRelativeTarget().z, 0.45f, 1e-4f);
  EXPECT_NEAR(camera.GetRelativePos().z, 0.45f, 1e-4f);
  EXPECT_NEAR(camera.GetRelativePos().x, -7.65f, 1e-6f) << "only z slides";
  EXPECT_NEAR(camera.GetTotalCameraRotation(), 90.0f, 1e-3f) << "looking along +x";
}

class WallballPowerupTest : public WallballTest {
 protected:
  void SetUp() override {
    WallballTest::SetUp();
    AddKid(hmVector3(-2.0f, 0.0f, 0.0f));
    hitter_ = AddKid(hmVector3(-3.0f, 0.0f, 0.6f));  // the last hitter while kid 0 is active
    // Equal ends turn the range into a fixed number, so no test depends on a random draw of the
    // hit count.
    powerups()->SetPowerUpNumHits(5, 5);
  }
  // Spawns through wall contacts with a spawn timer of 0; the later timers long.
  int SpawnOne(int type) {
    // With a single type enabled, the spawn can only be of that type. The timer is drawn as 0
    // first and the long range set afterwards, so this contact spawns at once and the timer drawn
    // after it keeps later contacts from adding more. The slot is found before the contact because
    // the manager is expected to fill the first free one; -1 means that no slot was free.
    powerups()->EnableAllPowerUps(false);
    powerups()->EnablePowerUp(type, true);
    powerups()->SetPowerUpSpawnTimes(0, 0);
    powerups()->ResetSpawnTimer();
    powerups()->SetPowerUpSpawnTimes(100000, 100000);
    for (int i = 0; i < PU::kNumSlots; ++i)
      if (powerups()->GetPowerUp(i).mState == PU::STATE_FREE) {
        powerups()->WallHitEvent();
        return i;
      }
    return -1;
  }
  // Sends the ball into the wall at a place of the wall plane.
  void BallIntoWallAt(const hmVector3& p, float vx = 5.0f) {
    // Only y and z of the place are used. From x = 3.3 a ball at 5 m/s covers 0.1 m in the 20 ms
    // update and so reaches 3.4, the x at which power-ups stand.
    const hmVector3 at(3.3f, p.y, p.z);
    ball()->TeleportBall(&at, true);
    ball()->SetVelocity(hmVector3(vx, 0.0f, 0.0f));
    ball()->Update(20);
  }
  WallballCharacter* hitter_ = nullptr;
};

TEST_F(WallballPowerupTest, TheFirstPowerUpWaitsForAWallContactAfterItsTimer) {
  powerups()->EnablePowerUp(PU::POWERUP_MEGA_BOOST, true);
  powerups()->SetPowerUpSpawnTimes(500, 500);
  // The reset comes after the new range, so that the first timer is already drawn from it.
  powerups()->Reset();
  powerups()->Update(490);
  // At 490 of 500 ms this contact comes too early, and it must not be remembered for when the
  // timer ends.
  powerups()->WallHitEvent();
  EXPECT_EQ(powerups()->GetNumInUse(), 0);
  powerups()->Update(10);
  EXPECT_EQ(powerups()->GetNumInUse(), 0) << "the timer ran out, but no contact yet";
  // Running 1000 ms past the end still gives just one power-up at the next contact, and the new
  // timer is a full 500, not shortened by the overrun.
  powerups()->Update(1000);
  powerups()->WallHitEvent();
  EXPECT_EQ(powerups()->GetNumInUse(), 1);
  EXPECT_EQ(powerups()->GetSpawnTimer(), 500) << "a new timer from the range";
}

TEST_F(WallballPowerupTest, APowerUpIsNotHitByTheContactThatSpawnedItButLaterFillsTheMeter) {
  powerups()->EnablePowerUp(PU::POWERUP_MEGA_BOOST, true);
  powerups()->SetPowerUpSpawnTimes(0, 0);
  powerups()->Reset();
  // The timer is 0, so this contact spawns the power-up. The hitter's meter must stay at 0
  // afterwards, even if the new power-up stands right where the ball struck.
  BallIntoWallAt(hmVector3(0.0f, 1.2f, -1.8f));
  ASSERT_EQ(powerups()->GetNumInUse(), 1);
  int slot = -1;
  for (int i = 0; i < PU::kNumSlots; ++i)
    if (powerups()->GetPowerUp(i).mState != PU::STATE_FREE) slot = i;
  const hmVector3 at = powerups()->GetPowerUp(slot).mPos;
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_APPEARING);
  EXPECT_FLOAT_EQ(at.x, 3.4f);
  EXPECT_EQ(hitter_->GetPowerMeter().GetLevel(), 0);
  EXPECT_EQ(powerups()->GetPowerUpHit(at), -1) << "still appearing";
  // Without a long timer the second ball contact below would spawn another power-up, and the final
  // count of 0 would fail.
  powerups()->SetPowerUpSpawnTimes(100000, 100000);
  powerups()->ResetSpawnTimer();
  powerups()->Update(501);
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_ACTIVE);
  // Within 0.6 m in the wall plane, whatever the distance from the wall.
  EXPECT_EQ(powerups()->GetPowerUpHit(hmVector3(-3.0f, at.y + 0.59f, at.z)), slot);
  // Each offset alone is under 0.6, but together they make sqrt(0.42² + 0.43²) = 0.601, so the hit
  // area is a circle and not a square.
  EXPECT_EQ(powerups()->GetPowerUpHit(hmVector3(3.0f, at.y + 0.42f, at.z + 0.43f)), -1);
  BallIntoWallAt(at);
  EXPECT_TRUE(hitter_->GetPowerMeter().IsFull()) << "+5 for the last hitter";
  EXPECT_EQ(hitter_->GetNumMegaBoosts(), 1);
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_DISAPPEARING);
  powerups()->Update(201);
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_FREE);
  EXPECT_EQ(powerups()->GetNumInUse(), 0);
}

TEST_F(WallballPowerupTest, WallHitsCountOnlyOnceThePowerUpIsActive) {
  // Replaces the fixture's five hits, and does so before the spawn so that the new power-up gets
  // the count of three.
  powerups()->SetPowerUpNumHits(3, 3);
  const int slot = SpawnOne(PU::POWERUP_SUPER_BALL);
  powerups()->WallHitEvent();  // while appearing: not counted
  powerups()->Update(501);
  ASSERT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_ACTIVE);
  // Neither the spawning contact nor the one while appearing has used up a hit, so two contacts
  // here leave one of the three and the third ends it.
  powerups()->WallHitEvent();
  powerups()->WallHitEvent();
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_ACTIVE);
  powerups()->WallHitEvent();
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_DISAPPEARING);
}

TEST_F(WallballPowerupTest, ASuperBallRaisesTheSpeedClassButNotBeyondTheTop) {
  const int slot = SpawnOne(PU::POWERUP_SUPER_BALL);
  powerups()->Update(501);
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 0.0f,
                     false);
  powerups()->SuperBall(slot);
  EXPECT_EQ(ball()->GetSpeedClass(), Wallball::SPEED_RAISED);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().x, 11.75f);
  // No update follows this spawn, so the second power-up is used while still appearing; calling
  // SuperBall directly does not depend on the active state.
  const int top = SpawnOne(PU::POWERUP_SUPER_BALL);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_SUPER, hmVector3(1.0f, 0.0f, 0.0f), false, 0.0f,
                     false);
  // Taken before the effect, since at the top class the velocity must come out unchanged and not
  // merely keep its class.
  const hmVector3 v = ball()->GetVelocity();
  powerups()->SuperBall(top);
  EXPECT_EQ(ball()->GetSpeedClass(), Wallball::SPEED_SUPER);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().x, v.x);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().y, v.y);
  EXPECT_EQ(powerups()->GetPowerUp(top).mState, PU::STATE_DISAPPEARING) << "its effect still plays";
}

TEST_F(WallballPowerupTest, PowerUpsNeverSharePlacesAndAtMostSevenAreUp) {
  powerups()->EnableAllPowerUps(true);
  powerups()->SetPowerUpSpawnTimes(0, 0);
  powerups()->Reset();
  // Two contacts more than the limit. No time passes between them, so all power-ups stay in the
  // appearing state and none is used up by the hits.
  for (int i = 0; i < 9; ++i) powerups()->WallHitEvent();
  EXPECT_EQ(powerups()->GetNumInUse(), 7);
  int free = 0;
  for (int i = 0; i < PU::kNumSlots; ++i) {
    const PU::PowerUp& a = powerups()->GetPowerUp(i);
    if (a.mState == PU::STATE_FREE) {
      ++free;
      continue;
    }
    for (int j = i + 1; j < PU::kNumSlots; ++j) {
      const PU::PowerUp& b = powerups()->GetPowerUp(j);
      if (b.mState != PU::STATE_FREE) {
        // Twice the 0.6 m hit radius, so no point of the wall lies well inside two power-ups at
        // once. The small tolerance absorbs float rounding.
        EXPECT_GE(hmDistance(a.mPos, b.mPos), 1.2f - 1e-4f) << i << " " << j;
      }
    }
  }
  // Seven in use and one free also pins the table at eight slots: the limit is reached before the
  // table is full.
  EXPECT_EQ(free, 1);
}

TEST_F(WallballPowerupTest, AWarpBallSwallowsTheBallAndShootsItAtThePlayLineCorner) {
  const int slot = SpawnOne(PU::POWERUP_WARP_BALL);
  powerups()->Update(501);
  BallBackFromWall(3.3f, -6.0f);
  powerups()->WarpBall(slot);
  EXPECT_TRUE(ball()->IsWarped());
  EXPECT_FALSE(ball()->IsVisible());
  EXPECT_EQ(powerups()->GetWarpSlot(), slot);
  int t = 0;
  // Both objects need the same frames, as the manager times the warp and the ball carries its
  // state. The 3000 ms bound ends the loop if the ball never comes back, and the range check below
  // then fails. The shortest way is 460 + 710 + 250 = 1420 ms.
  for (; t < 3000 && ball()->IsWarped(); t += 10) {
    powerups()->Update(10);
    ball()->Update(10);
  }
  // 460 ms to the move, 710 more to the new place, then 250 to 650 ms more
  // (a threshold drawn each frame), in 10 ms frames.
  EXPECT_GE(t, 1420);
  EXPECT_LE(t, 1830);
  EXPECT_TRUE(ball()->IsVisible());
  EXPECT_EQ(powerups()->GetWarpSlot(), -1);
  // Read after the loop, because the power-up moves during the warp and the ball leaves from the
  // new place.
  const hmVector3 portal = powerups()->GetPowerUp(slot).mPos;
  EXPECT_EQ(powerups()->GetPowerUp(slot).mState, PU::STATE_DISAPPEARING);
  const float cornerZ = portal.z > 0.0f ? 2.65f : -2.65f;
  const hmVector3 v = ball()->GetVelocity();
  EXPECT_FLOAT_EQ(v.x, -6.0f) << "the speed is kept";
  // Comparing slopes checks the direction alone. For a portal at x = 3.4 and z = 0.5 the slope is
  // 2.15 / -5.4 = -0.398, so with v.x = -6 the ball gets a v.z of about 2.39, towards the corner
  // on the portal's own side.
  EXPECT_NEAR(v.z / v.x, (cornerZ - portal.z) / (-2.0f - portal.x), 1e-4f);
}

}  // namespace
