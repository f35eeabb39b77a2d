// Character targets and their brains on bare kids (no animation state, so
// every animation has played out at once): health and hits by difficulty,
// the bosses' shared pool, innocents, the hit highlight, firing, the kid
// that cannot be spawned, and the drives the AI chooses and runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dartshootout_fixture.h"
#include "foundation/math/trig.h"
#include "minigames/flight/dartshootoutai.h"
#include "minigames/flight/dstargetcharacter.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"

namespace dartstest {
namespace {

// The tests share one pattern: Kid() registers a definition, adds its target and attaches a bare
// Character, and the test then hits the target, fires it or updates the target manager. The
// targets hold plain pointers to Characters that kids_ owns, and the compulsions belong to the AI
// singleton. SetUp therefore creates that singleton before the first kid, and TearDown lets go of
// things from the users down to the owners.
class CharacterTargetTest : public DartShootoutTest {
 protected:
  void SetUp() override {
    DartShootoutTest::SetUp();
    // A fixed seed makes the draws from this generator repeat from run to run, so the tests that
    // count chances do not depend on luck.
    Vorn::Math::SeedRandom(1234);
    // This has to exist before the first Attach; without it a kid gets no AI entity, which one
    // test below brings about on purpose.
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
    Team();
    targets_ = Targets();
  }
  void TearDown() override {
    // The singleton itself takes the compulsions back, so this loop must run before its Destroy
    // below.
    for (Compulsion* c : compulsions_) ZizizurEvor::Get()->DestroyCompulsion(c);
    // The targets go while the Characters they are attached to still exist; kids_ is cleared only
    // afterwards.
    targets_->DestroyAllTargets();
    game_->DestroyParts();
    kids_.clear();
    ZizizurEvor::Destroy();
    DartShootoutTest::TearDown();
  }

