// The free-throw ball's bounces on the school court: an impact effect only
// for contacts with the level faster than 1.0, and never two at once for one
// ball.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Main.h"
#include "effects/partfxmanager.h"
#include "foundation/system/filesys.h"
#include "minigames/court/freethrowball.h"
#include "tests/minigames/court/freethrow_fixture.h"

namespace freethrowtest {
namespace {

class FreeThrowBounceTest : public FreeThrowTest {
 protected:
  void SetUp() override {
    FreeThrowTest::SetUp();
    // The table holds only the impact, so every live effect is one.
    WriteDisc("partfx.csv", Text("NAME\nbk_freethrow_hit_impact\n"));
    WriteDisc("data/effects/bk_freethrow_hit_impact.lef", Text(ReadEffect("bk_freethrow_hit_impact")));
    gPartFxManager = &effects_;
    // The effects table is read and freed as start-up does, in the game's
    // memory rather than the file layer's test blocks.
    FILESYSOPTS kept;
    kept.size = sizeof kept;
    FILESYS_getopts(&kept);
    FILESYSOPTS game = kept;
    game.alloc = &HALXFile_MemAlloc;
    game.free = &HALXFile_MemFree;
    FILESYS_setopts(&game);
    effects_.Initialize();
    FILESYS_setopts(&kept);
    ASSERT_EQ(effects_.GetDefCount(), 1);
    FreeThrowBall::Load();
  }
  void TearDown() override {
    delete ball_;
    ball_ = nullptr;
    FreeThrowBall::Unload();
    effects_.UnInitialize();
    gPartFxManager = nullptr;
    FreeThrowTest::TearDown();
  }
  static filetest::Bytes Text(const std::string& s) { return filetest::Bytes(s.begin(), s.end()); }
  static std::string ReadEffect(const std::string& name) {
    std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/effects/" + name + ".lef");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Step(int ms) {
    physics_->Update(ms);
    ball_->Update(ms);
    effects_.Update(ms);
  }

  PartFxManager effects_;
  FreeThrowBall* ball_ = nullptr;
};

TEST_F(FreeThrowBounceTest, ContactsWithTheLevelAtMost1MakeNoImpactEffect) {
  const hmVector3 at(45.63f, 1.0f, -50.0f);
  ball_ = new FreeThrowBall(&at, 0.11925f);
  ASSERT_NE(ball_->mListener, nullptr);
  FreeThrowBallCollisionListener& listener = *ball_->mListener;
  PhysicsContactPoint point;
  point.mPosition = hmVector3(45.63f, 0.02f, -50.0f);
  listener.ContactConfirmedCallback(nullptr, 1, &point, 1.0f);
  listener.ContactConfirmedCallback(nullptr, 1, &point, -1.0f);
  listener.ContactConfirmedCallback(nullptr, 1, &point, 0.3f);
  EXPECT_EQ(effects_.InUseCount(), 0) << "soft bounces";
  listener.ContactConfirmedCallback(nullptr, 2, &point, 5.0f);
  EXPECT_EQ(effects_.InUseCount(), 0) << "not the level";
  listener.ContactConfirmedCallback(nullptr, 1, &point, -1.01f);
  EXPECT_EQ(effects_.InUseCount(), 1) << "a hit the other way counts by its size";
  listener.ContactConfirmedCallback(nullptr, 1, &point, 4.0f);
  EXPECT_EQ(effects_.InUseCount(), 1) << "the first still lives";
  // It lives 200 ms (its slot goes on the frame after); the next hard hit
  // then makes a new one.
  effects_.Update(100);
  listener.ContactConfirmedCallback(nullptr, 1, &point, 4.0f);
  EXPECT_EQ(effects_.InUseCount(), 1);
  effects_.Update(120);
  effects_.Update(16);
  EXPECT_EQ(effects_.InUseCount(), 0);
  listener.ContactConfirmedCallback(nullptr, 1, &point, 4.0f);
  EXPECT_EQ(effects_.InUseCount(), 1);
  EXPECT_NE(effects_.GetPartFx(listener.mLastImpactEffect), nullptr);
}

TEST_F(FreeThrowBounceTest, AThrownBallBouncingToRestNeverHasTwoImpactEffects) {
  const hmVector3 at(45.63f, 1.0f, -50.0f);
  ball_ = new FreeThrowBall(&at, 0.11925f);
  // A throw at a point on the ground 2 m on: it tops out 2.0 above the ball
  // and comes down at about 6.9 m/s.
  const hmVector3 target(45.63f, 0.02f, -52.0f);
  ball_->InitializeThrow(0.0f, 0.0f);
  ball_->Throw(&target);
  GUID last = GUID_BAD;
  int most = 0, made = 0, firstAt = -1;
  for (int t = 0; t < 8000; t += 16) {
    Step(16);
    most = std::max(most, effects_.InUseCount());
    const GUID id = ball_->mListener->mLastImpactEffect;
    if (id != GUID_BAD && id != last) {
      last = id;
      if (++made == 1) firstAt = t;
    }
  }
  EXPECT_EQ(most, 1);
  ASSERT_GE(firstAt, 0) << "the landing is hard";
  // Up 2.0 m, then down 2.861 m to where it touches the ground (its centre
  // 0.02 + 0.11925 up): 0.639 s + 0.764 s.
  EXPECT_NEAR(firstAt, 1403, 48);
  // At rest the contacts are soft: the last effect has long gone.
  EXPECT_EQ(effects_.InUseCount(), 0);
  EXPECT_LT(hmfAbs(ball_->mVelocity.y), 0.1f);
}

}  // namespace
}  // namespace freethrowtest
