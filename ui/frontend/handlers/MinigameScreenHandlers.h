// Minimal form of the handler sets of the pre-game, post-game and in-game
// screens, to be replaced when the front end lands: each set remembers what it
// was installed with, so the screens' callers can be followed.
#pragma once

// What the pre-game handlers receive: mode 0 the instructions before a game,
// 1 the pause menu.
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

class PreGameHandlers {
 public:
  static void SetupPreGameHandlers(int minigameType, int arg, const PreGameInfo& info);
  static void ClearPreGameHandlers();

  static bool sInstalled;
  static int sMinigameType;
  static PreGameInfo sInfo;
};

class PostGameHandlers {
 public:
  static void SetupPostGameHandlers(int minigameType, const PostGameInfo* info);
  static void ClearPostGameHandlers();

  static bool sInstalled;
  static int sMinigameType;
  static PostGameInfo sInfo;
};

class MinigameHandlers {
 public:
  static void ClearMinigameHandlers() { ++sClears; }
  static int sClears;
};
