// The test disc's tetherball HUD through the front end: a multiplayer win
// shows the winner's banner (winlose0 at stage (147, 260), winlose1 at
// (507, 260), each 200 by 40 of e0c020), and the game's hiding call, which
// names player one whoever won, takes down either banner, so a round won by
// player two leaves nothing up into the next round. The scoreboard's two
// scores and the round text each stand at their own place inside their plate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "graphics/runtime/vornglfont.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "tools/font/fontwriter.h"
#include "ui/frontend/vizohalxfont.h"
#include "world/minigamehud.h"

namespace {

using fetest::ScreenTest;

constexpr uint32_t kBanner = 0xE0C020u;
constexpr float kHiddenColumns = 107.0f;  // the 854 stage's columns left of the 640 shown
constexpr uint32_t kScorePlate = 0x402020u, kScoreOne = 0xFFE060u, kScoreTwo = 0x60E0FFu;
constexpr uint32_t kRoundPlate = 0x204020u, kWhite = 0xFFFFFFu;

class TetherballHudTest : public ScreenTest {
 protected:
  void Show() {
    Run("TBLL");
    MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_TETHERBALL);
    ShowDiscScreen("tetherballhud/TetherballHud", "TetherballHud");
  }
  void TearDown() override {
    VizoZFSetOffset(0.0f, 0.0f);
    if (font_ != nullptr) {
      VizoSetAnimationAtLevel(0, nullptr);  // the fields' strings go before their font
      VizoZFShutdown();
      GXDrawDone();
      FONT_destroy(font_);
      FONT_installdriver(&FONTnulldriver);
      MemMgr::Free(fontFile_);
      VizoZFClearFontTable();
    }
    ScreenTest::TearDown();
  }
  // The colour at the stage's unit (x, y). Text is drawn in screen space, so
  // its offset follows the window as the front end's follows its view.
  uint32_t At(int x, int y) {
    VizoZFSetOffset(kHiddenColumns - float(x - 10), -float(y - 10));
    return PixelRGB(Window(x - 10, y - 10), 10, 10);
  }
  // "Body" at 24 as a block font at scale 3: every digit, "/" and ":" a solid
  // 6 x 8 texel cell, advance 7, so a one-glyph text is an 18 x 24 block
  // centred in its field.
  void InstallBlockFont() {
    FONT_installdriver(&VornGL::VornGLdriver);
    FONT_installdriverextensions(&VornGL::VornGLdriverext);
    brisko::tools::FontDesc d;
    d.lineHeight1 = 8;
    d.depthMode = 0;
    for (const char c : std::string("0123456789/:")) {
      brisko::tools::FontGlyph g;
      g.code = static_cast<uint16_t>(c);
      g.width = 6;
      g.height = 8;
      g.advance = 7;
      d.glyphs.push_back(g);
    }
    d.page.name = "page";
    d.page.type = 0x11;  // 8-bit intensity
    d.page.width = 8;
    d.page.height = 8;
    d.page.pixels.assign(64, 0xFF);
    const std::vector<uint8_t> file = brisko::tools::WriteFont(d);
    fontFile_ = static_cast<uint8_t*>(
        MemMgr::Alloc(static_cast<uint32_t>(file.size()), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "font"));
    std::memcpy(fontFile_, file.data(), file.size());
    font_ = FONT_createsize(fontFile_, static_cast<uint32_t>(file.size()));
    ASSERT_NE(font_, nullptr);
    static const char kTable[] = "Body,24,block,8,0,0,3,3,0,0,1\r\n";
    ASSERT_EQ(VizoZFParseFontTable(kTable, sizeof kTable - 1), 1);
    list_.count = 1;
    list_.fonts[0] = font_;
    list_.names[0] = const_cast<char*>("block");
    VizoZFShutdown();  // the front end's own list gives way to this one
    ASSERT_TRUE(VizoZFInit(&list_, 64));
  }
  VizoAuxFontList list_ = {};
  uint8_t* fontFile_ = nullptr;
  FONT* font_ = nullptr;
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
