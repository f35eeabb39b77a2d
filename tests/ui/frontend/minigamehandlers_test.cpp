// The minigame HUD: the text each HUD function sends to the root movie, as a
// tracing root records it, the number grouping of the languages, the lists
// and texts that are cut to their buffers, and the handler set's commands and
// requests routed by the current minigame type to the running game.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/base/Locale.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "world/minigamehud.h"

namespace {

using fetest::ScreenTest;
using fetest::ScreenTestGame;
using H = MinigameHandlers;

// Each entry pairs a root-movie function with the number of arguments the tracing root records for
// it, so RcCars_Hint with 4 is logged as "RcCars_Hint(0,1,1,T_Hint_RCCars02) ". A list counts as
// one argument, because its elements arrive joined by \x7f. The names are the movie's, which can
// differ from the C++ calls: Icon_SetVisible arrives as PowerUp_SetValue and BoostMeter_SetValue
// as Nitro_SetValue. PaperAirPlanes_SetBoost has a capital P in the middle, unlike its neighbours,
// and the expected texts below rely on that spelling.
const fetest::TracedFunctions kHudFunctions = {
    {"GameStartAnim_Play", 0}, {"GameStartAnim_Reset", 0}, {"ServeBubble_SetVisible", 3},
    {"WinLose_SetVisible", 2}, {"WinLose_Reset", 0}, {"MultiplayerWin_SetVisible", 2},
    {"TeamWin_SetVisible", 2}, {"Round_SetVisible", 3}, {"Timer_SetVisible", 1},
    {"Timer_SetValue", 1}, {"TargetTime_SetValue", 1}, {"LapCounter_SetVisible", 2},
    {"LapCounter_SetValue", 1}, {"PowerUp_SetValue", 3}, {"FinalLap_ShowAnim", 1},
    {"RcCars_Hint", 4}, {"RcCars_SetDareMode", 1}, {"RcCars_PipOverlaySetVisible", 2},
    {"RcCars_PipOverlaySetValue", 5}, {"Position_SetVisibility", 2}, {"Position_SetValue", 2},
    {"Nitro_SetValue", 2}, {"MegaMeter_SetVisible", 2}, {"MegaMeter_SetValue", 2},
    {"Scoreboard_SetVisible", 4}, {"Scoreboard_Update", 2}, {"ScoreboardAnim_Update", 4},
    {"Scoreboard_Reset", 0}, {"MiniMap_SetValue", 1}, {"HealthBar_SetValue", 1},
    {"BossHealthBar_SetValue", 1}, {"BossHealthBar_SetVisible", 1}, {"PaperAirplanes_SetScoreVisibility", 1},
    {"PaperAirplanes_SetScore", 1}, {"PaperAirplanes_SetScoreType", 1}, {"PaperAirplanes_DisplayPoints", 2},
    {"PaperAirplanes_ShowBoost", 1}, {"PaperAirPlanes_SetBoost", 2}, {"PaperAirplanes_TimesUp", 1},
    {"PaperAirplanes_Checkpoint", 1}, {"DartShootout_SetScore", 1}, {"Darts_DisplayPoints", 2},
    {"DartShootout_SetLeader", 1}, {"Darts_ClearedMessage", 1}, {"ReloadDartCounter", 1},
    {"RemoveDart", 2}, {"Reload_SetVisible", 2}, {"BlockDarts_SetVisible", 1},
    {"ShootDarts_SetVisible", 1}, {"Danger_SetVisible", 1}, {"LowBossHealth_SetVisible", 1},
    {"LevelBoss_ShowMessage", 0}, {"PauseCountDown", 0}, {"ResumeCountDown", 0},
    {"GoalAnim_SetVisible", 2}, {"GoalAnim_Reset", 0}, {"HitCounter_Update", 1},
    {"HitCounter_SetVisible", 1}, {"SavesCounter_Update", 1}, {"BallMeter_Update", 1},
};

// Puts a tracing root in place before each test body, so a test can call the HUD and read back
// through Log() what reached the movie. Tests compare the part of the log added since a snapshot,
// not the log as a whole.
class MinigameHudTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Comes after the base set-up because the tracing root is shown on the fixture which that
    // set-up prepares.
    ShowTracingRoot(kHudFunctions);
  }
};