  // A target of the type over a bare kid standing at `at`.
  DSTargetCharacter* Kid(Enums::DSTargetType type, int health, const hmVector3& at = hmVector3(0.0f, 0.0f, -6.0f),
                         int points = 100, int lifetime = 0) {
    // The ids come round again after eight kids, so a ninth in one test would register KID0 a
    // second time. The test of the drives uses exactly eight.
    DSTargetDef d = Board(kIds[count_ % 8], type, health);
    d.mPoints = points;
    d.mLifetime = lifetime;
    targets_->AddDef(d);
    const GUID g = targets_->AddTarget(d.mTargetID, at, hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
    ++count_;
    // The cast is unchecked and holds only for character types; a board type passed to Kid() would
    // come back as the wrong class.
    auto* t = static_cast<DSTargetCharacter*>(targets_->GetTarget(g));
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return nullptr;
    // count_ has already gone up here, so the first kid's GUID starts from 1 and no two kids of a
    // test share one.
    kids_.push_back(std::make_unique<Character>(GUID(static_cast<unsigned>(count_), 1)));
    Character* c = kids_.back().get();
    // The rotation stays identity and row 3 holds the place, so an offset in the kid's frame can
    // simply be added to `at` when a test works out a position.
    hmSetIdentity(c->mWorldMatrix);
    c->mWorldMatrix(3, 0) = at.x;
    c->mWorldMatrix(3, 1) = at.y;
    c->mWorldMatrix(3, 2) = at.z;
    // Attaching by hand takes the place of the spawn and must come before the first Update: a
    // target updated without a kid tries to spawn one, fails here and is gone.
    t->Attach(c);
    return t;
  }
  // Hits until the target takes no more; how many it took.
  static int HitsToStop(DSTargetCharacter* t, int limit = 200) {
    // The refused hit is not counted. The limit ends the loop for a target that never refuses, and
    // the returned 200 then fails the caller's comparison.
    int hits = 0;
    while (hits < limit && t->SetCollided(0, false, kDSTagCharacterSmall)) ++hits;
    return hits;
  }
  // Hands the compulsion straight back so that a call can be wrapped in place, and notes it for
  // TearDown. Null is let through because some evaluations are expected to choose nothing.
  Compulsion* Keep(Compulsion* c) {
    if (c != nullptr) compulsions_.push_back(c);
    return c;
  }

  static constexpr const char* kIds[8] = {"KID0", "KID1", "KID2", "KID3", "KID4", "KID5", "KID6", "KID7"};
  DSTargetManager* targets_ = nullptr;
  // Held by pointer so that a Character keeps its address when the vector grows; the targets go on
  // pointing at it.
  std::vector<std::unique_ptr<Character>> kids_;
  std::vector<Compulsion*> compulsions_;
  int count_ = 0;
};

TEST_F(CharacterTargetTest, HostileHealthFollowsTheDifficultyAndTheDamageUpgrade) {
  struct Case {
    Enums::MiniGameDifficultyLevel difficulty;
    bool upgrade;
    int hits;
  };
  // Health 2 takes two hits on Easy and counts as 8 on Expert. With the upgrade a hit takes 3, so
  // 8 goes to 5, 2 and -1 and the third hit is the last.
  const Case cases[] = {{Enums::DIFFICULTY_EASY, false, 2}, {Enums::DIFFICULTY_EXPERT, false, 8},
                        {Enums::DIFFICULTY_EXPERT, true, 3}};
  for (const Case& c : cases) {
    game_->mDifficulty = c.difficulty;
    game_->mDamageUpgrade = c.upgrade;
    DSTargetCharacter* t = Kid(Enums::DS_TARGET_CHARACTER_STAND, 2);
    ASSERT_NE(t, nullptr);
    // The list starts with the health before any hit, so it is one longer than the number of hits.
    // The last value may fall below zero, as it is not held at 0.
    std::vector<int> health = {t->mHealth};
    int hits = 0;
    while (hits < 20 && t->SetCollided(0, false, kDSTagCharacterLarge)) {
      ++hits;
      health.push_back(t->mHealth);
    }
    EXPECT_EQ(hits, c.hits) << c.difficulty << " " << c.upgrade;
    EXPECT_EQ(t->mState, DSTargetCharacter::STATE_HIT);
    if (c.upgrade) {
      EXPECT_EQ(health, (std::vector<int>{8, 5, 2, -1}));
    }
    EXPECT_FALSE(t->SetCollided(0, false, kDSTagCharacterSmall)) << "a knocked-out kid is a miss";
  }
  // The team lasts through the whole loop, so the three cases add up to one knockout each for
  // player 0.
  EXPECT_EQ(game_->mTeam->GetRecord(0).mKnockouts, 3);
}

TEST_F(CharacterTargetTest, BossesShareThePool) {
  // Hard: health 10 is 20 of its own; the pool of 60 keeps it from a knockout.
  game_->mDifficulty = Enums::DIFFICULTY_HARD;
  game_->mBossHealthPool = 60;
  DSTargetCharacter* boss = Kid(Enums::DS_TARGET_BOSS_BARRAGE, 10);
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->mHealth, 20);
  EXPECT_EQ(HitsToStop(boss), 20);
  // Each hit takes one from the boss and one from the pool: 20 hits leave 60 - 20 = 40.
  EXPECT_EQ(game_->mBossHealthPool, 40);
  EXPECT_EQ(boss->mState, DSTargetCharacter::STATE_LEAVING) << "it leaves, not knocked out";
  EXPECT_EQ(game_->mTeam->GetRecord(0).mKnockouts, 0);

