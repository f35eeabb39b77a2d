// Minimal form of the multiplayer set-up screens' handler set: it answers
// nothing, counts the requests to register the players' controllers and to
// offer saving, has no players, and takes the line-up's help text, the
// connected controllers, quick play and the chosen kids without effect.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class MultiPlayerHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(MultiPlayerHandlers)
  static void RegisterMultiplayerControllers() { ++sControllerRegistrations; }
  static inline int sControllerRegistrations = 0;
  static void TriggerSavePopup() { ++sSavePopups; }
  static inline int sSavePopups = 0;
  static void CharacterSelect_SetHelpTextVisibility(int) {}
  static void ResetNumActiveControllers(const bool (&)[4]) {}
  static void SetForQuickPlay() {}
  // No multiplayer player yet: the sixteen-kid line-up takes no choice.
  static int GetNumPlayers() { return 0; }
  static void SetPlayerAvatarsId(const int (&)[4]) {}
};
