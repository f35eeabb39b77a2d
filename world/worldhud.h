// What the world shows through the front end: its heads-up display (the area
// title, the counters, the micro-game parts, the help huds, the press-A prompt,
// the information dialogue), the screens and the overlay it opens over itself
// (the conversation, the pre-game, pause and post-game screens, with the
// handler sets those screens read) and the string table. The front end
// installs its display at start-up; until it does, nothing shows, no display
// counts as loaded and no string table is there.
#pragma once

#include <cstdint>

class Locale;
namespace Enums {
enum AreaType : int;
}

// What the pre-game screen's handlers receive: screen type 0 the instructions
// before a game, 1 the pause menu.
struct PreGameInfo {
  int mScreenType = 0;
  int mControllingPlayer = 0;  // whose controller opened the pause menu
  int mMultiplayer = 0;        // 1 when the game has more than one player
  int mDareType = -1;          // Enums::MiniGameDareType
};

// The record of a finished game that the post-game screen reads; games
// start from the zero-filled record.
struct PostGameInfo {
  static constexpr int kMaxCharacters = 4;
  static constexpr int kMaxStats = 10;

  int mPlayerCount = 0;     // human players; more than 1 is multiplayer
  int mCharacterCount = 0;  // characters that took part, at most 4
  int mTeamSlotPlayers[4] = {};
  int mTeam1[4] = {};
  int mTeam2[4] = {};
  int mWinningTeam = 0;
  // Single player: 0 the player won, 4 not; one-on-one: the winning player;
  // team games: the winning team.
  int mWinner = 0;
  int mPlacements[4] = {};  // the character in first to fourth place, -1 none
  uint8_t mReplayAllowed = 0;
  uint32_t mStatCount = 0;  // statistics per character, at most 10
  int mStats[kMaxCharacters][kMaxStats] = {};
  int mScores[kMaxCharacters] = {};  // the first is the player's; -1 none applies
  int mGameValues[2] = {};           // the game's own; the screen does not read them
  int mDareType = -1;                // Enums::MiniGameDareType, -1 in multiplayer
};

class WorldHud {
 public:
  virtual ~WorldHud() = default;

  // 1 shows the press-A prompt, 0 hides it.
  virtual void PressA_SetVisible(int visible) = 0;
  virtual void InfoDialogue_SetVisible(bool visible) = 0;
  // The area's title sweeps across the screen.
  virtual void AreaTitle_Animate(Enums::AreaType area) = 0;
  // Which micro game the display shows its parts for (2: none).
  virtual void WorldHud_SetMicroGame(int microGame) = 0;
  // The marble counter counts from `from` to `to`.
  virtual void MarbleCounter_SetVisible(int visible, int from, int to) = 0;
  virtual void StickerCounter_SetVisible(int visible, int count, int count2, int max) = 0;
  virtual void StickerbookHelpHud_SetVisible(int visible) = 0;
  virtual void ReportCardHelpHud_SetVisible(int visible) = 0;
  // The micro games' and free throws' small HUD: timer (whole milliseconds
  // left), counter, shot meter, win or lose banner and the dribbling meter.
  virtual void Timer_SetVisible(int) {}
  virtual void Timer_SetValue(int) {}
  virtual void Counter_SetVisible(int) {}
  virtual void Counter_SetValue(int, int) {}
  virtual void ShotMeter_SetVisible(int, int, int) {}
  virtual void ShotMeter_SetLimit(int, int) {}
  virtual void ShotMeter_SetPower(int) {}
  virtual void WinLose_SetVisible(int, int) {}
  virtual void DribblingHud_SetVisible(bool) {}
  virtual void DribblingHud_SetValue(float) {}
  virtual void DribblingHud_FlashHud() {}
  virtual void DribblingHud_ShowFeedback(int) {}
  // Whether the display is up to explain what a button does.
  virtual bool IsWorldHudLoaded() = 0;

  // Screens by name over the world; the overlay is one screen above them.
  virtual void OpenVizoScreen(const char* name) = 0;
  virtual void CloseVizoScreen() = 0;
  virtual void OpenVizoOverlay(const char* name) = 0;
  virtual void CloseVizoOverlay() = 0;
  // Keeps the interface updated and drawn while the world runs.
  virtual void KeepInterfaceRunning() = 0;

  // The handler sets of the screens around a minigame.
  virtual void SetupPreGameHandlers(int minigameType, int arg, const PreGameInfo& info) = 0;
  virtual void ClearPreGameHandlers() = 0;
  // Null gives the screen an empty record.
  virtual void SetupPostGameHandlers(int minigameType, const PostGameInfo* info) = 0;
  virtual void ClearPostGameHandlers() = 0;
  virtual void ClearMinigameHandlers() = 0;

  // The conversation overlay's speaker: the key of the name it shows.
  virtual void SetConversationSpeaker(const char*) {}

  // The player's strings; null while none is loaded.
  virtual const Locale* GetStringTable() = 0;

  // The installed display; never null.
  static WorldHud& Get();
  // Null puts back the display that shows nothing.
  static void Install(WorldHud* hud);
};
