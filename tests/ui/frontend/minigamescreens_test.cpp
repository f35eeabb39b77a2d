// The screens around a minigame through the layer's broker: the pre-game
// screen's answers (rules keys by dare, locked gestures, standings), the
// post-game record's answers (high score, ranks, score flags, tournament,
// statistics) and commands, the pause buttons' targets and the plane
// selection.
#include <gtest/gtest.h>

#include <string>

#include "core/multiplayermode.h"
#include "core/profile.h"
#include "input/controller.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "ui/frontend/handlers/PostGameHandlers.h"
#include "ui/frontend/handlers/PreGameHandlers.h"
#include "world/BriskoWorld.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/microbughuntmanager.h"

namespace {

using fetest::ScreenTest;
using fetest::ScreenTestGame;

// Gives each test a fresh profile in slot 0 and removes it afterwards together with any
// multiplayer mode the test made. The static helpers set up what the screens read: owned
// abilities, a multiplayer mode with or without a point series, and a pre-game record. A test
// calls the helpers first and then asks the broker, comparing whole answer texts.
class MinigameScreensTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Fatal on purpose: the next line goes through mInstance, and a fatal failure in SetUp also
    // keeps the test body from running.
    ASSERT_TRUE(CharacterProfile::Create());
    CharacterProfile::mInstance->SetProfileSlot(0);
  }
  // Undoes the set-up in reverse, with the base last. The multiplayer mode is destroyed here for
  // all tests, including those that never created one, so a test need not clean it up.
  void TearDown() override {
    MultiplayerMode::Destroy();
    CharacterProfile::Destroy();
    ScreenTest::TearDown();
  }
  // Writes the flag straight into the profile, which lasts for one test. The index is an ability
  // number, not a gesture's or plane's position in a screen's list.
  static void Own(int ability) { CharacterProfile::mInstance->GetProfile()->mAbilities[ability] = 1; }
  // Creates the mode and expects that to succeed, so a test that already has one must destroy it
  // first. With rounds at 0 the mode exists but no point series is started, which is how tests get
  // plain multiplayer. The check is an EXPECT because gtest's ASSERT macros return without a value
  // and cannot be used in a function that returns a reference.
  static MultiplayerMode& Series(int players, int rounds) {
    EXPECT_TRUE(MultiplayerMode::Create());
    MultiplayerMode* series = MultiplayerMode::mInstance;
    Teams teams;
    teams.mNumPlayers = players;
    series->SetupMultiplayerGame(nullptr, &teams);
    if (rounds > 0) series->StartPointSeries(rounds);
    return *series;
  }
  // Fills in the dare and the screen type and leaves the rest of the record at its defaults. A
  // dare of -1 means that no dare is played. Tests that need another field, such as the
  // controlling player, build the record themselves.
  static void PreGame(Enums::MinigameType type, int dare, int screenType = 0) {
    PreGameInfo info;
    info.mDareType = dare;
    info.mScreenType = screenType;
    PreGameHandlers::SetupPreGameHandlers(type, 0, &info);
  }
};

