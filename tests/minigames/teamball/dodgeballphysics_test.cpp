// The balls in a real physics world made from the test disc's court and ball
// scenes: a ball rests on the court floor where it was laid out, and a throw
// that lands on the floor is a miss.
#include <gtest/gtest.h>


#include "../../foundation/system/filesys_fixture.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/bkFile.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"
#include "tests/minigames/discphysics.h"
#include "world/character.h"

namespace {

class DodgeballPhysicsTest : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    teamballtest::BringUpPools();
    FileSysTest::SetUp();
    bkIO::Create();
    PhysicsMemory::Create();
    PhysicsManager::Create();
    for (const char* name : {"dodgeball_court00", "dodgeball_centerline", "dodgeball"}) WriteScene(name);
    // The world is the court itself; the game loads the court's sets again on top, as on a level.
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("dodgeball_court00", nullptr));
    game_ = new ("test", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGDodgeball(nullptr);
    game_->mPhysicsManager = physics_;
    hmMatrix4 identity;
    hmSetIdentity(identity);
    game_->GetCourt()->Initialize(&identity, physics_);
    game_->mGameState = Minigame::MGSTATE_GAME;
    Dodgeball::Load(physics_);
  }
  void TearDown() override {
    for (Dodgeball* ball : game_->mBalls) ball->UnInitialize();
    Dodgeball::Unload(physics_);
    game_->GetCourt()->UnInitialize();
    delete game_;
    delete physics_;
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    FileSysTest::TearDown();
  }
  void WriteScene(const std::string& name) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(minigametest::DiscPhysicsScene(name, &bytes));
    WriteDisc("data/physics/" + name + ".phys", filetest::Bytes(bytes.begin(), bytes.end()));
  }
  Dodgeball* AddBall(const hmVector3& at) {
    Dodgeball* ball = game_->mBalls[game_->mNumBalls++];
    hmMatrix4 m;
    hmMatrix4FromTranslation(at, m);
    ball->Initialize(&m);
    return ball;
  }
  void Step(int ms, int times) {
    for (int i = 0; i < times; ++i) {
      physics_->Update(ms);
      for (int b = 0; b < game_->mNumBalls; ++b) game_->mBalls[b]->Update(ms);
    }
  }
  PhysicsManager* physics_ = nullptr;
  MGDodgeball* game_ = nullptr;
};

TEST_F(DodgeballPhysicsTest, ABallHasABodyAndALooseBallSettlesOnTheFloor) {
  ASSERT_TRUE(Dodgeball::sLoaded);
  Dodgeball* ball = AddBall(hmVector3(-1.0f, 1.0f, 0.5f));
  ASSERT_NE(ball->GetRigidBody(), nullptr);
  EXPECT_EQ(ball->GetRigidBody()->GetUserData()->mType, PhysicsUserData::TYPE_DODGEBALL);
  ball->LeaveParked();
  Step(16, 120);
  EXPECT_NEAR(ball->GetPos().y, Dodgeball::kRadius, 0.02f) << "resting on the floor";
  EXPECT_NEAR(ball->GetPos().x, -1.0f, 0.1f);
}

TEST_F(DodgeballPhysicsTest, AThrowThatLandsOnTheFloorIsAMiss) {
  Character a(GUID(1, 1)), b(GUID(2, 1));
  a.mState.SetPosition(hmVector3(-3.0f, 0.0f, 0.0f));
  // Aimed 0.5 m above feet 1.5 m below the floor: the ball meets the floor short of the kid.
  b.mState.SetPosition(hmVector3(3.0f, -1.5f, 2.0f));
  DodgeballCharacter* thrower = game_->mKids[0][0];
  DodgeballCharacter* target = game_->mKids[1][0];
  thrower->Initialize(&a, Enums::DIFFICULTY_EASY, nullptr, nullptr, false);
  target->Initialize(&b, Enums::DIFFICULTY_EASY, nullptr, nullptr, false);
  thrower->SetStartTeam(0);
  target->SetStartTeam(1);
  Dodgeball* ball = AddBall(hmVector3(-2.0f, 1.0f, 0.0f));
  ball->LeaveParked();
  ball->Throw(thrower, target, DODGEBALL_THROW_NORMAL);
  int frames = 0;
  while (ball->IsInFlight() && frames++ < 200) Step(16, 1);
  EXPECT_FALSE(ball->IsInFlight()) << "the floor's contact ends the throw";
  EXPECT_TRUE(ball->HasMissed());
  EXPECT_LT(ball->GetPos().x, 2.5f) << "short of the kid";
  EXPECT_NEAR(ball->GetPos().y, Dodgeball::kRadius, 0.1f);
  thrower->UnInitialize();
  target->UnInitialize();
}

