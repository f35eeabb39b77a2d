// The test disc's shootout records: the course, its boards, the scoring of
// every difficulty and the dares, read as the game reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "audio/engine/krentbankfile.h"
#include "dartshootout_fixture.h"
#include "tests/world/ai_fixture.h"

namespace dartstest {
namespace {

// Feeds the disc's own database text to the shootout and checks what the game makes of it, instead
// of the small hand-written course used elsewhere. The fixture joins the text files into one
// source; most tests then initialize the game and look into its encounter manager, target manager
// and scores. One test also runs the boards over time, and another reads the profile collections
// straight from the database. The two plain tests at the end need no game: they compare the names
// the game uses with the effect files and the sound bank.
class ShootoutDiscTest : public ShootoutCourseTest {
 protected:
  void SetUp() override {
    SetUpOn(aitest::DiscSource("db/profile.txt") + aitest::DiscSource("db/characters.txt") +
            aitest::DiscSource("db/mg_dartshootout.txt"));
  }
};

TEST_F(ShootoutDiscTest, TheCourseHoldsFiveEncountersOfEveryKind) {
  game_->Initialize(nullptr);
  EXPECT_EQ(game_->mTimeLimit, 90);
  DSEncounterManager* e = game_->mEncounterManager;
  ASSERT_NE(e, nullptr);
  // The count is asserted because the encounters are fetched by index and dereferenced below.
  ASSERT_EQ(e->GetCount(), 5);
  EXPECT_EQ(e->GetEncounter(0)->mWeapons, Enums::DS_WEAPONS_SHIELD_ONLY);
  EXPECT_EQ(e->GetEncounter(0)->mNumTargetDefs, 0);
  EXPECT_EQ(e->GetEncounter(0)->mHealthChance, 100);
  const DSEncounter& e1 = *e->GetEncounter(1);
  ASSERT_EQ(e1.mNumSpawnPoints, 3);
  EXPECT_EQ(e1.mNumTargetDefs, 2) << "one player: the threshold-1 definition is left out";
  // Every definition finds a spawn point of its own.
  EXPECT_TRUE(DSEncounter::CanTargetDefUseSpawnPoint(e1.mTargetDefs[0], e1.mSpawnPoints[0]));
  // The first definition fits points 0 and 1 and the second fits point 0, so the second can take 0
  // and leave 1 to the first.
  EXPECT_TRUE(DSEncounter::CanTargetDefUseSpawnPoint(e1.mTargetDefs[0], e1.mSpawnPoints[1]));
  EXPECT_TRUE(DSEncounter::CanTargetDefUseSpawnPoint(e1.mTargetDefs[1], e1.mSpawnPoints[0]));
  const DSEncounter& e2 = *e->GetEncounter(2);
  // Sequences count from 0, so a highest sequence of 1 means two of them.
  EXPECT_EQ(e2.mHighestSequence, 1);
  EXPECT_EQ(e2.mTargetDefs[2].mDelay, 1500);
  EXPECT_EQ(e2.mFullAutoChance, 100);
  // The cameras stand on the school ground the course takes.
  const DSEncounter& e3 = *e->GetEncounter(3);
  ASSERT_EQ(e3.mNumTargetDefs, 4);
  EXPECT_TRUE(e3.mTargetDefs[0].mInnocent) << "the kids' encounter: an innocent and three hostile kids";
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(e3.mTargetDefs[i].mInnocent) << i;
  const DSEncounter& e4 = *e->GetEncounter(4);
  ASSERT_EQ(e4.mNumTargetDefs, 1) << "the boss";
  EXPECT_FALSE(e4.mTargetDefs[0].mInnocent);
  for (int i = 0; i < 5; ++i) {
    const hmVector3& p = e->GetEncounter(i)->mCameraPos;
    // Only x and z are bounded, with the limits themselves allowed; the camera height is left
    // open.
    EXPECT_TRUE(p.x >= -55.0f && p.x <= -20.0f && p.z >= -30.0f && p.z <= 30.0f) << i;
  }
}

TEST_F(ShootoutDiscTest, TheBoardsAreOfTypesZeroToFour) {
  game_->Initialize(nullptr);
  DSTargetManager* t = game_->mTargetManager;
  // The five boards of types 0 to 4 and the five character targets checked below make up the ten.
  ASSERT_EQ(t->GetDefCount(), 10);
  // The position in this list is the expected type: INNO must be 0 and SWNG 4.
  const char* ids[] = {"INNO", "FAST", "HOST", "LOOP", "SWNG"};
  for (int type = 0; type < 5; ++type) {
    const DSTargetDef* d = t->GetTargetDef(MGID(ids[type]));
    ASSERT_NE(d, nullptr) << ids[type];
    EXPECT_EQ(d->mTargetType, type);
  }
  EXPECT_TRUE(t->GetTargetDef(MGID("LOOP"))->mActiveLoop);
  EXPECT_EQ(t->GetTargetDef(MGID("LOOP"))->mLifetime, 0);
  EXPECT_EQ(t->GetTargetDef(MGID("FAST"))->mLifetime, 3000);
  EXPECT_EQ(t->GetTargetDef(MGID("SWNG"))->mHealth, 3);
  EXPECT_EQ(t->GetTargetDef(MGID("INKD"))->mTargetType, Enums::DS_TARGET_INNOCENT_CHARACTER);
  EXPECT_EQ(t->GetTargetDef(MGID("INKD"))->mCharacterEnterExitType, 1);
  EXPECT_EQ(t->GetTargetDef(MGID("KSTD"))->mTargetType, Enums::DS_TARGET_CHARACTER_STAND);
  EXPECT_EQ(t->GetTargetDef(MGID("KRUN"))->mTargetType, Enums::DS_TARGET_CHARACTER_RUN_LEFT);
  EXPECT_EQ(t->GetTargetDef(MGID("KRSS"))->mTargetType, Enums::DS_TARGET_CHARACTER_RUN_STOP_LEFT);
  EXPECT_EQ(t->GetTargetDef(MGID("BOSS"))->mTargetType, Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT);
}

// Each board of the disc stands up facing the camera well within its
// encounter: a swing without a turning speed stays edge-on and a slide at a
// speed meant per millisecond stays under the ground, both never seen.
TEST_F(ShootoutDiscTest, EveryBoardStandsUpWithinHalfASecond) {
  game_->Initialize(nullptr);
  DSTargetManager* t = game_->mTargetManager;
  ASSERT_NE(t, nullptr);
  const hmVector3 at(-40.0f, 0.5f, -6.0f);
  for (const char* id : {"INNO", "FAST", "HOST", "LOOP", "SWNG"}) {
    const GUID g = t->AddTarget(MGID(id), at, hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
    // The manager hands out targets by GUID as a general type. The static_cast is not checked at
    // run time, so only ids of pin-up boards belong in the list above.
    auto* board = static_cast<DSTargetPinup*>(t->GetTarget(g));
    ASSERT_NE(board, nullptr) << id;
    int ms = 0;
    // Runs in 16 ms frames until the board is up. After 31 frames the clock shows 496 and one more
    // is allowed, so a board that never rises stops the loop at 512 ms.
    while (board->mBoardState != DSTargetPinup::UP && ms < 500) {
      t->Update(16);
      ms += 16;
    }
    EXPECT_EQ(board->mBoardState, DSTargetPinup::UP) << id << " after " << ms << " ms";
    // Row 3 is the position, so this compares the height of the board's base with the 0.5 it was
    // placed at.
    EXPECT_NEAR(board->mMatrix(3, 1), at.y, 1e-3f) << id << ": standing on its base";
    // This is the z part of the board's own z axis: 1 when it faces along z, 0 when it is turned
    // edge-on.
    EXPECT_NEAR(board->mMatrix(2, 2), 1.0f, 1e-3f) << id << ": facing the camera";
    // Clears the spot, so the next board rises alone from the same place.
    t->DestroyAllTargets();
  }
}

TEST_F(ShootoutDiscTest, EveryDifficultyScoresTheBoardsAndHasADare) {
  // Both tables are indexed by the difficulty level, from easy at 0 to the top level at 3.
  // Innocent targets cost more and the dare gets shorter as the level rises.
  const int innocent[] = {-50, -100, -100, -200};
  const int dareTime[] = {41, 38, 35, 32};
  for (int d = 0; d < 4; ++d) {
    // The level is set before Initialize, and the dare is chosen after it, so the scores and dare
    // time read below belong to this level.
    game_->mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(d);
    game_->Initialize(nullptr);
    // Dare type 9 is the one the profile's points entry offers; the profile test below checks that
    // number.
    game_->SetDareType(static_cast<Enums::MiniGameDareType>(9));
    EXPECT_EQ(game_->GetTargetScoreValue(Enums::DS_TARGET_INNOCENT_BOARD), innocent[d]) << d;
    EXPECT_GT(game_->GetTargetScoreValue(Enums::DS_TARGET_HOSTILE_SWING_B), 0) << d;
    EXPECT_EQ(game_->GetTargetScoreValue(Enums::DS_TARGET_INNOCENT_CHARACTER), innocent[d]) << d;
    // Runs to the end of the enum, so a target type added after the standing character needs a
    // positive score at all four levels. The innocent character scores below zero and is checked
    // on its own above.
    for (int type = Enums::DS_TARGET_CHARACTER_STAND; type < Enums::NUM_DS_TARGET_TYPES; ++type)
      EXPECT_GT(game_->GetTargetScoreValue(static_cast<Enums::DSTargetType>(type)), 0) << d << " " << type;
    EXPECT_GT(game_->GetMegaShotPoints(), 0) << d;
    EXPECT_EQ(game_->mDareTime, dareTime[d]) << d;
    // The same game object is initialized again for the next level, so the parts of this one are
    // taken down first.
    game_->UnInitialize();
  }
}

TEST_F(ShootoutDiscTest, TheProfileOffersTheGameAndThePointsDare) {
  // A collection is found by the key of its class and the key of its name. The caller gives it
  // back with DestroyCollection once the values are read.
  bkDBCollection* easy = bkIDatabase::GetCollection(bkIDatabase::GetKey("minigames"),
                                                    bkIDatabase::GetKey("mg_dartshootout_easy"));
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(easy->GetInt32FromArray("minigame_id", 0), 0);
  EXPECT_EQ(easy->GetInt32FromArray("minigame_level", 0), 0);
  EXPECT_EQ(easy->GetInt32FromArray("minigame_difficulty", 0), 0);
  bkIDatabase::DestroyCollection(easy);
  bkDBCollection* points = bkIDatabase::GetCollection(bkIDatabase::GetKey("minigames"),
                                                      bkIDatabase::GetKey("mg_dartshootout_points"));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetInt32FromArray("minigame_dare_1", 0), 9);
  bkIDatabase::DestroyCollection(points);
}

TEST(ShootoutDiscEffects, TheTableHoldsEveryEffectTheGameCreates) {
  std::ifstream csv(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/boot/partfx.csv");
  std::set<std::string> rows;
  // Whole lines go into the set, so a row matches only if it is exactly the effect's name, without
  // further columns or trailing blanks.
  for (std::string line; std::getline(csv, line);) rows.insert(line);
  std::vector<std::string> names = {"bk_ds_reticule_crosshair", "bk_ds_megashotgun", "bk_dart_blocked", "bk_ds_missed",
                                    "bk_ds_darttargetimpact", "bk_ds_dartdartimpact"};
  for (const char* score : {"boss", "bullettime01", "bullettime02", "bullettime03", "innocent", "largedart",
                            "largedart_boss", "shield"})
    names.push_back(std::string("bk_ds_score_") + score);
  for (int p = 0; p < 4; ++p) {
    names.push_back("bk_ds_reticule" + std::to_string(p));
    names.push_back("bk_ds_megashot" + std::to_string(p));
    // The player digit comes first, then the level: player 2 at level 5 is bk_ds_megameter25.
    for (int level = 0; level < 6; ++level) names.push_back("bk_ds_megameter" + std::to_string(p) + std::to_string(level));
  }
  // 6 single names, 8 scores and 4 players with 8 each (a reticule, a megashot and six meter
  // levels) give 6 + 8 + 32 = 46.
  EXPECT_EQ(names.size(), 46u);
  for (const std::string& n : names) {
    EXPECT_EQ(rows.count(n), 1u) << n;
    // The effect file is opened only to prove that it exists; its contents are not read.
    std::ifstream lef(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/effects/" + n + ".lef");
    EXPECT_TRUE(lef.good()) << n;
  }
}

#ifdef BRISKO_TEST_DISC_DIR
// The shootout's sound set is its bank alone: every class its game sounds and
// HUD sounds play (the kids' grunts, the boss's loop and knock-out among them)
// must be implemented there, or the sound is silently not played.
TEST(ShootoutDiscSounds, TheBankImplementsEveryClassTheGamePlays) {
  std::ifstream in(std::string(BRISKO_TEST_DISC_DIR) + "/data/audio/Krent/MG_DartShootout.abk", std::ios::binary);
  // The extra brackets around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  KrentDef::BankLayout layout;
  ASSERT_TRUE(KrentDef::ReadBank(file.data(), file.size(), &layout));
  std::set<std::string> classes;
  // A class names its import by index and a negative index means it has none, so such classes are
  // skipped before the index is used.
  for (const KrentDef::ClassLayout& c : layout.classes)
    if (c.classImport >= 0) classes.insert(layout.imports[size_t(c.classImport)].name);
  for (const char* name : {"MGSFX_HUD_DS", "MGSFX_Grunts_Male", "MGSFX_Grunts_Female", "MGSFX_Damage_Male",
                           "MGSFX_Damage_Female", "MGSFX_Darts_Scrptd_Targets", "MGSFX_Darts_Weapons",
                           "MGSFX_Darts_NPC", "MGSFX_Darts_BulletTime_SFX", "MGSFX_Darts_Boss_Supermove",
                           "MGSFX_Darts_PinupTarg_Move", "MGSFX_Darts_Boss_Death"})
    EXPECT_EQ(classes.count(name), 1u) << name;
}
#endif  // BRISKO_TEST_DISC_DIR

}  // namespace
}  // namespace dartstest