// The two digits at the end of a key are the dare's string index, not the dare's number: dare 8
// gives "09" for tetherball, dare 12 gives "03" for the dart game and dare 65 gives "00" for wall
// ball. Without a dare the tetherball index is "00".
TEST_F(MinigameScreensTest, TheRulesKeysFollowTheDaresStringIndex) {
  const struct {
    Enums::MinigameType type;
    int dare;
    const char* answer;
  } cases[] = {
      {Enums::MINIGAME_DARTSHOOTOUT, 12, "strTitle=T_GameRules_DartShootout03&iText=T_GameRules_Body_DartShootout03"},
      {Enums::MINIGAME_TETHERBALL, -1, "strTitle=T_GameRules_Tetherball00&iText=T_GameRules_Body_Tetherball00"},
      {Enums::MINIGAME_TETHERBALL, 8, "strTitle=T_GameRules_Tetherball09&iText=T_GameRules_Body_Tetherball09"},
      {Enums::MINIGAME_PAPERAIRPLANES, 21, "strTitle=T_GameRules_PaperAirplanes12&iText=T_GameRules_Body_PaperAirplanes12"},
      {Enums::MINIGAME_RCCARS, 64, "strTitle=T_GameRules_RCCar12&iText=T_GameRules_Body_RCCar12"},
      {Enums::MINIGAME_WALLBALL, 65, "strTitle=T_GameRules_WallBall00&iText=T_GameRules_Body_WallBall00"},
      {Enums::MINIGAME_FOOTIE, 47, "strTitle=T_GameRules_Footie02&iText=T_GameRules_Body_Footie02"},
      // No game name: empty texts rather than a read past the table.
      {Enums::MINIGAME_HURD, 3, "strTitle=&iText="},
      {Enums::MINIGAME_FREETHROW, -1, "strTitle=&iText="},
      {kMinigameTypeNone, -1, "strTitle=&iText="},
  };
  for (const auto& c : cases) {
    // The set-up is repeated with no clear in between, so each call has to replace the previous
    // type and dare completely.
    PreGame(c.type, c.dare);
    EXPECT_EQ(Ask("PreGame_GetDareText"), c.answer) << c.type << " " << c.dare;
    // The flag depends on the dare alone, so the row with dare 3 and empty texts still answers 1.
    EXPECT_EQ(Ask("PreGame_GetSinglePlayerInfo"), c.dare == -1 ? "iIsDare=0" : "iIsDare=1");
  }
}

