// The test disc's minigame HUDs through the front end, read with the block
// font: every text a HUD places inside its plate stands at its own offset
// there, filled by the game's calls. A text of n glyphs is 21n - 3 units wide
// and 24 high from its field's top; align 2 centres it in the field, align 0
// starts it at the field's left edge. Each text is looked at in its middle
// column two units above its field (the plate) and 22 units below its field's
// top (the text), so a text left at its plate's corner shows as plate where
// the text should be and as text where the plate should be.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/ui/frontend/blockfont_fixture.h"
#include "world/minigamehud.h"

namespace {

using fetest::BlockFontScreenTest;

constexpr uint32_t kWhite = 0xFFFFFFu, kPlayerOne = 0xFFE060u, kPlayerTwo = 0x60E0FFu;

struct HudText {
  const char* what;
  int x, top;  // the text's middle column and its field's top, stage units
  uint32_t text, plate;
};

struct Hud {
  const char* name;
  const char* path;
  const char* code;
  Enums::MinigameType type;
  void (*fill)(MinigameHud& hud);
  HudText texts[6];  // up to the first with no name
};

// The plates: a timer 80 x 32 of 202040 at (387, 16), the scoreboard 160 x 32
// of 402020 at (147, 16) with its scores' 64-wide fields at (8, 4) and
// (88, 4), the round banner 200 x 40 of 204020 at (327, 200) with a 120-wide
// field at (40, 8), and 80 x 32 counters at (627, 16) and (627, 60); every
// other field spans its plate from (0, 4).
const Hud kHuds[] = {
    {"Wallball",
     "wallball/WallballHud",
     "WBLL",
     Enums::MINIGAME_WALLBALL,
     [](MinigameHud& h) {
       h.Timer_SetVisible(1);
       h.Timer_SetValue(0, -1, 12);
       h.Scoreboard_SetVisible(1, 0, 0, 0);
       h.Scoreboard_Update(0, 2);
       h.Scoreboard_Update(1, 1);
       h.Round_SetVisible(2, 3, 1);
       h.HitCounter_SetVisible(true);
       h.HitCounter_Update(7);
     },
     {// "12" 39 wide centred in 80: 407.5..446.5.
      {"the timer", 427, 20, kWhite, 0x202040u},
      // "2" 18 wide centred in 64 at 155: 178..196; "1" at 235: 258..276.
      {"player one's score", 187, 20, kPlayerOne, 0x402020u},
      {"player two's score", 267, 20, kPlayerTwo, 0x402020u},
      // "2/3" 60 wide centred in 120 at 367: 397..457.
      {"the round", 427, 208, kWhite, 0x204020u},
      // "7" centred in 80 at 627: 658..676, on the 204060 plate at (627, 60).
      {"the hit count", 667, 64, kWhite, 0x204060u}}},
    {"Dodgeball",
     "dodgeball/DodgeballHud",
     "DBLL",
     Enums::MINIGAME_DODGEBALL,
     [](MinigameHud& h) {
       h.Timer_SetVisible(1);
       h.Timer_SetValue(0, -1, 12);
       h.Scoreboard_SetVisible(1, 1, 0, 2);
       h.Scoreboard_SetVisible(1, 1, 1, 1);
       h.Round_SetVisible(2, 3, 1);
       h.HitCounter_SetVisible(true);
       h.HitCounter_Update(7);
     },
     {{"the timer", 427, 20, kWhite, 0x202040u},
      {"player one's score", 187, 20, kPlayerOne, 0x402020u},
      {"player two's score", 267, 20, kPlayerTwo, 0x402020u},
      {"the round", 427, 208, kWhite, 0x204020u},
      // The hit counter's plate is 206040.
      {"the hit count", 667, 64, kWhite, 0x206040u}}},
    {"DartShootout",
     "dartshootout/DartHud",
     "DART",
     Enums::MINIGAME_DARTSHOOTOUT,
     [](MinigameHud& h) {
       h.Timer_SetVisible(1);
       h.Timer_SetValue(0, -1, 12);
       const int score = 25;
       h.DartShootout_SetScore(&score, 1, false);
       h.DartShootout_DisplayPoints(0, 5);
     },
     {{"the timer", 427, 20, kWhite, 0x202040u},
      // "25" 39 wide from the left of its 72-wide field at 155: 155..194.
      {"the score", 175, 20, kPlayerOne, 0x402020u},
      // "+5" 39 wide centred in 64 at 235: 247.5..286.5.
      {"the last points", 267, 20, kPlayerTwo, 0x402020u},
      // The clip's "10" centred in 80 at 627: 647.5..686.5, plate 204060.
      {"the darts left", 667, 20, kWhite, 0x204060u}}},
    {"Footie",
     "footie/FootieHud",
     "FOOT",
     Enums::MINIGAME_FOOTIE,
     [](MinigameHud& h) {
       h.Scoreboard_SetVisible(1, 0, 0, 0);
       h.Scoreboard_Update(0, 2);
       h.Scoreboard_Update(1, 1);
       h.BallMeter_Update(3);
       h.HitCounter_SetVisible(true);
       h.HitCounter_Update(7);
       h.SavesCounter_Update(4);
     },
     {{"player one's goals", 187, 20, kPlayerOne, 0x402020u},
      {"player two's goals", 267, 20, kPlayerTwo, 0x402020u},
      // One-glyph counters centred in 80: 31..49 in from the plate's left.
      {"the ball meter", 667, 20, kWhite, 0x206040u},
      {"the hit count", 667, 64, kWhite, 0x204060u},
      {"the saves", 427, 20, kWhite, 0x602040u}}},
    {"RcCars",
     "rccars/RcRacerHud",
     "RCCR",
     Enums::MINIGAME_RCCARS,
     [](MinigameHud& h) {
       h.Timer_SetVisible(1);
       h.Timer_SetValue(0, -1, 12);
       h.RcCars_SetDareMode(1);
       h.TargetTime_SetValue(0, -1, 30);
       for (int player = 0; player < 2; ++player) {
         h.LapCounter_SetVisible(player, 1);
         h.LapCounter_SetValue(player, u"1/3");
         h.Position_SetVisibility(player, true);
         h.Position_SetValue(player, player);
       }
     },
     {{"the race timer", 427, 20, kWhite, 0x202040u},
      // The 604020 target plate at (387, 52).
      {"the target time", 427, 56, kWhite, 0x604020u},
      // "1/3" 60 wide centred in the 120-wide lap plates of 402060 at
      // (147, 16) and (147, 256): 177..237.
      {"player one's lap", 207, 20, kWhite, 0x402060u},
      {"player two's lap", 207, 260, kWhite, 0x402060u},
      // The places "1" and "2" on 206040 at (627, 16) and (627, 256).
      {"player one's place", 667, 20, kWhite, 0x206040u},
      {"player two's place", 667, 260, kWhite, 0x206040u}}},
};

void PrintTo(const Hud& hud, std::ostream* out) { *out << hud.name; }

class HudTextsTest : public BlockFontScreenTest, public ::testing::WithParamInterface<Hud> {};

TEST_P(HudTextsTest, EachTextStandsAtItsOffsetInsideItsPlate) {
  const Hud& hud = GetParam();
  InstallBlockFont();
  Run(hud.code)->numHuds = 2;
  MinigameHud::Get().SetupMinigameHandlers(hud.type);
  const std::string path = hud.path;
  ShowDiscScreen(path, path.substr(path.find('/') + 1).c_str());
  hud.fill(MinigameHud::Get());
  Qip::Update(30);
  for (const HudText& t : hud.texts) {
    if (t.what == nullptr) break;
    EXPECT_EQ(At(t.x, t.top - 2), t.plate) << t.what << ": the plate above it, at " << t.x << ", " << t.top - 2;
    EXPECT_EQ(At(t.x, t.top + 22), t.text) << t.what << ": the text, at " << t.x << ", " << t.top + 22;
  }
}

INSTANTIATE_TEST_SUITE_P(Disc, HudTextsTest, ::testing::ValuesIn(kHuds),
                         [](const ::testing::TestParamInfo<Hud>& info) { return std::string(info.param.name); });

}  // namespace
