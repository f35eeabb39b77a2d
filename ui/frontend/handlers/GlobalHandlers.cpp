#include "ui/frontend/handlers/GlobalHandlers.h"

int GlobalHandlers::sCursorVisible[kMaxPlayers] = {1, 1, 1, 1};

void GlobalHandlers::SetCursorVisibility(int visible, int player) {
  if (player >= 0 && player < kMaxPlayers) sCursorVisible[player] = visible;
}

int GlobalHandlers::GetCursorVisibility(int player) {
  return player >= 0 && player < kMaxPlayers ? sCursorVisible[player] : 0;
}