// In the lock array 1 means locked and 0 open, one element per gesture of the game, so its length
// changes with the type: eight for footie, six for tetherball, four for the dart game. With
// abilities 10 and 14 owned, the paper airplanes have nothing locked and dodgeball has its last
// three locked.
TEST_F(MinigameScreensTest, TheGestureListLocksWhatTheProfileDoesNotOwn) {
  Own(10);
  Own(14);
  const struct {
    Enums::MinigameType type;
    const char* locks;  // the array's text
  } cases[] = {
      {Enums::MINIGAME_FOOTIE, "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "1"},
      {Enums::MINIGAME_TETHERBALL, "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "1"},
      {Enums::MINIGAME_DARTSHOOTOUT, "0\x7f" "0\x7f" "0\x7f" "1"},
      {Enums::MINIGAME_PAPERAIRPLANES, "0\x7f" "0\x7f" "0\x7f" "0"},
      {Enums::MINIGAME_DODGEBALL, "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "1\x7f" "1\x7f" "1"},
  };
  for (const auto& c : cases) {
    // Asks for screen type 1 rather than the default 0, so that the answer shows the value being
    // passed through.
    PreGame(c.type, -1, 1);
    EXPECT_EQ(Ask("PreGame_OnLoad"), std::string("iMiniGameType=") + std::to_string(c.type) +
                                         "&iGameMode=0&iScreenType=1&aiGestureIsLocked=" + c.locks)
        << c.type;
  }
  EXPECT_TRUE(Controller::Get(0) == nullptr || Controller::Get(0)->mCursorVisible);

  // The clear removes the whole gesture array from the answer instead of sending it empty, and the
  // type becomes 10. The screen type stays at the 1 of the last set-up.
  PreGameHandlers::ClearPreGameHandlers();
  EXPECT_EQ(Ask("PreGame_OnLoad"), "iMiniGameType=10&iGameMode=0&iScreenType=1") << "no gestures after the clear";

  // No rounds are started, so it is the two-player mode itself that lifts the locks. Dodgeball
  // then lists nine gestures, where the single-player list above had eight.
  Series(2, 0);
  PreGame(Enums::MINIGAME_DODGEBALL, -1);
  EXPECT_EQ(Ask("PreGame_OnLoad"), "iMiniGameType=3&iGameMode=0&iScreenType=0&aiGestureIsLocked="
                                   "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0")
      << "multiplayer: all nine unlocked";
}

// The results are entered for four places, with -1 for the players who are not there, and the
// answer is cut to the two who are. Player 0 has 50 points and one win; ranks count from 0, so the
// array "0, 1" puts player 0 first.
TEST_F(MinigameScreensTest, TheMultiplayerStandingsHaveOneElementAPlayer) {
  MultiplayerMode& series = Series(2, 3);
  series.AddRoundResults(50, 0, -1, -1);
  series.AddWinResults(0, -1);
  PreGameInfo info;
  info.mControllingPlayer = 1;
  PreGameHandlers::SetupPreGameHandlers(Enums::MINIGAME_WALLBALL, 0, &info);
  EXPECT_EQ(Ask("PreGame_GetMultiPlayerInfo"),
            "iNumPlayers=2&iMultiPlayerMode=1&iMiniGameType=6&iControllingPlayer=1"
            "&aiGamesWon=1\x7f" "0&aiScore=50\x7f" "0&aiRank=0\x7f" "1");

  // The game starts after the screen was set up, and the play command still finds it.
  ScreenTestGame* game = Run("WBLL");
  Send("PreGame_OnPlay");
  EXPECT_TRUE(game->mPlayRequested);
}

// Builds a one-player record whose placements go from place to character: {2, 0, 1} says that
// character 2 came first. Places not listed keep the record's defaults. The list's length is not
// checked, so it must fit mPlacements.
PostGameInfo Record(int characters, std::initializer_list<int> placements) {
  PostGameInfo info;
  info.mPlayerCount = 1;
  info.mCharacterCount = characters;
  int i = 0;
  for (int p : placements) info.mPlacements[i++] = p;
  return info;
}

// The answer turns the placements round into ranks by character. With {2, 0, 1}, character 0 is at
// place 1, character 1 at place 2 and character 2 at place 0, which gives aiRank 1, 2, 0.
TEST_F(MinigameScreensTest, TheSinglePlayerResultRanksAndKeepsTheHighScore) {
  CharacterProfile::mInstance->GetProfile()->mHighScore[Enums::MINIGAME_TETHERBALL] = 300;
  PostGameInfo info = Record(3, {2, 0, 1, -1});
  info.mScores[0] = 300;
  info.mWinner = 0;
  PostGameHandlers::SetupPostGameHandlers(Enums::MINIGAME_TETHERBALL, &info);
  EXPECT_EQ(Ask("PostGame_OnLoad"), "iMiniGameType=2&iGameMode=0");
  EXPECT_EQ(Ask("PostGame_GetSPInfo"),
            "iScore=300&iHighScore=300&iUserWon=1&iNumPlayers=1&iNumCharactersInGame=3&iAllowReplay=0"
            "&iIsScoreNA=0&aiRank=1\x7f" "2\x7f" "0");
  EXPECT_EQ(CharacterProfile::mInstance->GetProfile()->mNewHighScore[Enums::MINIGAME_TETHERBALL], 1)
      << "an equal score is stored anew";

  // One point below the stored 300: the score is reported as it is and the high score stays. A
  // winner of 4 makes iUserWon 0.
  info.mScores[0] = 299;
  info.mWinner = 4;
  info.mPlacements[0] = -1;  // a place naming no character fills no rank
  // The changed record is set up again before asking. Place 0 now names nobody, so character 2,
  // who held it, is left with rank -1.
  PostGameHandlers::SetupPostGameHandlers(Enums::MINIGAME_TETHERBALL, &info);
  EXPECT_EQ(Ask("PostGame_GetSPInfo"),
            "iScore=299&iHighScore=300&iUserWon=0&iNumPlayers=1&iNumCharactersInGame=3&iAllowReplay=0"
            "&iIsScoreNA=0&aiRank=1\x7f" "2\x7f" "-1");

  // Shows when a score counts as not available. The dart and tetherball rows all have a score of
  // 0, so the dare decides there: dart dare 10 keeps its score and dare 12 does not. The two
  // airplane rows share dare 20, so there the score decides, -1 being not available and 0 a real
  // result.
  const struct {
    Enums::MinigameType type;
    int dare, score;
    const char* na;
  } flags[] = {
      {Enums::MINIGAME_DARTSHOOTOUT, 10, 0, "0"}, {Enums::MINIGAME_DARTSHOOTOUT, 12, 0, "1"},
      {Enums::MINIGAME_DARTSHOOTOUT, -1, 0, "0"}, {Enums::MINIGAME_TETHERBALL, -1, 0, "0"},
      {Enums::MINIGAME_TETHERBALL, 3, 0, "1"},    {Enums::MINIGAME_PAPERAIRPLANES, 20, -1, "1"},
      {Enums::MINIGAME_PAPERAIRPLANES, 20, 0, "0"},
  };
  for (const auto& f : flags) {
    PostGameInfo r = Record(1, {0});
    r.mDareType = f.dare;
    r.mScores[0] = f.score;
    PostGameHandlers::SetupPostGameHandlers(f.type, &r);
    const std::string answer = Ask("PostGame_GetSPInfo");
    // Looks for the one flag only, as the rest of the answer is covered by the full comparisons
    // above.
    EXPECT_NE(answer.find(std::string("&iIsScoreNA=") + f.na), std::string::npos) << f.type << " " << f.dare;
  }
}

// Player numbers come from the movie's request, so the rows include one too high, one negative and
// one left out. Statistics answer these with an empty list, and a points request beyond the
// record's two players answers 0.
TEST_F(MinigameScreensTest, StatisticsAndPerPlayerAnswersCheckThePlayer) {
  PostGameInfo info = Record(2, {0, 1});
  info.mPlayerCount = 2;
  info.mStatCount = 12;  // more than the ten there are
  // Fills the ten entries there are, although the count says 12; the answer must stop at the
  // tenth.
  for (int s = 0; s < 10; ++s) info.mStats[1][s] = s + 1;
  PostGameHandlers::SetupPostGameHandlers(Enums::MINIGAME_WALLBALL, &info);
  EXPECT_EQ(Ask("PostGame_GetStats?iPlayerId=1"),
            "aiStats=1\x7f" "2\x7f" "3\x7f" "4\x7f" "5\x7f" "6\x7f" "7\x7f" "8\x7f" "9\x7f" "10");
  EXPECT_EQ(Ask("PostGame_GetStats?iPlayerId=4"), "aiStats=");
  EXPECT_EQ(Ask("PostGame_GetStats?iPlayerId=-1"), "aiStats=");
  EXPECT_EQ(Ask("PostGame_GetStats"), "aiStats=");

  // A series of two rounds with one result entered. That makes the next game the last one and the
  // current game not, as the two tourney answers below expect.
  MultiplayerMode& series = Series(2, 2);
  series.AddRoundResults(10, 50, -1, -1);
  series.AddWinResults(1, -1);
  EXPECT_EQ(Ask("PostGame_GetPointsWon?iPlayerId=1"), "iPointsWon=50");
  EXPECT_EQ(Ask("PostGame_GetTotalPoints?iPlayerId=0"), "iTotalPointsWon=10");
  EXPECT_EQ(Ask("PostGame_GetGamesWon?iPlayerId=1"), "iGamesWon=1");
  EXPECT_EQ(Ask("PostGame_GetTotalGamesWon?iPlayerId=1"), "iTotalGamesWon=1");
  EXPECT_EQ(Ask("PostGame_GetPointsWon?iPlayerId=2"), "iPointsWon=0") << "beyond the record's players";
  EXPECT_EQ(Ask("PostGame_IsNextGameLastTourneyGame"), "iIsNextGameLastTourneyGame=1");
  EXPECT_EQ(Ask("PostGame_IsLastTourneyGame"), "iIsLastTourneyGame=0&iWinningPlayerId=1");
  // The two rank arrays have different sources: aiRank comes from this record's placements {0, 1},
  // and aiTotalRank from the series, where player 1 leads with 50 points to 10.
  EXPECT_EQ(Ask("PostGame_GetMPInfo"),
            "iMultiplayerGameType=1&iNumPlayers=2&iNumCharactersInGame=2&iIsTeamGame=0&iWinningTeam=0"
            "&aiRank=0\x7f" "1&aiTotalRank=1\x7f" "0");
  // No teams were set up, so the three arrays hold four zeros each, whatever the number of
  // players.
  EXPECT_EQ(Ask("PostGame_GetTeamSetup"), "aiNumPlayers=0\x7f" "0\x7f" "0\x7f" "0&aiTeam1=0\x7f" "0\x7f" "0\x7f"
                                          "0&aiTeam2=0\x7f" "0\x7f" "0\x7f" "0");
}

// A choice of 0 replays, 1 leaves the game, and -1 means that the command set nothing. Leaving may
// also ask for the game selection, which the series records. Button 2 shows why the table has a
// series column: without a point series it just leaves, while with one it goes back to the game
// selection too.
TEST_F(MinigameScreensTest, PostGameCommandsSetTheGamesChoice) {
  const struct {
    const char* command;
    bool series;
    int choice;
    bool toGameSelect;
  } cases[] = {
      {"PostGame_OnReplay", false, 0, false},
      {"PostGame_OnDone", false, 1, false},
      {"MultiPlayer_PostGameOnSelect?iSelected=0", false, 1, false},
      {"MultiPlayer_PostGameOnSelect?iSelected=1", false, 1, true},
      {"MultiPlayer_PostGameOnSelect?iSelected=2", false, 0, false},
      {"MultiPlayer_PostGameOnSelect?iSelected=3", false, -1, false},
      {"PostGame_OnButtonClick?iButton=0", false, 1, true},
      {"PostGame_OnButtonClick?iButton=1", false, 0, false},
      {"PostGame_OnButtonClick?iButton=2", false, 1, false},
      {"PostGame_OnButtonClick?iButton=2", true, 1, true},
      {"PostGame_OnButtonClick?iButton=3", true, 1, false},
      {"PostGame_OnButtonClick?iButton=4", true, -1, false},
  };
  for (const auto& c : cases) {
    // Each row needs its own mode, both because Series expects the creation to succeed and so that
    // a mBackToGameSelect set by one row cannot pass for the next row's result.
    MultiplayerMode::Destroy();
    MultiplayerMode& series = Series(2, c.series ? 3 : 0);
    // A new game for each row, so the choice of an earlier command is not carried over into the
    // rows that expect -1.
    ScreenTestGame* game = Run("TBLL");
    Send(c.command);
    EXPECT_EQ(game->mPostGameChoice, c.choice) << c.command;
    EXPECT_EQ(series.mBackToGameSelect, c.toGameSelect) << c.command;
  }
  delete gWorld->mActiveMinigame;
  // The pointer has to be emptied along with the delete, or the command below would reach the
  // deleted game. The command is still accepted when there is no game.
  gWorld->mActiveMinigame = nullptr;
  EXPECT_TRUE(Send("PostGame_OnDone")) << "no game: nothing happens";
}

// Opens the screen through the game instead of calling the handlers directly. With a multiplayer
// mode present that gives game mode 1 and allows the replay, where the direct set-ups above gave 0
// for both. Closing the screen puts the mode back to 0.
TEST_F(MinigameScreensTest, AMultiplayerPostGameAllowsAReplay) {
  Series(2, 0);
  ScreenTestGame* game = Run("TBLL");
  PostGameInfo info = Record(2, {1, 0});
  info.mPlayerCount = 2;
  info.mWinner = 1;
  game->OpenPostGameScreen(Enums::MINIGAME_TETHERBALL, &info);
  const std::string answer = Ask("PostGame_GetSPInfo");
  EXPECT_NE(answer.find("&iAllowReplay=1"), std::string::npos) << answer;
  EXPECT_EQ(Ask("PostGame_OnLoad"), "iMiniGameType=2&iGameMode=1");
  game->ClosePostGameScreen(true);
  EXPECT_EQ(Ask("PostGame_OnLoad"), "iMiniGameType=2&iGameMode=0") << "the record is cleared, the type stays";
}

// Notes the pause calls it receives, in order, in place of the real reactions. The space after
// each word lets a test compare a whole sequence as one text.
class TestDribbling : public DribblingManager {
 public:
  void OnPauseReset() override { pause += "reset "; }
  void OnPauseQuit() override { pause += "quit "; }
  std::string pause;
};

// Overrides just the continue call, which is enough to show that the bug hunt was the target.
class TestBugHunt : public MicroBugHuntManager {
 public:
  void OnPauseContinue() override { pause += "continue "; }
  std::string pause;
};

// Goes up the order in which a target is picked: nobody, the dribbling once its game is active,
// the bug hunt once it runs, and a pending minigame ahead of both. Flags set earlier stay set, so
// each later step shows one target winning over the others.
TEST_F(MinigameScreensTest, PauseButtonsReachThePlayedGame) {
  BriskoWorld walkable;
  TestDribbling dribbling;
  TestBugHunt bugs;
  walkable.mDribblingManager = &dribbling;
  walkable.mMicroBugHuntManager = &bugs;
  gWorld->mBriskoWorld = &walkable;

  Send("Pause_OnRestart");
  EXPECT_EQ(dribbling.pause, "") << "nothing is played";
  dribbling.mBeatGameActive = true;
  Send("Pause_OnRestart");
  Send("Pause_OnQuit");
  EXPECT_EQ(dribbling.pause, "reset quit ");
  bugs.mRunning = true;
  Send("Pause_OnKeepPlaying");
  EXPECT_EQ(bugs.pause, "continue ") << "the bug hunt before the dribbling";

  ScreenTestGame* game = Run("DBLL");
  // Marks the game as pending and not running, so that being pending alone must make it the
  // target.
  gWorld->mMinigameRunning = false;
  gWorld->mMinigamePending = true;
  for (const char* c : {"Pause_OnLoadComplete", "Pause_OnKeepPlaying", "Pause_OnRestart", "Pause_OnQuit"}) Send(c);
  EXPECT_EQ(game->pause, "loaded continue reset quit ") << "a pending game is the target";
  // Both managers are still active, and their unchanged texts show that the four commands went to
  // the minigame alone.
  EXPECT_EQ(dribbling.pause, "reset quit ");
  EXPECT_EQ(bugs.pause, "continue ");

  // The managers and the world are locals, while gWorld lives on after this body. The pointers are
  // cleared first because locals are destroyed in reverse order: the managers go before the
  // walkable that points at them.
  gWorld->mBriskoWorld = nullptr;
  walkable.mDribblingManager = nullptr;
  walkable.mMicroBugHuntManager = nullptr;
}

// Abilities 21 and 23 open planes 2 and 4. Plane 0 is available without any ability, which gives
// 1, 0, 1, 0, 1.
TEST_F(MinigameScreensTest, ThePlaneSelectionShowsOwnedPlanesAndPassesTheChoice) {
  Own(21);
  Own(23);
  EXPECT_EQ(Ask("SelectPlane_OnLoad"), "aiAvailablePlanes=1\x7f" "0\x7f" "1\x7f" "0\x7f" "1");
  ScreenTestGame* other = Run("DART");
  Send("SelectPlane_Exit?iSelectedPlane=2");
  // The command carries a valid plane, but the dart game keeps its initial -1, so the kind of the
  // running game is checked before the plane is passed on.
  EXPECT_EQ(other->selectedPlane, -1) << "only a paper-airplane game takes a plane";
  ScreenTestGame* planes = Run("PAIR");
  Send("SelectPlane_Exit?iSelectedPlane=2");
  EXPECT_EQ(planes->selectedPlane, 2);
  Send("SelectPlane_Exit");
  EXPECT_EQ(planes->selectedPlane, 2) << "without a choice the plane stays";
}

// The test disc's plane screen: the pad's right and left move over the planes
// the profile owns (0, 2 and 4 here), A sends the one chosen.
TEST_F(MinigameScreensTest, ThePlaneScreenMovesOverTheOwnedPlanes) {
  Own(21);
  Own(23);
  ScreenTestGame* planes = Run("PAIR");
  ShowDiscScreen("selectplane/SelectPlane", "SelectPlane");
  // Sends the choice before any movement, so the result is the plane the screen starts on. The
  // choice can be sent again later, as the screen stays open.
  Key(120);
  EXPECT_EQ(planes->selectedPlane, 0) << "the first plane, always owned, is chosen first";
  Key(2);
  Key(120);
  EXPECT_EQ(planes->selectedPlane, 2) << "right passes plane 1, not owned";
  // Two steps to the right from plane 2: the first passes plane 3, which is not owned, to reach 4,
  // and the second has nowhere to go and must not wrap round to 0.
  Key(2);
  Key(2);
  Key(120);
  EXPECT_EQ(planes->selectedPlane, 4) << "and stops at the last";
  // One step to the left from 4 passes plane 3 again and lands on 2, so planes that are not owned
  // are skipped in both directions.
  Key(1);
  Key(120);
  EXPECT_EQ(planes->selectedPlane, 2);
}

}  // namespace
