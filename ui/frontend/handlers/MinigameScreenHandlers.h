// Minimal form of the handler sets of the pre-game, post-game and in-game
// screens: each set keeps what it was installed with, which is all its screen
// reads.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"
#include "world/worldhud.h"

class PreGameHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(PreGameHandlers)
  static void SetupPreGameHandlers(int minigameType, int arg, const PreGameInfo& info);
  static void ClearPreGameHandlers();

  static bool sInstalled;
  static int sMinigameType;
  static PreGameInfo sInfo;
};

class PostGameHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(PostGameHandlers)
  static void SetupPostGameHandlers(int minigameType, const PostGameInfo* info);
  static void ClearPostGameHandlers();

  static bool sInstalled;
  static int sMinigameType;
  static PostGameInfo sInfo;
};