  // Easy: health 40 against a pool of 30 is knocked out when the pool empties.
  game_->mDifficulty = Enums::DIFFICULTY_EASY;
  game_->mBossHealthPool = 30;
  DSTargetCharacter* last = Kid(Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT, 40);
  ASSERT_NE(last, nullptr);
  // The pool ends first: after 30 hits the boss would still have 10 of its own 40. The empty pool,
  // not the boss's own health, makes this a knockout.
  EXPECT_EQ(HitsToStop(last), 30);
  EXPECT_EQ(game_->mBossHealthPool, 0);
  EXPECT_EQ(last->mState, DSTargetCharacter::STATE_HIT);
  EXPECT_EQ(game_->mTeam->GetRecord(0).mKnockouts, 1);
}

TEST_F(CharacterTargetTest, AHidingBossComesBackAfterHalfASecondToASecondAndAHalfWhileItsHealthLasts) {
  game_->mBossHealthPool = 30;
  DSTargetCharacter* boss = Kid(Enums::DS_TARGET_BOSS_HIDE, 10);
  ASSERT_NE(boss, nullptr);
  // Each round ends with one hit, so the three rounds and the final hit stay far below the pool of
  // 30. The boss's end at the bottom therefore comes from its own health.
  for (int round = 0; round < 3; ++round) {
    boss->AddLeaveEvent();
    targets_->Update(16);  // the leave plays out: hidden
    ASSERT_EQ(boss->mState, DSTargetCharacter::STATE_HIDDEN) << round;
    // While the boss is hidden, mLifetime holds the time until it comes back, drawn anew for each
    // hiding.
    EXPECT_GE(boss->mLifetime, 500);
    EXPECT_LE(boss->mLifetime, 1500);
    int hidden = 0;
    // The cap of 2000 ms keeps a boss that never returns from hanging the test; the upper bound
    // below then fails instead.
    while (boss->mState == DSTargetCharacter::STATE_HIDDEN && hidden < 2000) {
      targets_->Update(16);
      hidden += 16;
    }
    EXPECT_GE(hidden, 500);
    // The return is only seen on a 16 ms step, so a wait of 1500 may show as 1504. The bound
    // allows one whole step beyond the longest wait.
    EXPECT_LE(hidden, 1516);
    EXPECT_TRUE(boss->SetCollided(0, false, kDSTagCharacterSmall)) << "back and can be hit";
  }
  // Its own health gone with the pool left, it leaves for good.
  boss->mHealth = 1;
  ASSERT_TRUE(boss->SetCollided(0, false, kDSTagCharacterSmall));
  EXPECT_GT(game_->mBossHealthPool, 0);
  targets_->Update(16);
  EXPECT_EQ(boss->mState, DSTargetCharacter::STATE_GONE);
}

TEST_F(CharacterTargetTest, AnInnocentCostsItsPointsAndIsNoKnockout) {
  game_->AddScore(0, 80);
  // The cost is the target's own points value, here negative, and is added to the score like any
  // other: 80 - 50 = 30.
  DSTargetCharacter* t = Kid(Enums::DS_TARGET_INNOCENT_CHARACTER, 1, hmVector3(0.0f, 0.0f, -6.0f), -50);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->SetCollided(0, false, kDSTagCharacterLarge));
  EXPECT_EQ(game_->GetScore(0), 30);
  DSTargetCharacter* u = Kid(Enums::DS_TARGET_INNOCENT_CHARACTER, 1, hmVector3(1.0f, 0.0f, -6.0f), -50);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->SetCollided(0, false, kDSTagCharacterLarge));
  // 30 - 50 would be -20, and the score is held at 0.
  EXPECT_EQ(game_->GetScore(0), 0) << "the score stays at 0 or above";
  EXPECT_EQ(game_->mTeam->GetRecord(0).mKnockouts, 0);
}