// Every call goes through the world's display, as the games make it.
MinigameHud& Hud() { return MinigameHud::Get(); }

// Runs one HUD call per row and compares exactly the text that the call added to the log. A
// missing call, an extra call or a differently formatted argument therefore fails its own row
// without upsetting the next one.
TEST_F(MinigameHudTest, EachCallSendsItsRootFunctionWithItsArgumentsAsText) {
  // Kept for the check after the loop, which compares the log with its state before any row ran.
  const std::string before = Log();
  const float two[2] = {0.5f, 1.25f};
  const int scores[2] = {1200, 35};
  // The second text has eighteen characters and is expected back with fifteen, "1234567890ABCDE",
  // while "12 m" passes whole: the cut applies to the single element, not to the joined list.
  const char* planes[2] = {"12 m", "1234567890ABCDEFGH"};
  // The first rows hold the formatting rules. A time of (0, -1, 7) shows the seconds alone, padded
  // with a space to " 7"; (0, 3, 7) gives "03:07", and a first value of 1 puts "1:" in front.
  // Points above zero get a plus sign and grouping, as in "+1,500", but zero stays "0". Message
  // numbers become a two-digit key ending, so 2 gives "02". The lap text is not sent at all:
  // LapCounter_SetValue passes the player and leaves the movie to ask for the text.
  const struct {
    // Rows that use the arrays above capture them by reference, which holds because the table and
    // the arrays live in the same test body.
    std::function<void()> call;
    // Includes the space that the log puts after a call. Where \x7f is followed by a digit the
    // literal is split, since a hex escape takes in all the hex digits after it and "\x7f35" would
    // be read as one escape.
    const char* sent;
  } cases[] = {
      {[] { Hud().Timer_SetValue(0, -1, 7); }, "Timer_SetValue( 7) "},
      {[] { Hud().Timer_SetValue(0, 3, 7); }, "Timer_SetValue(03:07) "},
      {[] { Hud().Timer_SetValue(1, 3, 7); }, "Timer_SetValue(1:03:07) "},
      {[] { Hud().TargetTime_SetValue(0, 12, 5); }, "TargetTime_SetValue(12:05) "},
      {[] { Hud().DartShootout_DisplayPoints(1, 1500); }, "Darts_DisplayPoints(1,+1,500) "},
      {[] { Hud().DartShootout_DisplayPoints(1, 0); }, "Darts_DisplayPoints(1,0) "},
      {[&] { Hud().DartShootout_SetScore(scores, 2, true); }, "DartShootout_SetScore(1,200%\x7f" "35%) "},
      {[&] { Hud().DartShootout_SetScore(scores, 2, false); }, "DartShootout_SetScore(1,200\x7f" "35) "},
      {[] { Hud().DartShootout_SetScore(nullptr, 0, true); }, "DartShootout_SetScore() "},
      {[] { Hud().RcCars_Hint(0, true, 2); }, "RcCars_Hint(0,1,1,T_Hint_RCCars02) "},
      {[] { Hud().RcCars_Hint(3, false, 11); }, "RcCars_Hint(3,0,0,T_Hint_RCCars11) "},
      {[] { Hud().RcCars_PipOverlaySetValue(1, 2, true, 3, 4); },
       "RcCars_PipOverlaySetValue(1,2,1,3,T_PipMessage_RCCars04) "},
      {[] { Hud().BoostMeter_SetValue(2, 0.5f); }, "Nitro_SetValue(2,0.500) "},
      {[] { Hud().BossHealthBar_SetValue(0.25f); }, "BossHealthBar_SetValue(0.250) "},
      {[&] { Hud().MiniMap_SetValue(two, 2); }, "MiniMap_SetValue(0.500\x7f" "1.250) "},
      {[&] { Hud().HealthBar_SetValue(two, 1); }, "HealthBar_SetValue(0.500) "},
      {[&] { Hud().PaperAirplanes_SetScore(planes, 2); }, "PaperAirplanes_SetScore(12 m\x7f" "1234567890ABCDE) "},
      {[] { Hud().PaperAirplanes_DisplayPoints(2, 40); }, "PaperAirplanes_DisplayPoints(2,+40) "},
      {[] { Hud().GameStartAnim_Play(); }, "GameStartAnim_Play() "},
      {[] { Hud().GameStartAnim_Reset(); }, "GameStartAnim_Reset() "},
      {[] { Hud().ServeBubble_SetVisible(1, 2, 3); }, "ServeBubble_SetVisible(1,2,3) "},
      {[] { Hud().WinLose_SetVisible(0, 1); }, "WinLose_SetVisible(0,1) "},
      {[] { Hud().ResetAllWinLoseHuds(); }, "WinLose_Reset() "},
      {[] { Hud().MultiplayerWin_SetVisible(1, 1); }, "MultiplayerWin_SetVisible(1,1) "},
      {[] { Hud().TeamWin_SetVisible(0, 1); }, "TeamWin_SetVisible(0,1) "},
      {[] { Hud().Round_SetVisible(2, 3, 1); }, "Round_SetVisible(2,3,1) "},
      {[] { Hud().Timer_SetVisible(1); }, "Timer_SetVisible(1) "},
      {[] { Hud().LapCounter_SetVisible(0, 1); }, "LapCounter_SetVisible(0,1) "},
      {[] { Hud().LapCounter_SetValue(1, u"2/3"); }, "LapCounter_SetValue(1) "},
      {[] { Hud().Icon_SetVisible(1, 5, 1); }, "PowerUp_SetValue(1,5,1) "},
      {[] { Hud().FinalLap_ShowAnimation(2); }, "FinalLap_ShowAnim(2) "},
      {[] { Hud().RcCars_SetDareMode(7); }, "RcCars_SetDareMode(7) "},
      {[] { Hud().RcCars_PipOverlaySetVisible(1, true); }, "RcCars_PipOverlaySetVisible(1,1) "},
      {[] { Hud().Position_SetVisibility(0, false); }, "Position_SetVisibility(0,0) "},
      {[] { Hud().Position_SetValue(0, 3); }, "Position_SetValue(0,3) "},
      {[] { Hud().MegaMeter_SetVisible(1, 1); }, "MegaMeter_SetVisible(1,1) "},
      {[] { Hud().MegaMeter_SetValue(1, 80); }, "MegaMeter_SetValue(1,80) "},
      {[] { Hud().Scoreboard_SetVisible(1, 0, 1, 2); }, "Scoreboard_SetVisible(1,0,1,2) "},
      {[] { Hud().Scoreboard_Update(2, 1); }, "Scoreboard_Update(2,1) "},
      {[] { Hud().ScoreboardAnim_Update(1, 2, 3, 4); }, "ScoreboardAnim_Update(1,2,3,4) "},
      {[] { Hud().Scoreboard_Reset(); }, "Scoreboard_Reset() "},
      {[] { Hud().BossHealthBar_SetVisible(1); }, "BossHealthBar_SetVisible(1) "},
      {[] { Hud().PaperAirplanes_SetScoreVisibility(true); }, "PaperAirplanes_SetScoreVisibility(1) "},
      {[] { Hud().PaperAirplanes_SetScoreType(2); }, "PaperAirplanes_SetScoreType(2) "},
      {[] { Hud().PaperAirplanes_ShowBoost(1); }, "PaperAirplanes_ShowBoost(1) "},
      {[] { Hud().PaperAirplanes_SetBoost(1, 3); }, "PaperAirPlanes_SetBoost(1,3) "},
      {[] { Hud().PaperAirplanes_TimesUp(true); }, "PaperAirplanes_TimesUp(1) "},
      {[] { Hud().PaperAirplanes_Checkpoint(false); }, "PaperAirplanes_Checkpoint(0) "},
      {[] { Hud().DartShootout_SetLeader(2); }, "DartShootout_SetLeader(2) "},
      {[] { Hud().DartShootout_ClearedMessage(1); }, "Darts_ClearedMessage(1) "},
      {[] { Hud().ReloadDartCounter(6); }, "ReloadDartCounter(6) "},
      {[] { Hud().RemoveDart(0, 4); }, "RemoveDart(0,4) "},
      {[] { Hud().SetReloadMsgVisible(1, true); }, "Reload_SetVisible(1,1) "},
      {[] { Hud().SetBlockDartMsgVisible(true); }, "BlockDarts_SetVisible(1) "},
      {[] { Hud().SetShootDartMsgVisible(false); }, "ShootDarts_SetVisible(0) "},
      {[] { Hud().SetDangerMsgVisible(true); }, "Danger_SetVisible(1) "},
      {[] { Hud().SetLowBossHealthMsgVisible(true); }, "LowBossHealth_SetVisible(1) "},
      {[] { Hud().ShowMessage_LevelBoss(); }, "LevelBoss_ShowMessage() "},
      {[] { Hud().PauseCountdownAnim(); }, "PauseCountDown() "},
      {[] { Hud().ResumeCountdownAnim(); }, "ResumeCountDown() "},
      {[] { Hud().GoalAnim_SetVisible(1, true); }, "GoalAnim_SetVisible(1,1) "},
      {[] { Hud().GoalAnim_Reset(); }, "GoalAnim_Reset() "},
      {[] { Hud().HitCounter_Update(12); }, "HitCounter_Update(12) "},
      {[] { Hud().HitCounter_SetVisible(true); }, "HitCounter_SetVisible(1) "},
      {[] { Hud().SavesCounter_Update(3); }, "SavesCounter_Update(3) "},
      {[] { Hud().BallMeter_Update(9); }, "BallMeter_Update(9) "},
  };
  for (const auto& c : cases) {
    // Taken anew for each row, so the comparison starts where the previous row's output ended.
    const std::string start = Log();
    c.call();
    const std::string log = Log();
    // Stops the test before substr, which throws when its start lies beyond the end of the string.
    ASSERT_GE(log.size(), start.size());
    EXPECT_EQ(log.substr(start.size()), c.sent);
  }
  // Catches a run in which nothing at all reached the log.
  EXPECT_NE(before, Log());
}

