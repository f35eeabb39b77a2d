// The whole game on a written database with kids from the character
// manager: its set-up from the tunables, the faults it refuses or mends, and
// four computer kids against four through a best-of-3 at every difficulty.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/math/trig.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballai.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/core/attrib_fixture.h"
#include "world/WorldManager.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/ai/zizizurevor.h"
#include "world/charactermanager.h"

namespace {

using attribtest::AttribTest;

// The kids of the bestiary, all alike.
std::string Kids() {
  std::string text = "class bestiary\n";
  // The letters a to h give the eight names that the fixture's Teams helper looks up, four for
  // each side.
  for (char k = 'a'; k <= 'h'; ++k)
    text += std::string("collection bestiary kid_") + k +
            "\nstring asset_name = \"kid\"\nfloat personal_space = 0.3\nfloat height = 0.9\n";
  return text;
}

// The same value at the four difficulties.
std::string Row(int value) {
  // The settings hold one entry per difficulty, so Row(6) gives "6 6 6 6" and the choice of
  // difficulty does not change the count.
  const std::string v = std::to_string(value);
  return v + " " + v + " " + v + " " + v;
}

// One collection of the game's settings: `team` kids on the player's side
// and `balls` balls at every difficulty, the rest as the disc's tunables.
std::string Settings(const char* name, int team, int balls) {
  // The raw string is broken off twice to splice in the two rows that differ between collections.
  // Where the four entries of a line differ, the second is medium's: ai_throw_min_wait gives 500,
  // which the set-up test reads back.
  return std::string("collection mg_dodgeball ") + name + "\n" + R"(int32[] game_play_type = 1
int32[] game_play_win_value = 3 3 3 3
bool[] instant_opponent_revive = false false false false
uint32[] num_characters_player_team = )" + Row(team) + R"(
uint32[] num_characters_ai_team = 4 4 4 4
uint32[] number_balls = )" + Row(balls) + R"(
bool[] user_can_catch = true true true true
bool[] revive_on_catch = true true true true
bool[] user_eliminated_on_catch = false false false false
bool[] balls_on_ai_side_always = false false false false
uint32[] dodgeball_max_inactive_time = 5000 5000 5000 5000
float[] ai_movement_multiplier = 0.9 0.9 0.95 1.0
uint8[] ai_normal_catch_percentage = 20 30 40 50
uint8[] ai_power_catch_percentage = 10 20 30 40
uint8[] ai_power_upgrade_catch_percentage = 10 20 30 40
uint8[] ai_mega_catch_percentage = 5 15 25 35
uint8[] ai_bobble_catch_percentage = 50 50 40 30
uint8[] ai_bobble_catch_drop_percentage = 5 5 5 5
uint8[] ai_normal_block_percentage = 80 90 95 95
uint8[] ai_power_block_percentage = 70 85 85 90
uint8[] ai_power_upgrade_block_percentage = 70 85 85 90
uint8[] ai_mega_block_percentage = 60 75 75 80
uint8[] ai_normal_dodge_percentage = 40 60 75 85
uint8[] ai_power_dodge_percentage = 30 50 65 75
uint8[] ai_power_upgrade_dodge_percentage = 30 50 65 75
uint8[] ai_mega_dodge_percentage = 20 40 55 65
uint8[] ai_fake_throw_percentage = 10 20 25 30
uint8[] ai_power_throw_percentage = 25 25 35 45
uint8[] ai_power_upgrade_throw_percentage = 0 0 0 0
uint8[] ai_mega_throw_percentage = 60 80 80 90
uint8[] ai_target_percentage = 50 50 50 50
uint16[] ai_throw_min_wait = 700 500 400 300
uint16[] ai_throw_max_wait = 2500 2500 2000 1500
uint8[] ai_boost_attempt_percentage = 50 75 85 95
uint8[] ai_good_boost_percentage = 50 75 85 95
uint8[] ai_react_to_fake_percentage = 30 20 10 5
float[] ai_fake_detection_radius = 5.0 5.0 5.0 5.0
)";
}