TEST_F(CharacterTargetTest, AHitShowsFor100MsAndAGoneKidIsFreedAfter500Ms) {
  DSTargetCharacter* t = Kid(Enums::DS_TARGET_CHARACTER_STAND, 2);
  ASSERT_NE(t, nullptr);
  // The GUID is kept because the target is freed at the end of the test; from then on only a
  // lookup by GUID may be used, not t.
  const GUID g = t->mGuid;
  ASSERT_TRUE(t->SetCollided(1, false, kDSTagCharacterSmall));
  int ms = 0;
  // These six updates reach 96 ms, all within the 100. The two after the loop bring the time to
  // 128 ms, when both the draw mode and the last hitter must be back to none.
  for (; ms < 96; ms += 16) {
    targets_->Update(16);
    EXPECT_EQ(t->mDrawMode, 2) << ms;
  }
  targets_->Update(16);
  targets_->Update(16);
  EXPECT_EQ(t->mDrawMode, 0);
  EXPECT_EQ(t->mLastHitter, -1);

  ASSERT_TRUE(t->SetCollided(1, false, kDSTagCharacterSmall));
  targets_->Update(16);  // the hit plays out: gone
  ASSERT_EQ(t->mState, DSTargetCharacter::STATE_GONE);
  for (int k = 0; k < 31; ++k) targets_->Update(16);  // 496 ms gone
  EXPECT_NE(targets_->GetTarget(g), nullptr);
  // The 32nd update makes 32 * 16 = 512 ms, the first step beyond 500.
  targets_->Update(16);
  EXPECT_EQ(targets_->GetTarget(g), nullptr) << "freed after more than 500 ms";
}