// Checks the thousands separator by language: a comma, a space or a full stop. The rows also cover
// the edges of the grouping, as three digits or fewer and an empty text come back unchanged, and
// "123456" gets no separator in front of its first group.
TEST_F(MinigameHudTest, NumbersGroupByTheLanguagesSeparator) {
  const struct {
    int language;
    const char* digits;
    const char* grouped;
  } cases[] = {
      {LANGUAGE_ENG_US, "1234567", "1,234,567"}, {LANGUAGE_FRE_FR, "1234567", "1 234 567"},
      {LANGUAGE_GER_DE, "1234567", "1.234.567"}, {LANGUAGE_ITA_IT, "1000", "1.000"},
      {LANGUAGE_ENG_US, "123456", "123,456"},    {LANGUAGE_JPN_JP, "12", "12"},
      {LANGUAGE_ENG_US, "", ""},                 {LANGUAGE_ENG_US, "999", "999"},
      // Fifteen digits group to nineteen characters: the sixteen-character
      // buffer keeps the fifteen it can hold.
      {LANGUAGE_ENG_US, "123456789012345", "456,789,012,345"},
  };
  for (const auto& c : cases) {
    // Has to come before the conversion, which takes just the text and so finds its separator
    // through the current language.
    fe_->SetCurrentLanguage(c.language, 0);
    // Eight characters larger than the grouping buffer, so the fifteen digits and even their full
    // nineteen-character grouping would fit here. The cut in the last row is thus the converter's
    // own: it keeps the end of the number and drops the leading "123,".
    char text[H::kGroupingSize + 8];
    // The digits are copied into a writable array because the converter changes its argument in
    // place and the table holds string literals.
    std::snprintf(text, sizeof text, "%s", c.digits);
    // No size is passed, so the caller's array must have room for the separators as well as the
    // digits.
    H::ConvertNumberFormat(text);
    EXPECT_STREQ(text, c.grouped) << c.digits << " in " << c.language;
  }
}

