// Minimal form of the global UI handlers: the cursor visibility of each player
// is kept.
#pragma once

class GlobalHandlers {
 public:
  static constexpr int kMaxPlayers = 4;
  static void SetCursorVisibility(int visible, int player);
  static int GetCursorVisibility(int player);

 private:
  static int sCursorVisible[kMaxPlayers];
};