TEST_F(CharacterTargetTest, AKidThatCannotBeSpawnedIsGoneAtOnceAndTheEncounterGoesOn) {
  // No character manager: no kid to be had, as when all slots are taken.
  DSTargetDef d = Board("NONE", Enums::DS_TARGET_CHARACTER_STAND, 2);
  targets_->AddDef(d);
  // Nothing is attached here, so the first update has to find a kid by itself. Adding the target
  // still succeeds; the failure shows only in that update.
  const GUID g = targets_->AddTarget(MGID("NONE"), hmVector3(0, 0, -6), hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  ASSERT_NE(targets_->GetTarget(g), nullptr);
  targets_->Update(16);
  // One update is enough: a target that never had a kid does not stay for the 500 ms that a
  // knocked-out one does.
  EXPECT_EQ(targets_->GetTarget(g), nullptr);
  EXPECT_NE(attribtest::Printed().find("no character could be spawned"), std::string::npos);
}

TEST_F(CharacterTargetTest, AKidWithoutAnAIEntityKeepsItsStateUntilItsLifetimeEnds) {
  // The singleton is away only while Kid() attaches, which leaves this one target without an
  // entity. It is created again right after, so the rest of the test and TearDown find one.
  ZizizurEvor::Destroy();
  DSTargetCharacter* t = Kid(Enums::DS_TARGET_CHARACTER_STAND, 2, hmVector3(0, 0, -6), 100, 1000);
  ASSERT_NE(ZizizurEvor::Create(), nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(attribtest::Printed().find("no AI entity"), std::string::npos);
  // 62 updates of 16 ms make 992 ms, one step short of the lifetime of 1000.
  for (int ms = 0; ms < 992; ms += 16) targets_->Update(16);
  EXPECT_TRUE(t->SetCollided(0, false, kDSTagCharacterSmall)) << "still there before its lifetime ends";
  // The hit just above changed the health and the state. Putting both back makes sure that the
  // change seen after the next update, at 1008 ms, comes from the lifetime and not from the hit.
  t->mHealth = 2;
  t->mState = DSTargetCharacter::STATE_IDLE;
  targets_->Update(16);
  EXPECT_NE(t->mState, DSTargetCharacter::STATE_IDLE) << "it leaves";
  EXPECT_FALSE(t->SetCollided(0, false, kDSTagCharacterSmall));
}

TEST_F(CharacterTargetTest, DartsLeaveTheMuzzleAt5MetresASecondByType) {
  DSDartManager* darts = Darts();
  struct Case {
    Enums::DSTargetType type;
    bool medium;
    DSDartType dart;
  };
  const Case cases[] = {{Enums::DS_TARGET_CHARACTER_STAND, false, DS_DART_NORMAL},
                        {Enums::DS_TARGET_CHARACTER_STAND, true, DS_DART_HOSTILE},
                        {Enums::DS_TARGET_BOSS_BARRAGE, false, DS_DART_LARGE}};
  for (const Case& c : cases) {
    DSTargetCharacter* t = Kid(c.type, 5, hmVector3(1.0f, 0.0f, -5.0f));
    ASSERT_NE(t, nullptr);
    // Set by hand, since Spawn, which draws this chance, is not called for an attached kid. It
    // turns a standing kid's dart from normal to hostile.
    t->mMediumDart = c.medium;
    const int before = darts->GetActiveCount();
    t->FireInternal(false);
    ASSERT_EQ(darts->GetActiveCount(), before + 1);
    const DSDart* dart = nullptr;
    // The darts of the earlier cases are still active, so the new one is found by its type; that
    // works because the three cases expect three different types.
    for (int i = 0; i < DSDartManager::kMaxDarts; ++i)
      if (darts->GetDart(i).mActive && darts->GetDart(i).mType == c.dart) dart = &darts->GetDart(i);
    ASSERT_NE(dart, nullptr) << c.type;
    // The barrel (0, 0.1, -0.28) in the hand's frame; the bare kid's hand is its place.
    EXPECT_TRUE(Near(dart->mPos, hmVector3(1.0f, 0.1f, -5.28f))) << c.type;
    const hmVector3& v = dart->mVelocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f, 1e-3f);
    EXPECT_GT(v.z, 0.0f) << "toward the team";
  }
}

TEST_F(CharacterTargetTest, ShotsMissByTheTableExceptOnePlayerInAShieldOnlyEncounter) {
  DSDartManager* darts = Darts();
  DSTargetCharacter* t = Kid(Enums::DS_TARGET_CHARACTER_STAND, 5);
  ASSERT_NE(t, nullptr);
  // Counts the shots whose dart is marked as not hitting the team. The mark is read right after
  // firing, so no dart has to fly.
  auto misses = [&](int shots) {
    int n = 0;
    for (int k = 0; k < shots; ++k) {
      // Clearing first leaves only the newest dart to count, and keeps hundreds of shots from
      // filling the kMaxDarts places.
      darts->DestroyAiDarts();
      t->FireInternal(false);
      for (int i = 0; i < DSDartManager::kMaxDarts; ++i)
        if (darts->GetDart(i).mActive && !darts->GetDart(i).mHitsTeam) ++n;
    }
    return n;
  };
  const int easy = misses(400);
  // 400 shots at 50 in 100 give 200 misses on average with a standard deviation of 10, so the
  // bounds of 160 and 240 lie four deviations out.
  EXPECT_GT(easy, 160);  // 50 in 100
  EXPECT_LT(easy, 240);
  game_->mShieldOnly = true;
  EXPECT_EQ(misses(200), 0);
}

TEST_F(CharacterTargetTest, ABossAlternatesHandsFromTheRightAfterAReset) {
  Darts();
  DSTargetCharacter* boss = Kid(Enums::DS_TARGET_BOSS_BARRAGE, 5);
  ASSERT_NE(boss, nullptr);
  // Without the reset the first hand would depend on what the boss did before; after it the first
  // shot comes from the right.
  boss->ResetAlternatingGuns();
  std::vector<bool> left;
  for (int k = 0; k < 3; ++k) {
    boss->FireInternal(false);
    // Read after the shot, the flag tells which hand has just fired: false is the right, true the
    // left.
    left.push_back(boss->mAlternateGun);
  }
  EXPECT_EQ(left, (std::vector<bool>{false, true, false})) << "right, left, right";
}

TEST_F(CharacterTargetTest, TheMediumDartChanceFollowsTheDifficulty) {
  // Indexed by the difficulty's value, in percent.
  const int expected[] = {0, 25, 50, 75};
  for (int d = 0; d < 4; ++d) {
    game_->mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(d);
    int medium = 0;
    for (int k = 0; k < 400; ++k) {
      // Spawning without a kid still draws the chance first.
      DSTargetCharacter kid;
      DSTargetDef def = Board("MEDI", Enums::DS_TARGET_CHARACTER_STAND, 1);
      kid.Initialize(&def, hmVector3(0, 0, 0), 0);
      kid.Spawn();
      medium += kid.mMediumDart;
    }
    // 400 draws divided by 4 give a percentage. At 50 percent its standard deviation is 2.5
    // points, so a margin of 7 leaves room for chance yet keeps neighbouring difficulties, 25
    // points apart, distinct.
    EXPECT_NEAR(medium / 4.0, expected[d], 7.0) << d;
  }
}

// ---- The brains --------------------------------------------------------------

class CharacterAITest : public CharacterTargetTest {
 protected:
  // Builds a brain for a kid by hand. The type must be set as well as the target, since the choice
  // of drives depends on it. TearDown destroys the entity through entities_.
  DartShootoutHostileAIEntity* Hostile(DSTargetCharacter* t) {
    auto* e = NewAIEntity<DartShootoutHostileAIEntity>(t->mCharacter);
    EXPECT_NE(e, nullptr);
    e->SetTarget(t);
    e->SetTargetType(t->GetType());
    // The comparison gives both megashot bosses their one shot only as long as the left one's enum
    // value is not below the right one's.
    e->mMegashotsLeft = t->GetType() >= Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT ? 1 : 0;
    entities_.push_back(e);
    return e;
  }
  void TearDown() override {
    // The entities are destroyed through the singleton, so this comes before the base TearDown,
    // which ends by destroying it.
    for (AIEntity* e : entities_) ZizizurEvor::Get()->DestroyAIEntity(e);
    CharacterTargetTest::TearDown();
  }
  std::vector<AIEntity*> entities_;
};

TEST_F(CharacterAITest, EachKindChoosesItsDrivesInOrder) {
  struct Case {
    Enums::DSTargetType type;
    const char* attack;
    unsigned char priority;
  };
  const Case cases[] = {
      {Enums::DS_TARGET_CHARACTER_STAND, "DartShootoutShootCompulsion", 60},
      {Enums::DS_TARGET_CHARACTER_RUN_LEFT, "DartShootoutShootCompulsion", 60},
      {Enums::DS_TARGET_CHARACTER_RUN_STOP_LEFT, "DartShootoutRunStopShootCompulsion", 65},
      {Enums::DS_TARGET_BOSS_BARRAGE, "DartShootoutShootCompulsion", 60},
      {Enums::DS_TARGET_BOSS_HIDE, "DartShootoutShootCompulsion", 60},
      {Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT, "DartShootoutMegashotCompulsion", 60},
      {Enums::DS_TARGET_BOSS_MEGASHOT_LEFT, "DartShootoutMegashotCompulsion", 60},
  };
  for (const Case& c : cases) {
    DSTargetCharacter* t = Kid(c.type, 5);
    ASSERT_NE(t, nullptr);
    DartShootoutHostileAIEntity* e = Hostile(t);
    // The first argument is the time passed in ms, the second a priority that a drive must beat. A
    // new brain offers its intro first, at 70, and the same question with 70 as the floor brings
    // nothing.
    Compulsion* enter = Keep(e->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL));
    ASSERT_NE(enter, nullptr);
    EXPECT_STREQ(enter->GetName(), "DartShootoutIntroCompulsion");
    EXPECT_EQ(enter->GetPriority(), 70);
    EXPECT_EQ(Keep(e->EvaluateCompulsions(16, 70, AI_DEPTH_EVALUATE, AI_LOD_NORMAL)), nullptr);
    Compulsion* idle = Keep(e->EvaluateCompulsions(900, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL));
    ASSERT_NE(idle, nullptr);
    EXPECT_STREQ(idle->GetName(), "DartShootoutIdleCompulsion") << "within the attack delay";
    // 900 ms were not enough for an attack; these 100 more make up the 1000 that the tests below
    // pass in one go. The floor of 50 lies under the attacks' 60 and 65.
    Compulsion* attack = Keep(e->EvaluateCompulsions(100, 50, AI_DEPTH_EVALUATE, AI_LOD_NORMAL));
    ASSERT_NE(attack, nullptr) << c.type;
    EXPECT_STREQ(attack->GetName(), c.attack) << c.type;
    EXPECT_EQ(attack->GetPriority(), c.priority);
    if (auto* m = dynamic_cast<DartShootoutMegashotCompulsion*>(attack)) {
      EXPECT_EQ(m->mRight, c.type == Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT);
      // With the floor at 50 the idle drive does not step in, so null here means that no attack
      // was chosen.
      Compulsion* after = Keep(e->EvaluateCompulsions(16, 50, AI_DEPTH_EVALUATE, AI_LOD_NORMAL));
      EXPECT_EQ(after, nullptr) << "exactly one megashot";
    }
  }
  DSTargetCharacter* innocent = Kid(Enums::DS_TARGET_INNOCENT_CHARACTER, 1);
  auto* i = NewAIEntity<DartShootoutInnocentAIEntity>(innocent->mCharacter);
  ASSERT_NE(i, nullptr);
  entities_.push_back(i);
  i->SetTarget(innocent);
  EXPECT_STREQ(Keep(i->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL))->GetName(),
               "DartShootoutIntroCompulsion");
  // The intro is offered only once: the very next evaluation already falls through to idling.
  EXPECT_STREQ(Keep(i->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL))->GetName(),
               "DartShootoutIdleCompulsion");
  game_->mGameState = Minigame::MGSTATE_POSTGAME;
  EXPECT_EQ(i->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr) << "only in the game state";
}