// Feeds each text more than it can hold and checks where the cut falls. Lists end after a whole
// element, whereas the lap text is cut at a fixed number of characters.
TEST_F(MinigameHudTest, ListsAndTheLapTextAreCutToTheirBuffers) {
  // Eighteen floats of six characters ("-0.500", "10.000"): 101 characters
  // hold fourteen with their thirteen separators (97), a fifteenth would need
  // 104; no element is broken.
  float values[18];
  // The two values differ but both print as six characters, so the length of the list alone tells
  // how many elements got through: 14 x 6 + 13 = 97.
  for (int i = 0; i < 18; ++i) values[i] = i % 2 == 0 ? -0.5f : 10.0f;
  const std::string start = Log();
  Hud().MiniMap_SetValue(values, 18);
  std::string list = Log().substr(start.size());
  // Strips the function's name and opening bracket; the next line drops the closing bracket and
  // the log's space, leaving the bare list.
  list = list.substr(std::string("MiniMap_SetValue(").size());
  list = list.substr(0, list.size() - 2);
  EXPECT_LE(list.size(), 101u);
  EXPECT_EQ(list.size(), 97u) << list;
  // Both values end in '0', so a list that closed with a separator would fail here.
  EXPECT_EQ(list.back(), '0');

  // Twenty scores of "100,000%" (8 characters): at most 165.
  int scores[20];
  // The value is chosen for its printed width: with the comma and the percent sign it takes eight
  // characters. Eighteen of them with seventeen separators make 161, within the limit of 165.
  for (int& s : scores) s = 100000;
  const std::string start2 = Log();
  Hud().DartShootout_SetScore(scores, 20, true);
  std::string scoreList = Log().substr(start2.size());
  scoreList = scoreList.substr(std::string("DartShootout_SetScore(").size());
  scoreList = scoreList.substr(0, scoreList.size() - 2);
  EXPECT_EQ(scoreList.size(), 18u * 8 + 17u) << "eighteen elements fit 161 characters, nineteen would need 170";

  // Forty characters go in and the first thirty-one are expected back, both from the static getter
  // and from the movie's Counter_GetText request, so the two must read the same stored text.
  const char16_t forty[] = u"0123456789012345678901234567890123456789";
  Hud().LapCounter_SetValue(0, forty);
  EXPECT_EQ(std::u16string(H::GetLapCounterText()), std::u16string(forty, 31));
  EXPECT_EQ(Ask("Counter_GetText"), "strText=0123456789012345678901234567890");
}

