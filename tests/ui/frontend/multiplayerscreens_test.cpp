// The test disc's multiplayer set-up screens driven by the pad: the number of
// players, free play or a series, the game, the rules (stepping past the
// locations of areas not visited) and the teams, each observed in the
// front end's flow, the set-up and the game launched.
#include <gtest/gtest.h>

#include <string>

#include "core/enums.h"
#include "tests/ui/frontend/fe3b_fixture.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"

namespace {

class MultiPlayerScreensTest : public fe3btest::Fe3bTest {
 protected:
  void SetUp() override {
    Fe3bTest::SetUp();
    FrontEnd();
  }
  static void Keys(int code, int times) {
    for (int i = 0; i < times; ++i) Key(code);
  }
  static MultiplayerMode& Mode() { return *MultiplayerMode::mInstance; }
  // The game launched: the last top-level state asked for is FE2MP (3).
  static bool Launched() { return states_.size() >= 2 && states_.substr(states_.size() - 2) == "3 "; }
};

// Entries: two, three, four players, back.
TEST_F(MultiPlayerScreensTest, TheNumberOfPlayersIsTheEntryUnderTheBar) {
  fe_->SetFEGameState(FEManager::kFlowMainMenu);
  ShowDiscScreen("multiplayer/HowManyPlayers", "HowManyPlayers");
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPNumPlayers);
  Keys(2, 2);
  Key(120);
  EXPECT_EQ(MultiPlayerHandlers::GetNumPlayers(), 4);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPKidSelect);
  fe_->SetFEGameState(FEManager::kFlowMPNumPlayers);
  Keys(2, 5);
  Key(120);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu) << "back";
}

TEST_F(MultiPlayerScreensTest, RoundSelectStartsFreePlayOrASeriesOfTheRoundsUnderTheBar) {
  ShowDiscScreen("multiplayer/RoundSelect", "RoundSelect");
  EXPECT_EQ(fe_->GetFEGameState(), 18) << "the screen is ready";
  Keys(2, 2);
  Key(120);
  EXPECT_TRUE(Mode().IsPointSeries());
  EXPECT_EQ(Mode().GetNumRoundsLeft(), 5);
  Keys(1, 2);
  Key(120);
  EXPECT_FALSE(Mode().IsPointSeries()) << "free play";
}

// Two players are offered every minigame, in type order; three are not
// offered the one-against-one games: the third entry is then footie.
TEST_F(MultiPlayerScreensTest, TheGameSelectionOffersTheGamesForThePlayerCount) {
  const struct {
    int players;
    int downs;
    int want;
  } cases[] = {{2, 2, 2}, {2, 9, 6}, {3, 0, 1}, {3, 2, 4}, {3, 9, 5}};
  for (const auto& c : cases) {
    Send(("MultiPlayer_SetNumberPlayers?iNumberPlayers=" + std::to_string(c.players)).c_str());
    ShowDiscScreen("multiplayer/GameSelect", "GameSelect");
    EXPECT_EQ(fe_->GetFEGameState(), 19);
    Keys(2, c.downs);
    Key(120);
    EXPECT_EQ(MultiPlayerHandlers::GetMinigameType(), c.want) << c.players << " players, " << c.downs << " down";
  }
}

// Tetherball's rules with the woods visited and the stadium not: A on the
// location steps from the school yard past the stadium to the woods; A on the
// rounds (3 or 5, default 5) wraps to 3. Play sends every rule and, two
// players (kids 0 and 1, chosen here rather than left from an earlier
// screen) in a game without teams, launches.
TEST_F(MultiPlayerScreensTest, TheRulesStepPastLockedOptionsAndPlaySendsThem) {
  p_->SetAreaVisited(Enums::AREA_NATURE, true);
  Send("MultiPlayer_SetNumberPlayers?iNumberPlayers=2");
  Send("MultiPlayer_SetPlayerAvatars?aiPlayerAvatarIds=0\x7f" "1");
  Send("MultiPlayer_SetMinigame?iMiniGameType=2");
  ShowDiscScreen("multiplayer/GameRules", "GameRules");
  Key(2);
  Key(120);
  Keys(2, 4);
  Key(120);
  EXPECT_FALSE(Launched());
  Key(2);
  Key(120);
  ASSERT_TRUE(Launched());
  const int* rules = Mode().GetRules();
  EXPECT_EQ(rules[0], Enums::AREA_NATURE);
  EXPECT_EQ(rules[2], 7) << "rotations to win: the default";
  EXPECT_EQ(rules[4], 3);

  // The default rules launch at once.
  states_.clear();
  ShowDiscScreen("multiplayer/GameRules", "GameRules");
  Key(120);
  EXPECT_TRUE(Launched());
  EXPECT_EQ(Mode().GetRules()[4], 5);
}

// Footie with four players: the default rules wait for the teams; the teams
// start 1, 1, 2, 2, and moving player 2 to team 1 and back changes nothing.
TEST_F(MultiPlayerScreensTest, AFootieGameLaunchesWithTheTeamsOfTheTeamScreen) {
  Send("MultiPlayer_SetNumberPlayers?iNumberPlayers=4");
  Send("MultiPlayer_SetPlayerAvatars?aiPlayerAvatarIds=3\x7f" "5\x7f" "7\x7f" "9");
  Send("MultiPlayer_SetMinigame?iMiniGameType=4");
  ShowDiscScreen("multiplayer/GameRules", "GameRules");
  Key(120);
  EXPECT_FALSE(Launched()) << "a team game waits for its teams";
  ShowDiscScreen("multiplayer/TeamSelect", "TeamSelect");
  Keys(2, 2);
  Key(120);
  Key(120);
  Keys(2, 9);
  Key(120);
  ASSERT_TRUE(Launched());
  const Teams& t = MultiPlayerHandlers::GetTeamInfo();
  const int at[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(t.Member(at[p][0], at[p][1]).mControl, 2 + p) << p;
}

}  // namespace