// "tunables": a best-of-3, four a side, six balls; "endurance_dares" asks for
// a team of 5 and 9 balls; "team_flurry_dares" is the tunables again.
std::string Database() {
  // The class line has to stand before its collections. The scoring collection has other fields
  // than the three settings collections; its second hit_points entry is the 20 that the set-up
  // test expects at medium.
  return "\n" + Kids() + "class mg_dodgeball\n" + Settings("tunables", 4, 6) +
         Settings("endurance_dares", 5, 9) + Settings("team_flurry_dares", 4, 6) + R"(collection mg_dodgeball scoring
uint32[] hit_points = 10 20 30 40
uint32[] dodge_points = 5 10 15 20
uint32[] catch_points = 25 50 75 100
uint32[] block_points = 5 10 15 20
uint32[] powerhit_points = 15 30 45 60
)";
}

class MGDodgeballTest : public AttribTest {
 protected:
  // The pools are brought up before the game is allocated from one of them, and the database is
  // loaded before the bestiary is read. A failed load leaves SetUp at once with game_ still null,
  // which is one reason TearDown checks the pointer.
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(Database())));
    manager_.InitializeBE();
    ZizizurEvor::Create();
    MGDodgeball::Register();
    CameraManager::Create();
    game_ = new ("test", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGDodgeball(nullptr);
    game_->mCharacterManager = &manager_;
  }
  // The game goes first, while the camera manager, the brains' manager and the character manager
  // it uses still exist; the rest follows in the reverse order of SetUp. A test that destroys the
  // game itself must set game_ to null or it would be deleted twice.
  void TearDown() override {
    if (game_ != nullptr) {
      game_->UnInitialize();
      delete game_;
    }
    CameraManager::Destroy();
    ZizizurEvor::Destroy();
    manager_.UnInitialize();
    AttribTest::TearDown();
  }
  // Computer kids: `mates` on team 0 and `opponents` on team 1.
  void Teams(int mates, int opponents) {
    ::Teams teams;
    // Team 0 takes names from kid_a on and team 1 from kid_e on, so neither count may exceed 4: a
    // fifth mate would get kid_e, and a fifth opponent would read past the array.
    const char* names[] = {"kid_a", "kid_b", "kid_c", "kid_d", "kid_e", "kid_f", "kid_g", "kid_h"};
    for (int s = 0; s < mates; ++s) teams.Member(0, s) = TeamMember{bkIDatabase::GetKey(names[s]), 6, false};
    for (int s = 0; s < opponents; ++s) teams.Member(1, s) = TeamMember{bkIDatabase::GetKey(names[4 + s]), 6, false};
    game_->SetUpTeams(teams);
  }
  // Frames of 16 ms until the game reaches the state or the time runs out.
  bool RunUntil(int state, int maxMs) {
    // The state is tested before each frame, so one already reached costs no time, and once more
    // after the last frame. A state that is entered and left within a single Update goes unseen.
    for (int ms = 0; ms < maxMs; ms += 16) {
      if (game_->mGameState == state) return true;
      game_->Update(16);
    }
    return game_->mGameState == state;
  }
  CharacterManager manager_;
  MGDodgeball* game_ = nullptr;
};

TEST_F(MGDodgeballTest, TheTunablesSetUpFourASideWithSixBallsOnTheCourt) {
  Teams(4, 4);
  // The difficulty is set before Initialize because that call picks the entries of the settings by
  // it.
  game_->SetDifficulty(Enums::DIFFICULTY_MEDIUM);
  game_->Initialize(nullptr);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_PREGAME);
  EXPECT_EQ(game_->GetGamePlayType(), MGDodgeball::BEST_OF_N_ROUNDS);
  EXPECT_EQ(game_->mRoundsToPlay, 3);
  EXPECT_EQ(game_->GetTeamSize(0), 4);
  EXPECT_EQ(game_->GetTeamSize(1), 4);
  EXPECT_EQ(game_->GetNumBalls(), 6);
  EXPECT_EQ(game_->mHitPoints, 20) << "scoring at the medium index";
  EXPECT_EQ(game_->mCameraType, CAMERA_DODGEBALL);
  // The level-0 court in the school's south yard: slot 0 of team 0 at court (-4.32, 0, -0.728).
  const DodgeballCharacter* kid = game_->GetDodgeballCharacter(0, 0);
  ASSERT_NE(kid, nullptr);
  // The kid stands in the world's space, so the place is turned back into the court's before it is
  // compared with the layout.
  const hmVector3 c = game_->GetCourt()->ToCourt(kid->GetPos());
  EXPECT_NEAR(c.x, -4.32f, 1e-3f);
  EXPECT_NEAR(c.z, -0.728f, 1e-3f);
  EXPECT_NE(kid->GetAIEntity(), nullptr);
  EXPECT_EQ(kid->GetAIEntity()->GetDifficulty().mThrowMinWait, 500) << "medium's wait from the tunables";
  // The computer's team has boost, and mega and power by its percentages; no upgrade.
  EXPECT_TRUE(game_->CharacterHasBoostAbility(1));
  EXPECT_TRUE(game_->CharacterHasMegaThrowAbility(1));
  EXPECT_TRUE(game_->CharacterHasPowerThrowAbility(1));
  // The upgrade's throw percentage is 0 at every difficulty in the written settings, so the
  // computer's team must not have the ability.
  EXPECT_FALSE(game_->CharacterHasPowerThrowUpgradeAbility(1));
  EXPECT_TRUE(game_->CharacterHasFakeThrowAbility(0));
  EXPECT_NE(CameraManager::Get()->GetDodgeballCamera(0), nullptr);
}

