// Targets: definitions from the database, paths in the camera's frame, the
// boards' motions, hits and time-outs, handles and the megashot's list.
#include <gtest/gtest.h>

#include <string>

#include "dartshootout_fixture.h"

namespace dartstest {
namespace {

// A flip board lies flat at minus this angle and stands upright at 0.
constexpr float kHalfPi = 1.57079632679489662f;

class TargetTest : public DartShootoutTest {
 protected:
  // Goes through the manager, so the board has a handle and an entry like one in play. The cast
  // holds for board types alone; do not pass the identifier of a character target. The result is
  // null when the manager has no such target.
  DSTargetPinup* AddBoard(DSTargetManager* targets, const char* id, int delay = 0) {
    const GUID g = targets->AddTarget(MGID(id), hmVector3(0.0f, 1.0f, -5.0f), hmMatrix4(Vorn::Math::MATRIX44_IDENTITY),
                                      delay);
    return static_cast<DSTargetPinup*>(targets->GetTarget(g));
  }
};

TEST_F(TargetTest, DefinitionsAreReadFromTheTargetsChildren) {
  ASSERT_TRUE(LoadDb(R"(
class mg_dartshootout
collection mg_dartshootout targets
collection mg_dartshootout board_a : targets
string TargetID = "HOST"
int32[] TargetType = 2
int32[] Health = 3
int32[] Lifetime = 4000
float[] EnterSpeed = 0.01
hmVector3[] ActiveEndOffset = (1 0 0)
bool[] ActiveLoop = true
collection mg_dartshootout board_b : targets
int32[] TargetType = 1
collection mg_dartshootout board_c : targets
string TargetID = "ABC"
collection mg_dartshootout diff_level_easy
)"));
  // Set before Targets() reads the definitions, because each one copies the points of its type at
  // that moment. Index 2 is the TargetType of board_a.
  game_->mScoring.mTargetPoints[2] = 25;
  DSTargetManager* targets = Targets();
  // diff_level_easy is not a child of targets, so it is not counted.
  ASSERT_EQ(targets->GetDefCount(), 3);
  const DSTargetDef* a = targets->GetTargetDef(MGID("HOST"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mTargetType, Enums::DS_TARGET_HOSTILE_FLIP);
  EXPECT_EQ(a->mHealth, 3);
  EXPECT_EQ(a->mLifetime, 4000);
  EXPECT_EQ(a->mPoints, 25) << "the points of the type, taken when read";
  EXPECT_FLOAT_EQ(a->mEnterSpeed, 0.01f);
  EXPECT_TRUE(a->mActiveLoop);
  int empty = 0;
  for (int i = 0; i < targets->GetDefCount(); ++i) empty += targets->GetDef(i).mTargetID == DSEmptyID();
  EXPECT_EQ(empty, 2) << "a missing identifier and \"ABC\" are both \"----\"";
}

TEST_F(TargetTest, MoreThan128TargetCollectionsStopAtTheTableWithALine) {
  std::string text = "class mg_dartshootout\ncollection mg_dartshootout targets\n";
  // Two children more than the table holds: the first 128 are kept, and the rest are reported
  // instead of written past its end.
  for (int i = 0; i < 130; ++i) text += "collection mg_dartshootout t" + std::to_string(i) + " : targets\n";
  ASSERT_TRUE(LoadDb(text));
  EXPECT_EQ(Targets()->GetDefCount(), 128);
  EXPECT_NE(attribtest::Printed().find("more than 128 target definitions"), std::string::npos);
}

TEST_F(TargetTest, OffsetsAreRebasedOnTheCamerasAxesWithWorldUp) {
  game_->mY = hmVector3(0.0f, 0.8f, 0.6f);
  // Scaling the camera's axis alone would give a height of 0.8. The height follows world up, so it
  // is the full 1.0, while the axis still adds its 0.6 along z.
  EXPECT_TRUE(Near(DSTarget::Rebase(hmVector3(0.0f, 1.0f, 0.0f), hmVector3(0.0f, 0.0f, 0.0f)),
                   hmVector3(0.0f, 1.0f, 0.6f)));
  game_->mX = hmVector3(0.0f, 0.0f, -1.0f);
  // The x offset follows the camera's x axis: (1, 1, 1) + 2 x (0, 0, -1) = (1, 1, -1).
  EXPECT_TRUE(Near(DSTarget::Rebase(hmVector3(2.0f, 0.0f, 0.0f), hmVector3(1.0f, 1.0f, 1.0f)),
                   hmVector3(1.0f, 1.0f, -1.0f)));
}

TEST_F(TargetTest, PathsCompleteOrRunBackAndForth) {
  DSTargetDef d;
  d.mActiveEndOffset = hmVector3(1.0f, 0.0f, 0.0f);
  d.mActiveSpeed = 2.0f;
  d.mActiveLoop = true;
  DSTargetPinup board;
  board.Initialize(&d, hmVector3(0.0f, 0.0f, 0.0f), hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  board.mPos = hmVector3(0.0f, 0.0f, 0.0f);
  // A path of length 0 has to complete in its first step and leave the position unchanged, since
  // there is no distance to divide by.
  board.SetTranslationState(DSTarget::Enter);  // start and end both at the base: length 0
  EXPECT_TRUE(board.SetTranslatedPosAndReturnComplete(16));
  EXPECT_EQ(board.mTransState, DSTarget::Complete);
  EXPECT_TRUE(Near(board.mPos, hmVector3(0.0f, 0.0f, 0.0f)));

  board.SetTranslationState(DSTarget::Active);
  // The active speed is in units per second: 0.25 s x 2 = 0.5. The path is 1 long and reaches its
  // end at 500 ms, but a looping path does not report completion there.
  EXPECT_FALSE(board.SetTranslatedPosAndReturnComplete(250));
  EXPECT_TRUE(Near(board.mPos, hmVector3(0.5f, 0.0f, 0.0f)));
  EXPECT_FALSE(board.SetTranslatedPosAndReturnComplete(250));
  EXPECT_TRUE(Near(board.mPos, hmVector3(1.0f, 0.0f, 0.0f))) << "at its end after 0.5 s";
  // One of the two 100 ms steps goes into turning round at the end; the other moves the board back
  // by 0.1 s x 2 = 0.2, to 0.8.
  EXPECT_FALSE(board.SetTranslatedPosAndReturnComplete(100));
  EXPECT_FALSE(board.SetTranslatedPosAndReturnComplete(100));
  EXPECT_TRUE(Near(board.mPos, hmVector3(0.8f, 0.0f, 0.0f))) << "and back";
  // With the loop switched off, the leg under way is the last. 1000 ms is more than it needs, so
  // the board must stop at the base and not run past it.
  board.mPathLoop = false;
  EXPECT_TRUE(board.SetTranslatedPosAndReturnComplete(1000));
  EXPECT_TRUE(Near(board.mPos, hmVector3(0.0f, 0.0f, 0.0f)));
  // This board was initialized by hand and belongs to no manager, so the test has to release it
  // itself.
  board.UnInitialize();
}

TEST_F(TargetTest, AFlipBoardRisesAtItsEnterSpeed) {
  DSTargetManager* targets = Targets();
  DSTargetDef d = Board("FLIP", Enums::DS_TARGET_HOSTILE_FLIP);
  d.mEnterSpeed = 0.01f;
  targets->AddDef(d);
  DSTargetPinup* board = AddBoard(targets, "FLIP");
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->mSpawned);
  // The first update spawns the board and already turns it. The enter speed is in radians per
  // millisecond, so each step adds 0.01 x 16 = 0.16 and nine steps bring -1.5708 to -0.1308.
  for (int i = 0; i < 9; ++i) board->Update(16);
  EXPECT_TRUE(board->mSpawned);
  EXPECT_NEAR(board->mFlipAngle, -kHalfPi + 0.16f * 9.0f, 1e-4f);
  EXPECT_NEAR(board->mFlipAngle, -0.1308f, 1e-4f);
  EXPECT_EQ(board->mBoardState, DSTargetPinup::RISING);
  // A tenth full step would overshoot to +0.0292. The angle is held at exactly 0, which is why it
  // is compared without a tolerance, and the board goes over to its active path.
  board->Update(16);
  EXPECT_EQ(board->mFlipAngle, 0.0f);
  EXPECT_EQ(board->mBoardState, DSTargetPinup::UP);
  EXPECT_EQ(board->mTransState, DSTarget::Active);
}

TEST_F(TargetTest, ABoardWaitsForItsSpawnDelayAndCannotBeHitMeanwhile) {
  DSTargetManager* targets = Targets();
  targets->AddDef(Board("SLID", Enums::DS_TARGET_HOSTILE_SLIDE));
  DSTargetPinup* board = AddBoard(targets, "SLID", 100);
  // The delay counts as over when it is reached: 99 ms is too early and 100 spawns the board.
  // Until then darts pass, though the target already has its entry.
  board->Update(99);
  EXPECT_FALSE(board->mSpawned);
  EXPECT_FALSE(board->SetCollided(0));
  board->Update(1);
  EXPECT_TRUE(board->mSpawned);
  EXPECT_TRUE(board->SetCollided(0));
}

TEST_F(TargetTest, HitsKnockBoardsDownAndScore) {
  Team();
  DSTargetManager* targets = Targets();
  DSTargetDef tough = Board("TUFF", Enums::DS_TARGET_HOSTILE_SLIDE, 3);
  tough.mPoints = 50;
  targets->AddDef(tough);
  DSTargetDef innocent = Board("INNO", Enums::DS_TARGET_INNOCENT_BOARD, 1);
  innocent.mPoints = -20;
  targets->AddDef(innocent);

  DSTargetPinup* board = AddBoard(targets, "TUFF");
  // An update of 0 ms spawns the board without using up any of its time, so it can be hit at once.
  board->Update(0);
  EXPECT_TRUE(board->SetCollided(0));
  EXPECT_EQ(board->mHealth, 2);
  EXPECT_EQ(board->mBoardState, DSTargetPinup::UP) << "a board that survives the dart still counts a hit";
  // The upgrade makes one dart take at least 3 health, where a plain dart took 1. The points come
  // with the knock-down: the first board was hit but survived, so the score is 50 and not 100.
  game_->mDamageUpgrade = true;
  DSTargetPinup* other = AddBoard(targets, "TUFF");
  other->Update(0);
  EXPECT_TRUE(other->SetCollided(0));
  EXPECT_EQ(other->mBoardState, DSTargetPinup::KNOCKED_DOWN) << "health 3 falls to one big dart";
  EXPECT_EQ(game_->GetScore(0), 50);
  EXPECT_FALSE(other->SetCollided(0)) << "a dart into a knocked-down board is a miss";
  EXPECT_EQ(game_->mTeam->GetRecord(0).mGoodPopups, 1);

  DSTargetPinup* kid = AddBoard(targets, "INNO");
  kid->Update(0);
  // The argument is the player who fired. Player 1 starts at 0, so the innocent's -20 is held at
  // 0, but the bad hit is still recorded.
  kid->SetCollided(1);
  EXPECT_EQ(game_->mTeam->GetRecord(1).mBadPopups, 1);
  EXPECT_EQ(game_->GetScore(1), 0) << "scores do not go below 0";

  // Knocked down for 500 ms, then lowering at once; gone when it is down.
  other->Update(499);
  EXPECT_EQ(other->mBoardState, DSTargetPinup::KNOCKED_DOWN);
  other->Update(1);
  EXPECT_EQ(other->mBoardState, DSTargetPinup::LOWERING);
  // The wait before lowering is 0 after a hit; a board that times out while rising gets 400 ms, as
  // the next test shows.
  EXPECT_EQ(other->mLoweringPause, 0);
}

TEST_F(TargetTest, ABoardTimingOutWhileRisingLowersAfter400Ms) {
  DSTargetManager* targets = Targets();
  DSTargetDef d = Board("FLIP", Enums::DS_TARGET_HOSTILE_FLIP);
  d.mEnterSpeed = 0.001f;
  d.mLeaveSpeed = 0.01f;
  d.mLifetime = 100;
  targets->AddDef(d);
  DSTargetPinup* board = AddBoard(targets, "FLIP");
  // Copied now because the manager deletes the board later in the test, after which its pointer
  // must not be read.
  const GUID id = board->mGuid;
  // The lifetime of 100 ms ends after a turn of just 0.001 x 100 = 0.1 radians, so the board is
  // caught while still rising.
  board->Update(50);
  board->Update(50);
  EXPECT_EQ(board->mBoardState, DSTargetPinup::LOWERING);
  EXPECT_EQ(board->mLoweringPause, 400);
  const float angle = board->mFlipAngle;
  board->Update(399);
  EXPECT_EQ(board->mFlipAngle, angle) << "the pause holds it";
  // This update uses up the last millisecond of the pause; the one after it starts to turn the
  // board back.
  board->Update(1);
  board->Update(16);
  EXPECT_LT(board->mFlipAngle, angle);
  // Runs through the manager this time, as it is the manager that frees a board once it is down.
  // Updating the board alone would leave its entry taken.
  for (int i = 0; i < 20; ++i) targets->Update(16);
  EXPECT_EQ(targets->GetTarget(id), nullptr) << "down and freed";
}

TEST_F(TargetTest, HandlesFindOnlyTheirOwnTarget) {
  DSTargetManager* targets = Targets();
  targets->AddDef(Board("SLID", Enums::DS_TARGET_HOSTILE_SLIDE));
  EXPECT_EQ(targets->GetTarget(GUID_BAD), nullptr);
  const GUID first = targets->AddTarget(MGID("SLID"), hmVector3(0, 0, 0), hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  EXPECT_EQ(first.GetSlot(), 0);
  targets->DestroyAllTargets();
  const GUID second = targets->AddTarget(MGID("SLID"), hmVector3(0, 0, 0), hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  EXPECT_EQ(second.GetSlot(), 0) << "the entry is reused";
  // Both handles name slot 0 and differ in their serial, so the old one cannot reach the target
  // that took its place.
  EXPECT_EQ(targets->GetTarget(first), nullptr);
  EXPECT_NE(targets->GetTarget(second), nullptr);
}

TEST_F(TargetTest, UnknownIdentifiersAndTypesMakeNoTarget) {
  DSTargetManager* targets = Targets();
  targets->AddDef(Board("ODD!", static_cast<Enums::DSTargetType>(15)));
  targets->AddDef(Board("KIDS", Enums::DS_TARGET_CHARACTER_STAND));
  const hmMatrix4 identity(Vorn::Math::MATRIX44_IDENTITY);
  EXPECT_EQ(targets->AddTarget(MGID("NONE"), hmVector3(0, 0, 0), identity, 0), GUID_BAD);
  EXPECT_EQ(targets->AddTarget(MGID("ODD!"), hmVector3(0, 0, 0), identity, 0), GUID_BAD);
  EXPECT_NE(targets->AddTarget(MGID("KIDS"), hmVector3(0, 0, 0), identity, 0), GUID_BAD) << "a character target";
  EXPECT_FALSE(targets->IsTargetInnocent(MGID("NONE")));
  EXPECT_NE(attribtest::Printed().find("no target definition"), std::string::npos);
  // Frees the entry held by the character target, so that all 32 are open for the count below. The
  // 33rd request must return GUID_BAD.
  targets->DestroyAllTargets();
  for (int i = 0; i < 33; ++i) targets->AddDef(Board("SLID", Enums::DS_TARGET_HOSTILE_SLIDE));
  int made = 0;
  for (int i = 0; i < 33; ++i) made += targets->AddTarget(MGID("SLID"), hmVector3(0, 0, 0), identity, 0) != GUID_BAD;
  EXPECT_EQ(made, 32);
}

TEST_F(TargetTest, TheMegashotListRepeatsWhatItFound) {
  DSTargetManager* targets = Targets();
  targets->AddDef(Board("HOST", Enums::DS_TARGET_HOSTILE_FLIP));
  targets->AddDef(Board("INNO", Enums::DS_TARGET_INNOCENT_BOARD));
  const hmMatrix4 identity(Vorn::Math::MATRIX44_IDENTITY);
  GUID list[5];
  // Fills the list with a value the manager did not hand out, so that a list left alone can be
  // told from one that was written.
  for (GUID& g : list) g = GUID::FromValue(0x12345);

  const GUID i0 = targets->AddTarget(MGID("INNO"), hmVector3(0, 0, 0), identity, 0);
  targets->GetMegashotTarget(list, 4);
  EXPECT_EQ(list[0], GUID::FromValue(0x12345)) << "only innocents: the list is left alone";
  const GUID a = targets->AddTarget(MGID("HOST"), hmVector3(0, 0, 0), identity, 0);
  const GUID c = targets->AddTarget(MGID("HOST"), hmVector3(0, 0, 0), identity, 0);
  targets->GetMegashotTarget(list, 4);
  // Two hostiles for four places: the list starts over until the number asked for is reached. The
  // innocent holds the first entry, yet it is left out.
  const GUID twice[4] = {a, c, a, c};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(list[k], twice[k]) << k;
  const GUID d = targets->AddTarget(MGID("HOST"), hmVector3(0, 0, 0), identity, 0);
  targets->AddTarget(MGID("HOST"), hmVector3(0, 0, 0), identity, 0);
  // Four hostiles are live and three are asked for, so the first three in entry order are taken
  // and nothing is repeated.
  targets->GetMegashotTarget(list, 3);
  const GUID first3[3] = {a, c, d};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(list[k], first3[k]) << k;
  (void)i0;
}

}  // namespace
}  // namespace dartstest