TEST_F(CharacterAITest, BarragesComeFromTheTablesByDifficulty) {
  struct Case {
    Enums::MiniGameDifficultyLevel difficulty;
    Enums::DSTargetType type;
    int shots, delay, rof;
  };
  // The last three numbers are the shots in the barrage, the wait before the first and the time
  // between shots, both in ms.
  const Case cases[] = {{Enums::DIFFICULTY_EASY, Enums::DS_TARGET_CHARACTER_STAND, 2, 1600, 600},
                        {Enums::DIFFICULTY_EXPERT, Enums::DS_TARGET_CHARACTER_STAND, 5, 800, 400},
                        {Enums::DIFFICULTY_EASY, Enums::DS_TARGET_CHARACTER_RUN_RIGHT, 2, 600, 400},
                        {Enums::DIFFICULTY_HARD, Enums::DS_TARGET_BOSS_BARRAGE, 5, 500, 350}};
  for (const Case& c : cases) {
    game_->mDifficulty = c.difficulty;
    DartShootoutHostileAIEntity* e = Hostile(Kid(c.type, 5));
    // Marking the kid as entered skips the intro, and 1000 ms in one evaluation get past the
    // attack delay, so the first drive chosen is the attack.
    e->mEntered = true;
    auto* s = dynamic_cast<DartShootoutShootCompulsion*>(
        Keep(e->EvaluateCompulsions(1000, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mShotsLeft, c.shots);
    EXPECT_EQ(s->mDelay, c.delay);
    EXPECT_EQ(s->mRateOfFire, c.rof);
  }
}

// Thinks every 16 ms for `ms`; the times (from the first think) at which a dart left.
std::vector<int> DartTimes(Compulsion* c, DSDartManager* darts, int ms) {
  std::vector<int> times;
  for (int t = 0; t < ms; t += 16) {
    const int before = darts->GetActiveCount();
    c->Think(16);
    // Only the compulsion thinks in this loop and the darts are not updated, so a higher count
    // means a new dart. Two darts in one think would give a single time.
    if (darts->GetActiveCount() > before) times.push_back(t);
  }
  return times;
}

TEST_F(CharacterAITest, ARunningShooterFiresItsBarrageAndRunsOn) {
  DSDartManager* darts = Darts();
  DSTargetCharacter* t = Kid(Enums::DS_TARGET_CHARACTER_RUN_LEFT, 5);
  DartShootoutHostileAIEntity* e = Hostile(t);
  e->mEntered = true;
  Compulsion* s = Keep(e->EvaluateCompulsions(1000, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL));
  ASSERT_NE(s, nullptr);
  s->Activate();
  // The barrage is over after about 16 + 600 + 400 = 1016 ms, so 4000 ms leave ample time for a
  // second one to show.
  const std::vector<int> times = DartTimes(s, darts, 4000);
  ASSERT_EQ(times.size(), 2u) << "no new barrage";
  // Armed in the second think; 600 ms, then 400 ms more, to the update.
  EXPECT_NEAR(times[0], 16 + 600, 16);
  EXPECT_NEAR(times[1] - times[0], 400, 16);
  EXPECT_FALSE(s->HasExpired(AI_LOD_NORMAL)) << "it stays armed and runs on";
  EXPECT_EQ(t->mTransState, DSTarget::Active);
}

TEST_F(CharacterAITest, ARunStopShooterRunsStopsFiresAndRunsOn) {
  DSDartManager* darts = Darts();
  DSTargetCharacter* t = Kid(Enums::DS_TARGET_CHARACTER_RUN_STOP_LEFT, 5);
  DartShootoutHostileAIEntity* e = Hostile(t);
  e->mEntered = true;
  auto* s = dynamic_cast<DartShootoutRunStopShootCompulsion*>(
      Keep(e->EvaluateCompulsions(1000, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL)));
  ASSERT_NE(s, nullptr);
  s->Activate();
  // The run time is drawn between 1000 and 1200 ms, so it is read only after Activate and the stop
  // is compared with the value drawn.
  const int run = s->mRunTime;
  EXPECT_GE(run, 1000);
  EXPECT_LE(run, 1200);
  int stoppedAt = -1;
  std::vector<int> times;
  for (int ms = 0; ms < 3000; ms += 16) {
    const int before = darts->GetActiveCount();
    s->Think(16);
    // Only the first stop is noted, since mStopped goes back to false when the kid runs on.
    if (stoppedAt < 0 && s->mStopped) {
      stoppedAt = ms;
      EXPECT_EQ(t->mState, DSTargetCharacter::STATE_STOPPED);
    }
    if (darts->GetActiveCount() > before) times.push_back(ms);
  }
  EXPECT_NEAR(stoppedAt, run, 16);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0] - stoppedAt, 400, 16);
  EXPECT_NEAR(times[1] - times[0], 400, 16);
  EXPECT_FALSE(s->mStopped);
  EXPECT_EQ(t->mState, DSTargetCharacter::STATE_RUN_SHOOT_LEFT) << "running on";
}

TEST_F(CharacterAITest, NoCompulsionFromAnEmptyPool) {
  DartShootoutHostileAIEntity* e = Hostile(Kid(Enums::DS_TARGET_CHARACTER_STAND, 5));
  std::vector<Compulsion*> taken;
  // A new brain would ask for its intro, yet the pool is drained with idle drives: the kinds draw
  // on one pool, so the evaluation below finds nothing left.
  for (Compulsion* c = NewCompulsion<DartShootoutIdleCompulsion>(e, nullptr); c != nullptr;
       c = NewCompulsion<DartShootoutIdleCompulsion>(e, nullptr))
    taken.push_back(c);
  EXPECT_EQ(e->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr);
  EXPECT_NE(attribtest::Printed().find("no compulsion"), std::string::npos);
  for (Compulsion* c : taken) ZizizurEvor::Get()->DestroyCompulsion(c);
}

}  // namespace
}  // namespace dartstest