TEST_F(MGDodgeballTest, TooManyBallsOrTooLargeATeamAreClampedWithALine) {
  Teams(4, 4);
  // This dare leads to the collection that asks for 5 kids and 9 balls, as the two printed lines
  // below confirm. It has to be set before Initialize, which reads the settings.
  game_->SetDareType(static_cast<Enums::MiniGameDareType>(38));
  game_->Initialize(nullptr);
  EXPECT_EQ(game_->GetNumBalls(), 6);
  EXPECT_EQ(game_->GetTeamSize(0), 4);
  EXPECT_NE(attribtest::Printed().find("9 balls asked for"), std::string::npos) << attribtest::Printed();
  EXPECT_NE(attribtest::Printed().find("team 0 of 5 asked for"), std::string::npos) << attribtest::Printed();
  // Both requests are cut down, to 6 balls and 4 kids, and the game still goes on to its pregame.
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_PREGAME);
}

TEST_F(MGDodgeballTest, AShortTeamPlaysWithTheKidsItHas) {
  Teams(4, 2);
  game_->Initialize(nullptr);
  EXPECT_EQ(game_->GetTeamSize(1), 2);
  EXPECT_NE(attribtest::Printed().find("team 1 has 2 of its 4 kids"), std::string::npos) << attribtest::Printed();
  // Placed as a team of two: court z -3.64 + 7.28 x 2 / 3 and x 1 / 3 for team 1 (even size: +1).
  const hmVector3 c = game_->GetCourt()->ToCourt(game_->GetDodgeballCharacter(1, 0)->GetPos());
  // In numbers, z is -3.64 + 4.853 = 1.213. Placing by the 4 kids asked for, rather than the 2
  // present, would give another spot.
  EXPECT_NEAR(c.z, -3.64f + 7.28f * 2.0f / 3.0f, 1e-3f);
  // The queue can hold the whole (short) team: the survival end test can end early.
  game_->mGamePlayType = MGDodgeball::TIME_SURVIVE;
  // The limit is in seconds and no Update runs before the check, so the win below can only come
  // from all four kids of team 0 being out.
  game_->mTimeLimit = 100;
  game_->mGameState = Minigame::MGSTATE_GAME;
  for (int i = 0; i < 4; ++i) game_->GetDodgeballCharacter(0, i)->Eliminate();
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mWinningTeam, 1);
}