// Walks one handler set through its states: no type, a matching type, cleared, a type whose game
// is not running, and footie without and then with its game. A command takes effect when the
// announced type and the running game agree; the counters on the test games show which commands
// arrived.
TEST_F(MinigameHudTest, TheHudsCommandsReachTheRunningGameOfTheAnnouncedType) {
  ScreenTestGame* tetherball = Run("TBLL");
  EXPECT_EQ(H::GetCurrentMinigame(), kMinigameTypeNone) << "a new set has no minigame";
  // The command is still accepted while no type is announced; it just reaches no game, as the
  // count of 0 shows.
  EXPECT_TRUE(Send("Hud_LoadComplete"));
  EXPECT_EQ(tetherball->hudLoads, 0);

  // Announcing the type is enough to connect the game already running, so the same command that
  // did nothing before now counts.
  Hud().SetupMinigameHandlers(Enums::MINIGAME_TETHERBALL);
  Send("Hud_LoadComplete");
  Send("GameStartAnim_Complete");
  EXPECT_EQ(tetherball->hudLoads, 1);
  EXPECT_EQ(tetherball->startAnims, 1);

  // The game goes on running, so it is the cleared type alone that keeps the count at 1.
  Hud().ClearMinigameHandlers();
  Send("Hud_LoadComplete");
  EXPECT_EQ(tetherball->hudLoads, 1) << "after the clear no minigame";

  // A type whose game is not the one running reaches nothing.
  Hud().SetupMinigameHandlers(Enums::MINIGAME_WALLBALL);
  Send("Hud_LoadComplete");
  EXPECT_EQ(tetherball->hudLoads, 1);
  // With the wallball type announced over a tetherball game, the requests still answer, with empty
  // or zero values.
  EXPECT_EQ(Ask("GetGameRules"), "") << "only footie has rules to tell";
  EXPECT_EQ(Ask("Footie_IsSaveDare"), "iIsSaveDare=0");
  EXPECT_EQ(Ask("GetNumberOfHuds"), "iNumHuds=0");

  // The type decides whether there are rules to tell and the running game supplies their number: 4
  // is the fallback while the tetherball game still runs, and 7 comes from the footie game below.
  Hud().SetupMinigameHandlers(Enums::MINIGAME_FOOTIE);
  EXPECT_EQ(Ask("GetGameRules"), "iMaxHits=4") << "no footie game running";
  // The footie type was announced before this game started and is not announced again, so the game
  // is looked up at the time of the request.
  ScreenTestGame* footie = Run("FOOT");
  footie->maxJuggleHits = 7;
  footie->saveDare = true;
  EXPECT_EQ(Ask("GetGameRules"), "iMaxHits=7");
  EXPECT_EQ(Ask("Footie_IsSaveDare"), "iIsSaveDare=1");
  Send("Hud_LoadComplete");
  Send("GameStartAnim_Complete");
  EXPECT_EQ(footie->hudLoads, 1);
  EXPECT_EQ(footie->startAnims, 0) << "the footie start animation tells its game nothing";

  // The first three types pass on the game's own HUD count. Dodgeball is given 5 and still answers
  // 0, which shows that the type, not the game, decides whether the count is told.
  const struct {
    const char* code;
    Enums::MinigameType type;
    int huds;
    const char* answer;
  } hudCases[] = {{"PAIR", Enums::MINIGAME_PAPERAIRPLANES, 2, "iNumHuds=2"},
                  {"DART", Enums::MINIGAME_DARTSHOOTOUT, 3, "iNumHuds=3"},
                  {"RCCR", Enums::MINIGAME_RCCARS, 4, "iNumHuds=4"},
                  {"DBLL", Enums::MINIGAME_DODGEBALL, 5, "iNumHuds=0"}};
  for (const auto& c : hudCases) {
    Run(c.code)->numHuds = c.huds;
    Hud().SetupMinigameHandlers(c.type);
    EXPECT_EQ(Ask("GetNumberOfHuds"), c.answer) << c.code;
  }

  // Before any points are set the answer keeps its key with an empty list. Afterwards the floats
  // are written with six decimals, in spite of the "ai" at the start of the key.
  EXPECT_EQ(Ask("PaperAirPlanes_GetCheckPoints"), "aiCheckPoints=");
  const float checkPoints[3] = {1.0f, 2.5f, -3.0f};
  Hud().SetPaperAirplaneCheckPoints(checkPoints, 3);
  EXPECT_EQ(Ask("PaperAirPlanes_GetCheckPoints"), "aiCheckPoints=1.000000\x7f" "2.500000\x7f" "-3.000000");
  // Leaves an empty list behind before the local array goes out of scope, so these points do not
  // stay set beyond this test.
  Hud().SetPaperAirplaneCheckPoints(nullptr, 0);
}

}  // namespace
