// The test disc's tetherball HUD through the front end: a multiplayer win
// shows the winner's banner (winlose0 at stage (147, 260), winlose1 at
// (507, 260), each 200 by 40 of e0c020), and the game's hiding call, which
// names player one whoever won, takes down either banner, so a round won by
// player two leaves nothing up into the next round.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui/frontend/screen_fixture.h"
#include "world/minigamehud.h"

namespace {

using fetest::ScreenTest;

constexpr uint32_t kBanner = 0xE0C020u;

class TetherballHudTest : public ScreenTest {
 protected:
  void Show() {
    Run("TBLL");
    MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_TETHERBALL);
    ShowDiscScreen("tetherballhud/TetherballHud", "TetherballHud");
  }
  // The colour at the stage's unit (x, y).
  uint32_t At(int x, int y) { return PixelRGB(Window(x - 10, y - 10), 10, 10); }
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

}  // namespace