// The physics world leaves kids to find their own contacts. A kid's body
// (personal space 0.35 on the disc) holds a ball off at about 0.4 m from the
// kid's middle: a ball within 0.35 + 0.117 = 0.467 touches the kid, so the kid
// takes a parked ball 0.40 or 0.45 m away, and not one 0.50 m away.
TEST_F(DodgeballPhysicsTest, AKidStandingAgainstAParkedBallPicksItUp) {
  struct Case {
    float gap;
    bool taken;
  };
  for (const Case c : {Case{0.40f, true}, Case{0.45f, true}, Case{0.50f, false}}) {
    Character a(GUID(1, 1));
    a.mState.mPersonalSpace = 0.35f;
    a.mState.mHeight = 1.2f;
    DodgeballCharacter* kid = game_->mKids[0][0];
    kid->Initialize(&a, Enums::DIFFICULTY_EASY, nullptr, nullptr, false);
    kid->SetStartTeam(0);
    kid->SetStartPos(hmVector3(-2.0f, 0.0f, 0.0f));
    game_->mTeamSize[0] = 1;
    kid->ResetRound();
    kid->Update(0);
    Dodgeball* ball = AddBall(hmVector3(-2.0f + c.gap, Dodgeball::kRadius, 0.0f));
    Step(16, 2);
    EXPECT_EQ(kid->GetHeldBall() == ball, c.taken) << c.gap;
    EXPECT_EQ(ball->IsParked(), !c.taken) << c.gap;
    kid->UnInitialize();
    ball->UnInitialize();
    game_->mNumBalls = 0;
    game_->mTeamSize[0] = 0;
  }
}

// A throw flies through the physics world at a kid standing still; the ball
// meets the kid's body on its way (15 m/s, about 0.24 m a 16 ms update) and
// hits it: the kid is hit and the ball stops being a throw before it is past.
// A kid whose record gives no height still has a body as tall as it is wide
// (0.6 m for a personal space of 0.3), and the throw, aimed 0.5 m above the
// kid's feet, hits it there.
TEST_F(DodgeballPhysicsTest, AThrowHitsAKidStandingStill) {
  for (const float height : {1.2f, 0.0f}) {
    Character a(GUID(1, 1)), b(GUID(2, 1));
    a.mState.mPersonalSpace = 0.35f;
    b.mState.mPersonalSpace = 0.3f;
    a.mState.mHeight = 1.2f;
    b.mState.mHeight = height;
    DodgeballCharacter* thrower = game_->mKids[0][0];
    DodgeballCharacter* target = game_->mKids[1][0];
    thrower->Initialize(&a, Enums::DIFFICULTY_EASY, nullptr, nullptr, false);
    target->Initialize(&b, Enums::DIFFICULTY_EASY, nullptr, nullptr, false);
    thrower->SetStartTeam(0);
    target->SetStartTeam(1);
    thrower->SetStartPos(hmVector3(-3.0f, 0.0f, 0.0f));
    target->SetStartPos(hmVector3(3.0f, 0.0f, 1.0f));
    game_->mTeamSize[0] = game_->mTeamSize[1] = 1;
    for (DodgeballCharacter* kid : {thrower, target}) {
      kid->ResetRound();
      kid->Update(0);
    }
    Dodgeball* ball = AddBall(hmVector3(-2.5f, 1.0f, 0.0f));
    ball->LeaveParked();
    ball->Throw(thrower, target, DODGEBALL_THROW_NORMAL);
    int frames = 0;
    while (ball->IsInFlight() && frames++ < 60) Step(16, 1);
    EXPECT_FALSE(ball->IsInFlight()) << height;
    EXPECT_EQ(target->GetState(), DodgeballCharacter::STATE_HIT) << height;
    EXPECT_EQ(thrower->GetStats().hits, 1) << height;
    EXPECT_LT(ball->GetPos().x, 3.0f) << "stopped at the kid, not past it";
    game_->mTeamSize[0] = game_->mTeamSize[1] = 0;
    thrower->UnInitialize();
    target->UnInitialize();
    ball->UnInitialize();
    game_->mNumBalls = 0;
  }
}

}  // namespace
