/*
 * Checks the score keeping of the multiplayer mode: points, wins, ranks and last placements for up
 * to four players. A test sets the number of players, opens a point series or free play, adds
 * results round by round and reads the ranks back. Rank 0 is the best, and ties are settled by the
 * ranks held before the round, so the order of the rounds matters. A player who takes no part is
 * passed as -1.
 */
#include "core/multiplayermode.h"

#include <gtest/gtest.h>

#include <vector>

#include "attrib_fixture.h"

namespace {

class Multiplayer : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    ASSERT_TRUE(MultiplayerMode::Create());
    mp_ = MultiplayerMode::mInstance;
  }
  void TearDown() override {
    MultiplayerMode::Destroy();
    AttribTest::TearDown();
  }
  // May be called again in the middle of a series: it changes the number of players and keeps the
  // totals.
  void Players(int n) {
    Teams teams;
    teams.mNumPlayers = n;
    MGID id;
    id.mCode = 0x54455448;  // "TETH"
    mp_->SetupMultiplayerGame(&id, &teams);
  }
  std::vector<int> Ranks(int n) const {
    std::vector<int> r;
    for (int p = 0; p < n; ++p) r.push_back(mp_->GetPlayerRank(p));
    return r;
  }
  MultiplayerMode* mp_ = nullptr;
};

TEST_F(Multiplayer, StartsIdle) {
  EXPECT_FALSE(mp_->IsActive());
  EXPECT_EQ(mp_->GetMinigame().mCode, -1);
  Players(2);
  EXPECT_TRUE(mp_->IsActive());
  EXPECT_EQ(mp_->GetMinigame().mCode, 0x54455448);
  mp_->EndMultiplayerGame();
  EXPECT_FALSE(mp_->IsActive());
}

// Points of one round after previous ranks, and the ranks they give.
TEST_F(Multiplayer, PointRanksBreakTiesByThePreviousRanks) {
  struct Case {
    const char* why;
    int players;
    std::vector<int> first;  // a first round setting the previous ranks, empty: none
    std::vector<int> points;
    std::vector<int> ranks;
  };
  // In the second case the first round 0, 2, 4, 0 gives ranks 2, 1, 0, 3, and the totals then
  // become 5, 5, 5, 0. In the last one the totals tie at 5, and player 1 stays ahead with the
  // better rank from the first round.
  const Case cases[] = {
      {"all equal after the first round keep the start order", 4, {}, {7, 7, 7, 7}, {0, 1, 2, 3}},
      {"players 0 and 1 share a rank in the tie-break's order", 4, {0, 2, 4, 0}, {5, 3, 1, 0}, {1, 1, 0, 3}},
      {"distinct points rank by value", 4, {}, {10, 40, 20, 30}, {3, 0, 2, 1}},
      {"two players: the leader first", 2, {}, {10, 20, -1, -1}, {1, 0}},
      {"a tie in two players goes to the better previous rank", 2, {0, 5, -1, -1}, {5, 0, -1, -1}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Players(c.players);
    mp_->StartPointSeries(3);
    if (!c.first.empty()) mp_->AddRoundResults(c.first[0], c.first[1], c.first[2], c.first[3]);
    mp_->AddRoundResults(c.points[0], c.points[1], c.points[2], c.points[3]);
    EXPECT_EQ(Ranks(c.players), c.ranks);
    // The series has three rounds: one round played leaves 2, two leave 1.
    EXPECT_EQ(mp_->GetNumRoundsLeft(), c.first.empty() ? 2 : 1);
  }
}

TEST_F(Multiplayer, TheWorkedTieBreakExample) {
  // Points 5, 5, 5, 0 over previous ranks 2, 1, 0, 3.
  Players(4);
  mp_->StartPointSeries(5);
  mp_->AddRoundResults(1, 2, 3, 0);
  ASSERT_EQ(Ranks(4), (std::vector<int>{2, 1, 0, 3}));
  mp_->AddRoundResults(4, 3, 2, 0);
  EXPECT_EQ(Ranks(4), (std::vector<int>{1, 1, 0, 3}));
  // Players 0 and 1 both hold rank 1, and the lower number is returned.
  EXPECT_EQ(mp_->GetPlayerNumByRank(1), 0);
  EXPECT_EQ(mp_->GetPlayerNumByRank(2), -1) << "nobody holds rank 2";
  EXPECT_EQ(mp_->GetPointTotal(0), 5);
  // The match points are those of the last round, 3, while the total is 2 + 3 = 5.
  EXPECT_EQ(mp_->GetPlayerPointsInThisMatch(1), 3);
}

TEST_F(Multiplayer, AbsentPlayersKeepTheirPoints) {
  Players(4);
  mp_->StartPointSeries(3);
  mp_->AddRoundResults(1, 2, 3, 4);
  Players(2);
  // The first round ranked the four players 3, 2, 1, 0. Now only players 0 and 1 are ranked, with
  // 11 and 22 points, so ranks 0 and 1 are each held twice.
  mp_->AddRoundResults(10, 20, -1, -1);
  EXPECT_EQ(mp_->GetPointTotal(2), 3);
  EXPECT_EQ(mp_->GetPlayerPointsInThisMatch(3), 4);
  EXPECT_EQ(mp_->GetPointsRank(2), 1) << "players 2 and 3 are not re-ranked";
  EXPECT_EQ(mp_->GetPointsRank(3), 0);
  EXPECT_EQ(mp_->GetPointsRank(0), 1);
  EXPECT_EQ(mp_->GetPointsRank(1), 0);
  EXPECT_EQ(mp_->GetGamesCounted(), 2);
}

TEST_F(Multiplayer, WinsAndWinners) {
  Players(3);
  mp_->StartFreePlay();
  EXPECT_TRUE(mp_->WonLastGame(-1)) << "no winners recorded";
  mp_->AddWinResults(2, -1);
  // Player 2 has the only win; players 0 and 1 tie at none and keep their start order behind.
  EXPECT_EQ(Ranks(3), (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(mp_->WonLastGame(2));
  EXPECT_FALSE(mp_->WonLastGame(0));
  EXPECT_TRUE(mp_->WonLastGame(-1)) << "fewer than four winners";
  mp_->AddWinResults(0, 1);
  EXPECT_EQ(mp_->GetWinTotal(0), 1);
  EXPECT_EQ(Ranks(3), (std::vector<int>{1, 2, 0})) << "all tied at one win: previous ranks decide";
  EXPECT_EQ(mp_->GetNumRoundsLeft(), 0);
  EXPECT_EQ(mp_->GetGamesCounted(), 2);
}

TEST_F(Multiplayer, LastPlacementKeepsThirdAndFourthOnMinusOne) {
  Players(4);
  mp_->SetLastPlacement(3, 1, 0, 2);
  // The arguments go by player number: player 0 gets 2 and player 1 gets 0, while players 2 and 3
  // keep 0 and 2 from the call before.
  mp_->SetLastPlacement(2, 0, -1, -1);
  EXPECT_EQ(mp_->GetLastPlacement(0), 2);
  EXPECT_EQ(mp_->GetLastPlacement(1), 0);
  EXPECT_EQ(mp_->GetLastPlacement(2), 0);
  EXPECT_EQ(mp_->GetLastPlacement(3), 2);
  const int rules[5] = {1, 2, 3, 4, 5};
  mp_->SetRules(rules);
  EXPECT_EQ(mp_->GetRules()[4], 5);
}

}  // namespace
