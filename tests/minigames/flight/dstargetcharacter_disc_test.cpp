// Character targets over the test disc's kids with their animations: the
// megashot's darts and bullet time by the megashot time, and the hit that
// fades the kid out.
#include "tests/characters/characterdisc_fixture.h"

#include <memory>
#include <vector>

#include "minigames/flight/dsdart.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/dstargetcharacter.h"
#include "minigames/flight/dsteam.h"
#include "minigames/flight/mgdartshootout.h"
#include "world/ai/zizizurevor.h"
#include "world/aicharactercontrol.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

class CharacterTargetDiscTest : public chartest::CharacterDiscTest {
 protected:
  // Builds the parts by hand and sets the game state directly instead of calling Initialize, so
  // the tests run without a course, encounters or guns. If the base setup failed there may be no
  // character manager, so it stops before making a game; TearDown therefore checks game_ first.
  void SetUp() override {
    chartest::CharacterDiscTest::SetUp();
    if (HasFatalFailure()) return;
    game_ = std::make_unique<MGDartShootout>(nullptr);
    world_.mActiveMinigame = game_.get();
    // The game borrows this pointer from the fixture, which is why the game must be gone before
    // the base TearDown runs.
    game_->mCharacterManager = manager_.get();
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mTeam = new DSTeam;
    game_->mTeam->Initialize(false, false);
    game_->mTeam->SetPlane(hmVector3(0.0f, 0.0f, 4.0f), hmVector3(0.0f, 0.0f, -1.0f));
    game_->mDartManager = new DSDartManager;
    game_->mDartManager->Initialize();
    game_->mTargetManager = new DSTargetManager;
    game_->mTargetManager->Initialize();
  }
  void TearDown() override {
    if (game_ != nullptr) {
      game_->mGameState = Minigame::MGSTATE_NONE;
      // The parts go while the world still points at the game. Then the pointer is cleared, the
      // game is deleted, and the base fixture comes last.
      game_->DestroyParts();
      world_.mActiveMinigame = nullptr;
      game_.reset();
    }
    chartest::CharacterDiscTest::TearDown();
  }
  // Adds a definition and a target of the given type, then runs one update, because AddTarget
  // alone does not spawn it. The result may be null, so callers assert on it and on its character
  // before use.
  DSTargetCharacter* Boss(Enums::DSTargetType type) {
    DSTargetDef d;
    d.mTargetID = MGID("BOSX");
    d.mTargetType = type;
    d.mHealth = 10;
    game_->mTargetManager->AddDef(d);
    const GUID g = game_->mTargetManager->AddTarget(MGID("BOSX"), hmVector3(0.0f, 0.0f, -3.0f),
                                                    hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
    game_->mTargetManager->Update(16);  // spawns
    return static_cast<DSTargetCharacter*>(game_->mTargetManager->GetTarget(g));
  }
  // The fixture's frame comes before the targets, so a target's update works on a kid that has
  // already had this step. Keep this order: the dart and bullet time figures below are counted in
  // these steps.
  void Step(int ms) {
    Frame(ms);
    game_->mTargetManager->Update(ms);
  }
  std::unique_ptr<MGDartShootout> game_;
};

TEST_F(CharacterTargetDiscTest, AMegashotFiresEightDartsAndRunsBulletTimeFrom700To11000Ms) {
  DSTargetCharacter* boss = Boss(Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT);
  ASSERT_NE(boss, nullptr) << chartest::Printed();
  ASSERT_NE(boss->mCharacter, nullptr) << chartest::Printed();
  for (int k = 0; k < 10; ++k) Step(16);
  // Starts the megashot directly, so this test needs no brain to choose the attack.
  boss->AddMegashotRightEvent();
  ASSERT_EQ(boss->mState, DSTargetCharacter::STATE_MEGASHOT_RIGHT);
  std::vector<int> darts;
  int bulletFrom = -1, bulletTo = -1;
  // 800 steps are 12800 ms, enough for the whole megashot; the cap makes a target that does not
  // leave fail the test instead of hanging it.
  for (int k = 0; k < 800 && boss->mState != DSTargetCharacter::STATE_LEAVING; ++k) {
    // Darts and bullet time are found by comparing the state before and after each step. The time
    // is read after the step, so it is the value at the end of the update that made the change.
    const int before = game_->mDartManager->GetActiveCount();
    const bool wasBullet = game_->mBulletTime;
    Step(16);
    const int t = boss->mMegashotTime;
    if (game_->mDartManager->GetActiveCount() > before) darts.push_back(t);
    if (!wasBullet && game_->mBulletTime) bulletFrom = t;
    if (wasBullet && !game_->mBulletTime) bulletTo = t;
  }
  // Times are multiples of the 16 ms step. The darts are 47 steps, or 752 ms, apart: 512 + 7 x 752
  // = 5776.
  EXPECT_EQ(darts, (std::vector<int>{512, 1264, 2016, 2768, 3520, 4272, 5024, 5776}));
  // 43 steps make 688, so 704 is the first step past 700. In the same way 688 steps make 11008,
  // the first past 11000.
  EXPECT_EQ(bulletFrom, 704) << "in the update that passes 700";
  EXPECT_EQ(bulletTo, 11008) << "in the update that passes 11000";
  EXPECT_EQ(boss->mState, DSTargetCharacter::STATE_LEAVING) << "it leaves when the long animation ends";
}

TEST_F(CharacterTargetDiscTest, AKnockedOutKidFadesOutAndIsGone) {
  DSTargetDef d;
  d.mTargetID = MGID("KIDX");
  d.mTargetType = Enums::DS_TARGET_CHARACTER_STAND;
  d.mHealth = 1;
  game_->mTargetManager->AddDef(d);
  const GUID g = game_->mTargetManager->AddTarget(MGID("KIDX"), hmVector3(0.0f, 0.0f, -3.0f),
                                                  hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  game_->mTargetManager->Update(16);
  auto* kid = static_cast<DSTargetCharacter*>(game_->mTargetManager->GetTarget(g));
  ASSERT_NE(kid, nullptr);
  ASSERT_NE(kid->mCharacter, nullptr) << chartest::Printed();
  for (int k = 0; k < 5; ++k) Step(16);
  // One hit is enough at health 1. The state has to change within the call, since the loop below
  // runs only while the kid is in STATE_HIT.
  ASSERT_TRUE(kid->SetCollided(0, false, kDSTagCharacterLarge));
  EXPECT_EQ(kid->mState, DSTargetCharacter::STATE_HIT);
  int ms = 0;
  // The 3000 ms cap ends the loop if the fade does not finish, and the state check after it then
  // fails.
  while (kid->mState == DSTargetCharacter::STATE_HIT && ms < 3000) {
    Step(16);
    ms += 16;
  }
  EXPECT_EQ(kid->mState, DSTargetCharacter::STATE_GONE);
  // The character and its render entity are still there when the target reaches STATE_GONE, which
  // is what lets the final alpha be read.
  ASSERT_NE(kid->mCharacter->mRenderEntity, nullptr);
  EXPECT_LT(kid->mCharacter->mRenderEntity->GetAlpha(), 1.0f) << "the hit's fade event ran";
}

// A standing kid on easy under its own brain: after the enter and the attack
// delay it draws, waits for the draw and 1600 ms, fires two darts 600 ms
// apart, and 600 ms after the second starts the next barrage with a new draw.
TEST_F(CharacterTargetDiscTest, AStandingKidFiresBarragesOfTwo600MsApart) {
  // The brain runs through this object, so it is created before the kid spawns and updated ahead
  // of every step. The two tests above do without it because they trigger the megashot and the hit
  // themselves.
  ASSERT_NE(ZizizurEvor::Create(), nullptr);
  DSTargetDef d;
  d.mTargetID = MGID("KIDY");
  d.mTargetType = Enums::DS_TARGET_CHARACTER_STAND;
  d.mHealth = 1;
  game_->mTargetManager->AddDef(d);
  const GUID g = game_->mTargetManager->AddTarget(MGID("KIDY"), hmVector3(0.0f, 0.0f, -3.0f),
                                                  hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  game_->mTargetManager->Update(16);
  auto* kid = static_cast<DSTargetCharacter*>(game_->mTargetManager->GetTarget(g));
  ASSERT_NE(kid, nullptr);
  ASSERT_NE(kid->mCharacter, nullptr) << chartest::Printed();
  std::vector<int> darts, draws;
  int previous = -1;
  // The second barrage ends after about 1000 + 2633 + 600 + 600 + 2633 + 600 = 8066 ms plus the
  // enter, so 12000 leaves room for it.
  for (int ms = 0; ms < 12000; ms += 16) {
    const int before = game_->mDartManager->GetActiveCount();
    ZizizurEvor::Get()->Update(16);
    Step(16);
    if (game_->mDartManager->GetActiveCount() > before) darts.push_back(ms);
    // Records the step in which drawing begins, not each step spent in it. Starting previous at -1
    // lets a kid that is drawing in the first step count too.
    if (kid->mState == DSTargetCharacter::STATE_DRAWING && previous != DSTargetCharacter::STATE_DRAWING)
      draws.push_back(ms);
    previous = kid->mState;
  }
  // Targets go before the object that runs their brains, and both go before the assertions, so a
  // failed one does not leave the brains' object behind for the next test.
  game_->mTargetManager->DestroyAllTargets();
  ZizizurEvor::Destroy();
  ASSERT_GE(darts.size(), 4u) << chartest::Printed();
  ASSERT_GE(draws.size(), 2u);
  EXPECT_GE(draws[0], 1000) << "not before the attack delay";
  // The tolerance is one step, as a dart can show up at most on the step after its exact time. The
  // longer waits below pass through several states and get 80 ms, or five steps.
  EXPECT_NEAR(darts[1] - darts[0], 600, 16);
  EXPECT_NEAR(darts[3] - darts[2], 600, 16);
  // The second barrage: its draw 600 ms after the second dart, then the
  // draw's wave (31 frames) and 1600 ms.
  EXPECT_NEAR(draws[1] - darts[1], 600, 48);
  EXPECT_NEAR(darts[2] - draws[1], 1033 + 1600, 80);
  EXPECT_NEAR(darts[0] - draws[0], 1033 + 1600, 80);
}

// The encounter ends in the game state: the target is freed while its kid
// stays in the world until the manager removes it; the kid's brain, whose
// drives point at the target, goes with the target.
TEST_F(CharacterTargetDiscTest, AFreedTargetTakesItsKidsBrainWithIt) {
  ASSERT_NE(ZizizurEvor::Create(), nullptr);
  DSTargetDef d;
  d.mTargetID = MGID("KIDZ");
  d.mTargetType = Enums::DS_TARGET_CHARACTER_STAND;
  d.mHealth = 1;
  game_->mTargetManager->AddDef(d);
  const GUID g = game_->mTargetManager->AddTarget(MGID("KIDZ"), hmVector3(0.0f, 0.0f, -3.0f),
                                                  hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  game_->mTargetManager->Update(16);
  auto* kid = static_cast<DSTargetCharacter*>(game_->mTargetManager->GetTarget(g));
  ASSERT_NE(kid, nullptr);
  // Kept apart from kid, because the target is freed halfway through while its character lives on.
  Character* c = kid->mCharacter;
  ASSERT_NE(c, nullptr);
  auto* control = dynamic_cast<AICharacterControl*>(c->mAIControl);
  ASSERT_NE(control, nullptr);
  // Three seconds under its brain give the kid time to get an AI entity, which the check before
  // the release confirms; without it the null check afterwards would prove nothing.
  for (int ms = 0; ms < 3000; ms += 16) {
    ZizizurEvor::Get()->Update(16);
    Step(16);
  }
  EXPECT_NE(control->GetAIEntity(), nullptr);
  game_->mTargetManager->DestroyAllTargets();
  EXPECT_EQ(control->GetAIEntity(), nullptr);
  // A further second of brain and character updates after the target is gone. A brain left behind
  // would follow its drives into freed memory here.
  for (int ms = 0; ms < 1000; ms += 16) {
    ZizizurEvor::Get()->Update(16);
    Step(16);
  }
  ZizizurEvor::Destroy();
}

}  // namespace

#endif
