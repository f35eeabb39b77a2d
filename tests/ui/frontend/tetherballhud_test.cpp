// The test disc's tetherball HUD through the front end: a multiplayer win
// shows the winner's banner (winlose0 at stage (147, 260), winlose1 at
// (507, 260), each 200 by 40 of e0c020), and the game's hiding call, which
// names player one whoever won, takes down either banner, so a round won by
// player two leaves nothing up into the next round. The scoreboard's two
// scores and the round text each stand at their own place inside their plate.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui/frontend/blockfont_fixture.h"
#include "world/minigamehud.h"

namespace {

using fetest::BlockFontScreenTest;

constexpr uint32_t kBanner = 0xE0C020u;
constexpr uint32_t kScorePlate = 0x402020u, kScoreOne = 0xFFE060u, kScoreTwo = 0x60E0FFu;
constexpr uint32_t kRoundPlate = 0x204020u, kWhite = 0xFFFFFFu;

class TetherballHudTest : public BlockFontScreenTest {
 protected:
  void Show() {
    Run("TBLL");
    MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_TETHERBALL);
    ShowDiscScreen("tetherballhud/TetherballHud", "TetherballHud");
  }
};

TEST_F(TetherballHudTest, TheMultiplayerWinBannerShowsForTheWinnerAndHidesWhoeverWon) {
  Show();
  const uint32_t empty = At(250, 280);
  ASSERT_NE(empty, kBanner);
  struct Case {
    const char* what;
    int winner;
  };
  const Case cases[] = {{"player one won the round", 0}, {"player two won the round", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int shownX = c.winner == 0 ? 250 : 610, otherX = c.winner == 0 ? 610 : 250;
    const int leftEdge = c.winner == 0 ? 147 : 507;
    MinigameHud::Get().MultiplayerWin_SetVisible(c.winner, 1);
    Qip::Update(30);
    EXPECT_EQ(At(shownX, 280), kBanner) << "the winner's banner, unit " << shownX << ", 280";
    EXPECT_EQ(At(leftEdge, 280), kBanner) << "its left edge, unit " << leftEdge;
    EXPECT_EQ(At(leftEdge - 1, 280), empty) << "one unit left of it";
    EXPECT_EQ(At(otherX, 280), empty) << "not the other player's";
    MinigameHud::Get().MultiplayerWin_SetVisible(0, 0);
    Qip::Update(30);
    EXPECT_EQ(At(250, 280), empty) << "hidden at the round's reset: winlose0";
    EXPECT_EQ(At(610, 280), empty) << "hidden at the round's reset: winlose1";
  }
}

// The scoreboard (stage (147, 16), 160 x 32 of 402020) holds player one's
// score in ffe060 in a 64-wide field at (8, 4) and player two's in 60e0ff at
// (88, 4): centred, "2" covers stage 178..196 and "1" 258..276, rows 20..44.
// The round banner (327, 200), 200 x 40 of 204020, centres "2/3" (three
// glyphs, 21 units apart, 60 wide) in its 120-wide field at (40, 8): 397..457,
// rows 208..232; the field's own left edge lies 40 units in.
TEST_F(TetherballHudTest, EachScoreAndTheRoundTextStandAtTheirOwnPlaces) {
  InstallBlockFont();
  Show();
  MinigameHud::Get().Scoreboard_SetVisible(1, 1, 0, 2);
  MinigameHud::Get().Scoreboard_SetVisible(1, 1, 1, 1);
  MinigameHud::Get().Round_SetVisible(2, 3, 1);
  Qip::Update(30);
  struct Point {
    const char* what;
    int x, y;
    uint32_t colour;
  };
  const Point points[] = {
      {"player one's score", 187, 32, kScoreOne},
      {"player two's score", 267, 32, kScoreTwo},
      {"the plate between them", 227, 32, kScorePlate},
      {"the plate left of player one's", 165, 32, kScorePlate},
      {"the plate right of player two's", 290, 32, kScorePlate},
      {"the round text's right end", 450, 220, kWhite},
      {"the round text's left end", 400, 220, kWhite},
      {"the banner left of the round text", 370, 220, kRoundPlate},
  };
  for (const Point& p : points) EXPECT_EQ(At(p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;
}

}  // namespace