TEST_F(MGDodgeballTest, WithNoOpponentOrNoCourtTheGameEndsUnplayedAndNotWon) {
  struct Case {
    int opponents, level;
    const char* line;
  };
  for (const Case c : {Case{0, 0, "a team has no kid"}, Case{4, 3, "level 3 has no court"}}) {
    Teams(4, c.opponents);
    game_->SetLevel(c.level);
    // The set-up reports the fault with a printed line and goes straight to waiting for the
    // tear-down, so the next Update already returns kEnded. The result must not read as won, or a
    // match nobody played would count as a victory.
    game_->Initialize(nullptr);
    EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
    EXPECT_NE(attribtest::Printed().find(c.line), std::string::npos) << attribtest::Printed();
    EXPECT_EQ(game_->Update(16), WorldMan::kEnded);
    EXPECT_NE(game_->mResult, WorldMan::kResultWon);
    game_->UnInitialize();
    delete game_;
    // Each case needs an untouched game. The last one made here is left for the fixture's TearDown
    // to destroy.
    game_ = new ("test", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGDodgeball(nullptr);
    game_->mCharacterManager = &manager_;
  }
}

TEST_F(MGDodgeballTest, WithoutAnAIEntityAKidIsOnlySteeredByItsPlayer) {
  // Destroying the brains' manager before Initialize is what leaves the kids without a brain; the
  // team set-up itself is the usual one.
  ZizizurEvor::Destroy();
  Teams(2, 2);
  game_->Initialize(nullptr);
  EXPECT_EQ(game_->GetDodgeballCharacter(1, 0)->GetAIEntity(), nullptr);
  game_->OnPlay();
  EXPECT_TRUE(RunUntil(Minigame::MGSTATE_GAME, 40000));
  // A hundred frames are 1.6 seconds of play. With no brain on either side and no player, the
  // state must simply hold.
  for (int i = 0; i < 100; ++i) game_->Update(16);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME) << "nobody throws";
  // TearDown destroys the manager again, so it has to exist by then.
  ZizizurEvor::Create();
}

TEST_F(MGDodgeballTest, ThePlayersOwnKidIsHandedBackWhenTheGameEnds) {
  const hmVector3 at(0, 0, 0);
  // This kid belongs to the world, not to the game: he is already player 0's character before the
  // teams are set up.
  Character* own = manager_.SpawnCharacter(bkIDatabase::GetKey("kid_a"), &at, nullptr, 0, true, 0, -1);
  ASSERT_EQ(manager_.GetPlayerCharacter(0), own);
  ::Teams teams;
  teams.mNumPlayers = 1;
  // The player's own entry carries key 0 rather than a bestiary key, and the game fills it with
  // the kid the player already steers. The plain name Teams works here although the fixture has a
  // method of that name, because a name before :: is looked up among types and namespaces only.
  teams.Member(0, 0) = TeamMember{0, Teams::CONTROL_PLAYER, false};
  teams.Member(0, 1) = TeamMember{bkIDatabase::GetKey("kid_b"), Teams::CONTROL_AI, false};
  teams.Member(1, 0) = TeamMember{bkIDatabase::GetKey("kid_e"), Teams::CONTROL_AI, false};
  game_->SetUpTeams(teams);
  game_->SetDareType(static_cast<Enums::MiniGameDareType>(41));  // four a side asked, two and one given
  game_->Initialize(nullptr);
  ASSERT_EQ(game_->GetTeamSize(0), 2);
  DodgeballCharacter* player = game_->GetDodgeballCharacter(0, 0);
  DodgeballCharacter* mate = game_->GetDodgeballCharacter(0, 1);
  EXPECT_EQ(player->GetCharacter(), own);
  EXPECT_EQ(player->GetPlayerIndex(), 0);
  player->Eliminate();
  // When the player's kid is out, control passes to a team mate still in play. Both records must
  // change together: the mate's player index in the game and the manager's character for player 0.
  game_->UpdateEliminatedPlayers(16);
  EXPECT_EQ(mate->GetPlayerIndex(), 0);
  EXPECT_EQ(manager_.GetPlayerCharacter(0), mate->GetCharacter());
  // At this point player 0 steers the mate, so the tear-down has to restore the kid from before
  // the match, not merely keep the current one.
  game_->UnInitialize();
  EXPECT_EQ(manager_.GetPlayerCharacter(0), own) << "the world's kid is the player's again";
  delete game_;
  // With the pointer cleared, the fixture's TearDown does not touch the deleted game.
  game_ = nullptr;
}

