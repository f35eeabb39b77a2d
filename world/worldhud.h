// What the world shows through the front end: its heads-up display (the area
// title, the counters, the micro-game parts, the help huds, the press-A prompt,
// the information dialogue), the screens and the overlay it opens over itself
// (the conversation, the pre-game, pause and post-game screens, with the
// handler sets those screens read) and the string table. The front end
// installs its display at start-up; until it does, nothing shows, no display
// counts as loaded and no string table is there.
#pragma once

class Locale;
namespace Enums {
enum AreaType : int;
}

// What the pre-game screen's handlers receive: mode 0 the instructions before a
// game, 1 the pause menu.
struct PreGameInfo {
  int mMode = 0;
  int mPauseArg = 0;
  int mMultiplayer = 0;
  int mDareType = -1;
};

// The record of a finished game that the post-game screen reads.
struct PostGameInfo {
  int mWinner = 0;
  int mPlacements[4] = {0, 0, 0, 0};
  int mMultiplayer = 0;
  int mDareType = -1;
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

  // The player's strings; null while none is loaded.
  virtual const Locale* GetStringTable() = 0;

  // The installed display; never null.
  static WorldHud& Get();
  // Null puts back the display that shows nothing.
  static void Install(WorldHud* hud);
};
