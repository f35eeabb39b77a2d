// Minimal form: see the header.
#include "minigames/court/tetherballhud.h"

#include "world/worldhud.h"

namespace TetherballHudCalls {

void SetupMinigameHandlers(int) {}
// The one call here with an effect: it passes on to the shared world HUD. The others take their
// arguments and change nothing, so callers get no state back from them.
void ClearMinigameHandlers() { WorldHud::Get().ClearMinigameHandlers(); }
void Timer_SetVisible(int) {}
void Timer_SetValue(int, int, int) {}
void MegaMeter_SetVisible(int, int) {}
void MegaMeter_SetValue(int, int) {}
void Scoreboard_SetVisible(int, int, int, int) {}
void Scoreboard_Reset() {}
void ServeBubble_SetVisible(int, int, int) {}
void Round_SetVisible(int, int, int) {}
void WinLose_SetVisible(int, int) {}
void MultiplayerWin_SetVisible(int, int) {}

}  // namespace TetherballHudCalls
