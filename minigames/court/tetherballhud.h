// Minimal form of the tetherball game's HUD calls: the in-game commands of the
// "TetherballHud" screen by the names its handler set gives them. The screen
// and its handlers open and close through the world's display; the commands
// themselves show nothing yet.
#pragma once

namespace TetherballHudCalls {

void SetupMinigameHandlers(int minigameType);
void ClearMinigameHandlers();
void Timer_SetVisible(int visible);
void Timer_SetValue(int hours, int minutes, int seconds);
void MegaMeter_SetVisible(int player, int visible);
void MegaMeter_SetValue(int player, int charge);
void Scoreboard_SetVisible(int visible, int animate, int player, int roundsWon);
void Scoreboard_Reset();
void ServeBubble_SetVisible(int visible, int x, int y);
void Round_SetVisible(int round, int rounds, int visible);
void WinLose_SetVisible(int player, int visible);
void MultiplayerWin_SetVisible(int player, int visible);

}  // namespace TetherballHudCalls