// A brain handed to its kid's control is the control's: when the control is
// emptied before the game ends (as the world's fade does to player one's
// kid), the tear-down leaves the destroyed brain alone, and the pool gets
// back every other brain.
TEST_F(MGDodgeballTest, TheTearDownLeavesABrainItsKidsControlAlreadyDestroyed) {
  Teams(2, 2);
  game_->Initialize(nullptr);
  ZizizurEvor* ai = ZizizurEvor::Get();
  ASSERT_NE(ai, nullptr);
  Character* kid = game_->GetDodgeballCharacter(0, 0)->GetCharacter();
  ASSERT_NE(kid, nullptr);
  auto* control = static_cast<AICharacterControl*>(kid->mAIControl);
  ASSERT_NE(control, nullptr);
  // The kid's control and the game point at the same brain, so destroying it through one leaves
  // the other with a stale pointer. That is the situation under test.
  ASSERT_EQ(control->GetAIEntity(), game_->GetDodgeballCharacter(0, 0)->GetAIEntity());
  const int before = ai->GetNumEntities();
  // Emptying the control destroys the brain it held, which the count shows by falling by one.
  control->SetAIEntity(nullptr);
  EXPECT_EQ(ai->GetNumEntities(), before - 1);
  // The fixture's TearDown calls UnInitialize on this same game again, so the call has to bear
  // being repeated.
  game_->UnInitialize();
  // Two kids a side make four brains. One went with the control above and three go here, so four
  // fewer than at the start remain.
  EXPECT_EQ(ai->GetNumEntities(), before - 4) << "the three other brains go back too";
}

TEST_F(MGDodgeballTest, FourComputerKidsAgainstFourPlayABestOfThreeAtEveryDifficulty) {
  for (int d = 0; d < 4; ++d) {
    // Each difficulty has its own fixed seed, 100 to 103, so its whole match can be repeated.
    Vorn::Math::SeedRandom(static_cast<uint32_t>(100 + d));
    Teams(4, 4);
    game_->SetDifficulty(static_cast<Enums::MiniGameDifficultyLevel>(d));
    game_->Initialize(nullptr);
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_PREGAME);
    game_->OnPlay();
    // The limit is half an hour of game time, 112500 frames of 16 ms. It only stops a match that
    // never ends.
    ASSERT_TRUE(RunUntil(Minigame::MGSTATE_POSTGAME, 30 * 60 * 1000)) << "difficulty " << d << " state "
                                                                      << game_->mGameState;
    // This is a reference into the game, so it must not be used after the delete further down.
    const DodgeballPostGameInfo& info = game_->mPostGame;
    const int w = info.mWinningTeam;
    ASSERT_TRUE(w == 0 || w == 1);
    // A best of three stops as soon as a team has two wins, so the match lasts two or three rounds
    // and the loser has at most one.
    EXPECT_EQ(game_->mRoundWins[w], 2) << d;
    EXPECT_LE(game_->mRoundWins[1 - w], 1) << d;
    EXPECT_EQ(game_->mRoundsPlayed, game_->mRoundWins[0] + game_->mRoundWins[1]);
    EXPECT_EQ(info.mNumPlayers, 0);
    EXPECT_EQ(info.mHumanMembers[0] + info.mHumanMembers[1], 0);
    EXPECT_EQ(info.mComputerMembers[0], 4);
    EXPECT_EQ(info.mComputerMembers[1], 4);
    int members[8];
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < 4; ++i) members[4 * t + i] = info.mMembers[t][i];
    // Which kid gets which number is not fixed here. Sorting leaves only the rule that 0 to 7 are
    // each used once over both teams.
    std::sort(members, members + 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(members[i], i) << "computer kids numbered 0 to 7";
    // No player steers a kid: nobody's team won, nothing scores, and replay is offered.
    EXPECT_EQ(info.mOutcome, 4);
    EXPECT_TRUE(info.mAllowReplay);
    EXPECT_EQ(info.mNumStats, 5);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(info.mScores[p], 0);
    // The first four scores are the players' and stay 0 without any; entries 4 and 5 hold the
    // round wins of teams 0 and 1.
    EXPECT_EQ(info.mScores[4], game_->mRoundWins[0]);
    EXPECT_EQ(info.mScores[5], game_->mRoundWins[1]);
    EXPECT_EQ(game_->mResult, 2);
    game_->OnDone();
    // The first Update after OnDone leaves the postgame; the second one reports the end.
    game_->Update(16);
    EXPECT_EQ(game_->Update(16), WorldMan::kEnded);
    game_->UnInitialize();
    delete game_;
    game_ = new ("test", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGDodgeball(nullptr);
    game_->mCharacterManager = &manager_;
  }
}

}  // namespace
