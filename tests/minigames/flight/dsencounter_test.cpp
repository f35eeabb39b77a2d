// Encounters: the identifier lists, the course read from the database, the
// order of encounters and walks, sequences and their delays, the messages and
// the leader after an encounter, and the rail camera's bob.
#include <gtest/gtest.h>

#include <string>

#include "dartshootout_fixture.h"
#include "minigames/flight/dartshootoutcamera.h"
#include "shootout_course.h"

namespace dartstest {
namespace {

// The first character sits in the highest byte, so shifts of 24, 16, 8 and 0 give the text back in
// reading order and a failed comparison prints "ABCD" rather than a number.
std::string Id(const MGID& id) {
  const uint32_t c = static_cast<uint32_t>(id.mCode);
  return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

class EncounterTest : public DartShootoutTest {
 protected:
  // Registers two hostile boards and one innocent one. Encounters name their targets by identifier
  // alone, so whether a target is innocent has to come from these definitions; call this before
  // adding target definitions to an encounter.
  void Boards() {
    DSTargetManager* targets = Targets();
    targets->AddDef(Board("HOST", Enums::DS_TARGET_HOSTILE_FLIP));
    targets->AddDef(Board("EFGH", Enums::DS_TARGET_HOSTILE_SLIDE));
    targets->AddDef(Board("IJKL", Enums::DS_TARGET_INNOCENT_BOARD));
  }
};

// Each row checks the count and all four entries, since unused entries must read "----". Nothing
// behind a word of the wrong length is picked up: KLMN and CDEF are whole codes, yet neither is
// returned. QRST is a fifth code and finds no place. In the long rows 27 blanks put ABCD at
// characters 28 to 31, just inside the limit; one more blank cuts it to ABC, which is no code.
TEST_F(EncounterTest, IdentifierListsAreReadUpToFourCodes) {
  struct Row {
    const char* text;
    int count;
    const char* ids[4];
  } rows[] = {
      {"ABCD/EFGH", 2, {"ABCD", "EFGH", "----", "----"}},
      {"EFGH,IJKL", 2, {"EFGH", "IJKL", "----", "----"}},
      {"ABCD EFGH/IJKL,MNOP QRST", 4, {"ABCD", "EFGH", "IJKL", "MNOP"}},
      {"ABCDEFGH, IJ KLMN", 1, {"ABCD", "----", "----", "----"}},
      {"AB, CDEF", 0, {"----", "----", "----", "----"}},
      {"", 0, {"----", "----", "----", "----"}},
      // 40 characters: only the first 31 are read.
      {"                           ABCDEFGHIJKLM", 1, {"ABCD", "----", "----", "----"}},
      {"                            ABCDEFGHIJKL", 0, {"----", "----", "----", "----"}},
  };
  for (const Row& r : rows) {
    MGID ids[4];
    EXPECT_EQ(DSParseIdentifierList(r.text, ids), r.count) << '"' << r.text << '"';
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Id(ids[k]), r.ids[k]) << '"' << r.text << "\" " << k;
  }
  MGID ids[4];
  // A null text counts as an empty list and still fills the entries, which the spawn point test
  // below relies on.
  EXPECT_EQ(DSParseIdentifierList(nullptr, ids), 0);
  EXPECT_EQ(Id(ids[3]), "----");
}

// EFGH is second in the point's list and first in the definition's, so the match is by code and
// not by position.
TEST_F(EncounterTest, ADefinitionSpawnsOnlyWhereItSharesACode) {
  DSEncounterSpawnPoint point;
  DSParseIdentifierList("ABCD/EFGH", point.mIds);
  DSEncounterTargetDef def;
  DSParseIdentifierList("EFGH,IJKL", def.mIds);
  EXPECT_TRUE(DSEncounter::CanTargetDefUseSpawnPoint(def, point));
  // The result is an index into the definition's own codes. EFGH at 0 is shared and IJKL at 1 is
  // not, so 0 is the one right answer however the draw falls; eight draws give a wrong candidate a
  // chance to show.
  for (int draw = 0; draw < 8; ++draw)
    EXPECT_EQ(DSEncounter::GetIndexOfRandomTargetIDThatCanUseSpawnPoint(def, point), 0);
  DSEncounterTargetDef none;
  DSParseIdentifierList("AB, CDEF", none.mIds);
  EXPECT_FALSE(DSEncounter::CanTargetDefUseSpawnPoint(none, point));
  DSEncounterSpawnPoint empty;
  DSParseIdentifierList(nullptr, empty.mIds);
  EXPECT_FALSE(DSEncounter::CanTargetDefUseSpawnPoint(none, empty)) << "\"----\" matches nothing";
}

TEST_F(EncounterTest, TheCourseIsReadFromTheDatabaseByPlayerCount) {
  ASSERT_TRUE(LoadDb(kCourse));
  game_->mCourseName = "course00";
  Boards();
  // The player count has to be set before Encounters() reads the course, because it decides which
  // target definitions are kept.
  for (int players : {1, 2}) {
    game_->mPlayerCount = players;
    DSEncounterManager* e = Encounters();
    ASSERT_EQ(e->GetCount(), 3);
    EXPECT_EQ(e->GetEncounter(0)->mWeapons, Enums::DS_WEAPONS_SHIELD_ONLY);
    EXPECT_TRUE(e->GetEncounter(0)->mShowCleared);
    EXPECT_EQ(e->GetEncounter(0)->mHealthChance, 100);
    EXPECT_EQ(e->GetEncounter(1)->mTransitionDuration, 3000);
    const DSEncounter& e1 = *e->GetEncounter(1);
    ASSERT_EQ(e1.mNumSpawnPoints, 2);
    EXPECT_TRUE(Near(e1.mSpawnPoints[1].mPos, hmVector3(-39.0f, 0.5f, -6.0f)));
    EXPECT_EQ(Id(e1.mSpawnPoints[1].mIds[1]), "IJKL");
    EXPECT_EQ(e1.mNumTargetDefs, players == 1 ? 2 : 3) << "the threshold-1 definition needs two players";
    EXPECT_EQ(e->GetEncounter(2)->mHighestSequence, 1);
    EXPECT_TRUE(Near(e->GetEncounter(0)->mCameraPos, hmVector3(-40.0f, 1.2f, 20.0f)));
    // Taken down by hand so that the second pass reads the course afresh for two players instead
    // of meeting the list made for one.
    game_->mEncounterManager->UnInitialize();
    delete game_->mEncounterManager;
    game_->mEncounterManager = nullptr;
  }
}

TEST_F(EncounterTest, AChildNotNamedAsAnEncounterEndsTheSearchWithALine) {
  // Appends a fourth child to the course. Its name does not fit the encounters' pattern, so the
  // three real ones load and the difference between 4 and 3 is printed.
  ASSERT_TRUE(LoadDb(std::string(kCourse) + "collection mg_dartshootout course00bogus : course00\n"));
  game_->mCourseName = "course00";
  DSEncounterManager* e = Encounters();
  EXPECT_EQ(e->GetCount(), 3);
  EXPECT_NE(attribtest::Printed().find("course00 has 4 children but only 3 encounters"), std::string::npos)
      << attribtest::Printed();
}

TEST_F(EncounterTest, ThreeEncountersRunWithTheWalksBetweenThem) {
  DSDartGun* gun = Gun(0);
  DSEncounterManager* e = Encounters();
  // The two numbers after the vectors are the encounter's time limit and the walk that leads to
  // it, both in milliseconds. With no targets added, the time limit is what ends each encounter
  // here.
  e->AddEncounter(hmVector3(0, 1, 0), hmVector3(0, 1, -1), 100, 0, Enums::DS_WEAPONS_DARTS_AND_SHIELD);
  e->AddEncounter(hmVector3(0, 1, -5), hmVector3(0, 1, -6), 100, 500, Enums::DS_WEAPONS_SHIELD_ONLY);
  e->AddEncounter(hmVector3(0, 1, -9), hmVector3(0, 1, -10), 100, 300, Enums::DS_WEAPONS_NO_SHIELD);
  // A limit has to be passed, not just reached: at 100 of 100 ms the encounter still runs, and the
  // 1 ms that follows ends it. The walk of 500 ms behaves the same way, ending at 501.
  e->Update(100);
  EXPECT_EQ(e->mPhase, DSEncounterManager::PHASE_ENCOUNTER) << "encounter 0 runs from the start";
  e->Update(1);
  // The index moves on as the walk begins, so during a walk it already names the encounter ahead.
  // The guns go down for the walk and come up again when that encounter starts.
  EXPECT_EQ(e->mIndex, 1);
  EXPECT_EQ(e->mPhase, DSEncounterManager::PHASE_TRANSITION);
  EXPECT_EQ(gun->mRaise.mState, DSDartGunTransition::LOWERING);
  e->Update(500);
  EXPECT_EQ(e->mPhase, DSEncounterManager::PHASE_TRANSITION) << "the walk takes encounter 1's transition";
  e->Update(1);
  EXPECT_EQ(e->mPhase, DSEncounterManager::PHASE_ENCOUNTER);
  EXPECT_EQ(gun->mRaise.mState, DSDartGunTransition::RAISING);
  EXPECT_TRUE(game_->IsEncounterShieldOnly());
  // 101 ms ends encounter 1 and 301 ms ends the 300 ms walk to encounter 2.
  e->Update(101);
  e->Update(301);
  EXPECT_EQ(e->mIndex, 2);
  EXPECT_TRUE(game_->mNoShield);
  EXPECT_FALSE(e->mCourseFinished);
  e->Update(101);
  EXPECT_TRUE(e->mCourseFinished);
  EXPECT_EQ(e->mIndex, 2) << "the index stays at the last encounter";
  EXPECT_TRUE(e->AreAllTargetsEliminated());
}

TEST_F(EncounterTest, SequencesStartWhenTheHostilesBeforeThemAreGone) {
  Boards();
  DSEncounterManager* e = Encounters();
  DSEncounter* enc = e->AddEncounter(hmVector3(0, 1, 0), hmVector3(0, 1, -1), 100000, 0,
                                     Enums::DS_WEAPONS_DARTS_AND_SHIELD);
  const MGID host("HOST"), none = DSEmptyID(), innocent("IJKL");
  for (int i = 0; i < 3; ++i) enc->AddSpawnPoint(host, innocent, none, none, float(i), 0.5f, -5.0f);
  // The last two arguments are the sequence and the delay in milliseconds within it. Sequence 0
  // holds a hostile and an innocent; sequence 1 holds a hostile at 0 and another at 1500.
  enc->AddTargetDef(host, none, none, none, 0, 0);
  enc->AddTargetDef(innocent, none, none, none, 0, 0);
  enc->AddTargetDef(host, none, none, none, 1, 0);
  enc->AddTargetDef(host, none, none, none, 1, 1500);
  EXPECT_TRUE(enc->mTargetDefs[1].mInnocent);
  e->Update(16);
  EXPECT_TRUE(enc->mTargetDefs[0].mSpawned);
  EXPECT_TRUE(enc->mTargetDefs[1].mSpawned) << "innocents spawn with their sequence";
  EXPECT_FALSE(enc->mTargetDefs[2].mSpawned);
  EXPECT_FALSE(enc->AreAllTargetsEliminated());

  // The hostile board of sequence 0 is knocked down and gone.
  DSTarget* first = game_->GetTarget(enc->mTargetDefs[0].mTarget);
  ASSERT_NE(first, nullptr);
  // Marking the target and updating the manager by 0 ms frees it without moving any clock, so the
  // delays below can be counted exactly.
  first->mPendingDestruction = true;
  game_->mTargetManager->Update(0);
  e->Update(16);
  EXPECT_EQ(enc->mCurrentSequence, 1);
  EXPECT_FALSE(enc->mTargetDefs[2].mSpawned) << "the sequence timer starts again at 0";
  // The sequence timer now goes from 0 to 16, which lets the delay of 0 through. Adding 1483 makes
  // 1499, still short of 1500, and 2 more make 1501.
  e->Update(16);
  EXPECT_TRUE(enc->mTargetDefs[2].mSpawned);
  e->Update(1483);
  EXPECT_FALSE(enc->mTargetDefs[3].mSpawned);
  e->Update(2);
  EXPECT_TRUE(enc->mTargetDefs[3].mSpawned);
  EXPECT_EQ(game_->mTargetManager->GetTarget(enc->mTargetDefs[3].mTarget) != nullptr, true);

  // With the highest sequence reached and none of its targets left, the next update ends the
  // encounter long before its 100000 ms limit. There is no second encounter, so the course
  // finishes in the same update and the index stays at 0.
  game_->DestroyAllTargets();
  e->Update(16);
  EXPECT_TRUE(enc->mDone) << "the innocent does not hold the encounter";
  EXPECT_EQ(e->mIndex, 0);
  EXPECT_TRUE(e->mCourseFinished);
}

TEST_F(EncounterTest, TheClearedMessageGivesTheBonusesFrom250To2500Ms) {
  Team();
  // Starting at 5 keeps the bonus of 2 clear of the upper limit of 10, which would hide part of
  // it.
  game_->SetTeamHealth(5);
  DSDartGun* gun = Gun(0);
  DSEncounterManager* e = Encounters();
  DSEncounter* enc = e->AddEncounter(hmVector3(0, 1, 0), hmVector3(0, 1, -1), 10, 0, Enums::DS_WEAPONS_DARTS_AND_SHIELD);
  enc->SetPostEncounterInfo(true, 100, 0);
  // A long walk to a second encounter keeps the course from finishing while the message runs.
  e->AddEncounter(hmVector3(0, 1, -5), hmVector3(0, 1, -6), 100000, 100000, Enums::DS_WEAPONS_DARTS_AND_SHIELD);
  e->Update(11);  // the first encounter times out; its frame counts towards the message
  ASSERT_EQ(e->mIndex, 1);
  // 11 + 239 = 250 ms is not yet enough; the message and its bonuses come at 251.
  e->Update(239);
  EXPECT_FALSE(e->mClearedShown);
  EXPECT_EQ(game_->GetTeamHealth(), 5);
  e->Update(1);
  EXPECT_TRUE(e->mClearedShown);
  EXPECT_EQ(e->mClearedKind, 0);
  EXPECT_EQ(game_->GetTeamHealth(), 7) << "a chance of 100 always gives the health bonus";
  EXPECT_FALSE(gun->mFullAuto) << "a chance of 0 never gives full auto";
  // 251 + 2248 = 2499 ms still shows the message and 2500 hides it. Health is still 7 at the end,
  // so the bonus was given once and not on each update.
  e->Update(2248);
  EXPECT_TRUE(e->mClearedShown);
  e->Update(1);
  EXPECT_FALSE(e->mClearedShown);
  EXPECT_EQ(game_->GetTeamHealth(), 7);
}

TEST_F(EncounterTest, TheLeaderIsShownOnlyWhenOnePlayerLeads) {
  Team();
  game_->mPlayerCount = 2;
  DSEncounterManager* e = Encounters();
  struct Row {
    int a, b, leader;
  } rows[] = {{30, 30, -1}, {10, 40, 1}, {0, 0, -1}};
  for (const Row& r : rows) {
    // Clears the scores between rows. Without it the 0 and 0 row would start from 40 and 70 and
    // find player 1 leading.
    game_->mTeam->Initialize(false, false);
    game_->AddScore(0, r.a);
    game_->AddScore(1, r.b);
    // Enters the leader phase directly, without running an encounter or its cleared message. A tie
    // leaves the phase in the first update; a leader is held until the second.
    e->mLeaderPhase = true;
    e->mLeaderTimer = 0;
    e->UpdatePostEncounter(101);
    EXPECT_EQ(e->mLeader, r.leader) << r.a << " " << r.b;
    EXPECT_EQ(e->mLeaderPhase, r.leader >= 0);
    e->UpdatePostEncounter(2000);
    EXPECT_EQ(e->mLeader, -1);
    EXPECT_FALSE(e->mLeaderPhase);
  }
}

TEST(DartShootoutCameraTest, TheWalkBobsUpAndDownOneStepAFrame) {
  DartShootoutCamera camera;
  camera.SetPos(hmVector3(0.0f, 1.0f, 0.0f));
  camera.SetTarget(hmVector3(0.0f, 1.0f, -1.0f));
  // 320 ms is twenty updates of 16 ms. The height moves by 0.01 an update: six up to 0.06, ten
  // down to -0.04 and four back to 0.
  camera.GenerateWalkEffect(16 * 20);
  const float heights[] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f,
                           0.01f, 0.0f,  -0.01f, -0.02f, -0.03f, -0.04f, -0.03f, -0.02f, -0.01f, 0.0f};
  for (float h : heights) {
    camera.Update(16);
    EXPECT_NEAR(camera.GetPos(false).y - 1.0f, h, 1e-4f);
    // The target rises and falls with the position, so the bob shifts the view without tilting it.
    EXPECT_NEAR(camera.GetTarget(false).y - 1.0f, h, 1e-4f);
  }
  EXPECT_FALSE(camera.mWalkActive);
  camera.Update(16);
  EXPECT_NEAR(camera.GetPos(false).y, 1.0f, 1e-4f) << "the last offset stays";
  // An unpaused update would lift the camera by 0.01, a hundred times the tolerance, so an
  // unchanged height shows that the pause holds.
  camera.mPaused = true;
  camera.GenerateWalkEffect(100);
  camera.Update(16);
  EXPECT_NEAR(camera.GetPos(false).y, 1.0f, 1e-4f) << "a paused camera does nothing";
  // Looking along -z counts as 180 degrees.
  EXPECT_NEAR(camera.GetTotalCameraRotation(), 180.0f, 1e-3f);
}

TEST_F(EncounterTest, ACourseWithoutEncountersOrADifficultyOutOfRangeIsNotPlayed) {
  ASSERT_TRUE(LoadDb("class mg_dartshootout\ncollection mg_dartshootout course00\nint32[] TimeLimit = 90\n"));
  struct Row {
    int difficulty;
    const char* line;
  } rows[] = {{0, "the course has no encounters"}, {4, "a difficulty outside 0 to 3"}};
  for (const Row& r : rows) {
    // Emptied for each row, so that a line printed by the row before cannot satisfy the search.
    attribtest::Printed().clear();
    auto game = std::make_unique<MGDartShootout>(nullptr);
    // Each row starts a game of its own through the full Initialize, and the world has to point at
    // it meanwhile. The fixture's game is put back at the end of the pass, before the local one is
    // deleted, so the world is not left with a dangling pointer.
    world_.mActiveMinigame = game.get();
    game->mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(r.difficulty);
    game->Initialize(nullptr);
    EXPECT_EQ(game->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN) << r.line;
    EXPECT_NE(attribtest::Printed().find(r.line), std::string::npos) << attribtest::Printed();
    EXPECT_EQ(game->Update(16), WorldMan::kEnded);
    EXPECT_EQ(game->mResult, 2) << "the world comes back not won";
    game->UnInitialize();
    world_.mActiveMinigame = game_.get();
  }
}

}  // namespace
}  // namespace dartstest
