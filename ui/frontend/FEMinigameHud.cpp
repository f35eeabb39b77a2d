/*
 * Passes each minigame HUD call on, arguments in the same order, to the MinigameHandlers function
 * of the same name. Code that knows just the MinigameHud interface reaches those handlers through
 * one file-local object, which Install registers with the base class and Uninstall takes back. The
 * forwarders keep no state, check no argument and return nothing, so ranges, null pointers and
 * call order are matters between the caller and MinigameHandlers.
 */
#include "ui/frontend/FEMinigameHud.h"

#include "ui/frontend/handlers/MinigameHandlers.h"

namespace {

// Install hands out this object's address and Uninstall compares against it, so both must use this
// same instance. Static storage keeps the registered pointer valid after Install returns.
FEMinigameHud gHud;

}  // namespace

// The MinigameHandlers:: qualifier matters here and in the forwarders below: without it the name
// would find this member function first, and the call would recurse without end.
void FEMinigameHud::SetupMinigameHandlers(Enums::MinigameType a0) { MinigameHandlers::SetupMinigameHandlers(a0); }
void FEMinigameHud::ClearMinigameHandlers() { MinigameHandlers::ClearMinigameHandlers(); }
// The pointer goes on as it came, with no copy made here, so the handler gets the caller's own
// floats and the array must be alive for the call.
void FEMinigameHud::SetPaperAirplaneCheckPoints(const float* a0, int a1) { MinigameHandlers::SetPaperAirplaneCheckPoints(a0, a1); }
void FEMinigameHud::GameStartAnim_Play() { MinigameHandlers::GameStartAnim_Play(); }
void FEMinigameHud::GameStartAnim_Reset() { MinigameHandlers::GameStartAnim_Reset(); }
// With parameters of one type the compiler can't notice two of them swapped, so keep the order a0,
// a1, a2 when editing.
void FEMinigameHud::ServeBubble_SetVisible(int a0, int a1, int a2) { MinigameHandlers::ServeBubble_SetVisible(a0, a1, a2); }
void FEMinigameHud::WinLose_SetVisible(int a0, int a1) { MinigameHandlers::WinLose_SetVisible(a0, a1); }
void FEMinigameHud::ResetAllWinLoseHuds() { MinigameHandlers::ResetAllWinLoseHuds(); }
void FEMinigameHud::MultiplayerWin_SetVisible(int a0, int a1) { MinigameHandlers::MultiplayerWin_SetVisible(a0, a1); }
void FEMinigameHud::TeamWin_SetVisible(int a0, int a1) { MinigameHandlers::TeamWin_SetVisible(a0, a1); }
void FEMinigameHud::Round_SetVisible(int a0, int a1, int a2) { MinigameHandlers::Round_SetVisible(a0, a1, a2); }
void FEMinigameHud::Timer_SetVisible(int a0) { MinigameHandlers::Timer_SetVisible(a0); }
void FEMinigameHud::Timer_SetValue(int a0, int a1, int a2) { MinigameHandlers::Timer_SetValue(a0, a1, a2); }
void FEMinigameHud::TargetTime_SetValue(int a0, int a1, int a2) { MinigameHandlers::TargetTime_SetValue(a0, a1, a2); }
void FEMinigameHud::LapCounter_SetVisible(int a0, int a1) { MinigameHandlers::LapCounter_SetVisible(a0, a1); }
void FEMinigameHud::LapCounter_SetValue(int a0, const char16_t* a1) { MinigameHandlers::LapCounter_SetValue(a0, a1); }
void FEMinigameHud::Icon_SetVisible(int a0, int a1, int a2) { MinigameHandlers::Icon_SetVisible(a0, a1, a2); }
void FEMinigameHud::FinalLap_ShowAnimation(int a0) { MinigameHandlers::FinalLap_ShowAnimation(a0); }
void FEMinigameHud::RcCars_Hint(int a0, bool a1, int a2) { MinigameHandlers::RcCars_Hint(a0, a1, a2); }
void FEMinigameHud::RcCars_SetDareMode(int a0) { MinigameHandlers::RcCars_SetDareMode(a0); }
void FEMinigameHud::RcCars_PipOverlaySetVisible(int a0, bool a1) { MinigameHandlers::RcCars_PipOverlaySetVisible(a0, a1); }
// Int and bool convert to each other silently, so a misplaced argument would still compile: a 5
// landing in the bool slot a2 would arrive as true, and true in an int slot as 1.
void FEMinigameHud::RcCars_PipOverlaySetValue(int a0, int a1, bool a2, int a3, int a4) { MinigameHandlers::RcCars_PipOverlaySetValue(a0, a1, a2, a3, a4); }
void FEMinigameHud::Position_SetVisibility(int a0, bool a1) { MinigameHandlers::Position_SetVisibility(a0, a1); }
void FEMinigameHud::Position_SetValue(int a0, int a1) { MinigameHandlers::Position_SetValue(a0, a1); }
// No clamping happens on the way: a value such as 1.5 reaches the handler as 1.5.
void FEMinigameHud::BoostMeter_SetValue(int a0, float a1) { MinigameHandlers::BoostMeter_SetValue(a0, a1); }
void FEMinigameHud::MegaMeter_SetVisible(int a0, int a1) { MinigameHandlers::MegaMeter_SetVisible(a0, a1); }
void FEMinigameHud::MegaMeter_SetValue(int a0, int a1) { MinigameHandlers::MegaMeter_SetValue(a0, a1); }
void FEMinigameHud::Scoreboard_SetVisible(int a0, int a1, int a2, int a3) { MinigameHandlers::Scoreboard_SetVisible(a0, a1, a2, a3); }
void FEMinigameHud::Scoreboard_Update(int a0, int a1) { MinigameHandlers::Scoreboard_Update(a0, a1); }
void FEMinigameHud::ScoreboardAnim_Update(int a0, int a1, int a2, int a3) { MinigameHandlers::ScoreboardAnim_Update(a0, a1, a2, a3); }
void FEMinigameHud::Scoreboard_Reset() { MinigameHandlers::Scoreboard_Reset(); }
// Pointer and integer travel on without being checked against each other.
void FEMinigameHud::MiniMap_SetValue(const float* a0, int a1) { MinigameHandlers::MiniMap_SetValue(a0, a1); }
void FEMinigameHud::HealthBar_SetValue(const float* a0, int a1) { MinigameHandlers::HealthBar_SetValue(a0, a1); }
void FEMinigameHud::BossHealthBar_SetValue(float a0) { MinigameHandlers::BossHealthBar_SetValue(a0); }
void FEMinigameHud::BossHealthBar_SetVisible(int a0) { MinigameHandlers::BossHealthBar_SetVisible(a0); }
void FEMinigameHud::PaperAirplanes_SetScoreVisibility(bool a0) { MinigameHandlers::PaperAirplanes_SetScoreVisibility(a0); }
// The const covers the characters and not the array of pointers, so by its type the handler may
// replace entries in the caller's array.
void FEMinigameHud::PaperAirplanes_SetScore(const char** a0, int a1) { MinigameHandlers::PaperAirplanes_SetScore(a0, a1); }
void FEMinigameHud::PaperAirplanes_SetScoreType(int a0) { MinigameHandlers::PaperAirplanes_SetScoreType(a0); }
void FEMinigameHud::PaperAirplanes_DisplayPoints(int a0, int a1) { MinigameHandlers::PaperAirplanes_DisplayPoints(a0, a1); }
void FEMinigameHud::PaperAirplanes_ShowBoost(int a0) { MinigameHandlers::PaperAirplanes_ShowBoost(a0); }
void FEMinigameHud::PaperAirplanes_SetBoost(int a0, int a1) { MinigameHandlers::PaperAirplanes_SetBoost(a0, a1); }
void FEMinigameHud::PaperAirplanes_TimesUp(bool a0) { MinigameHandlers::PaperAirplanes_TimesUp(a0); }
void FEMinigameHud::PaperAirplanes_Checkpoint(bool a0) { MinigameHandlers::PaperAirplanes_Checkpoint(a0); }
void FEMinigameHud::DartShootout_SetScore(const int* a0, int a1, bool a2) { MinigameHandlers::DartShootout_SetScore(a0, a1, a2); }
void FEMinigameHud::DartShootout_DisplayPoints(int a0, int a1) { MinigameHandlers::DartShootout_DisplayPoints(a0, a1); }
void FEMinigameHud::DartShootout_SetLeader(int a0) { MinigameHandlers::DartShootout_SetLeader(a0); }
void FEMinigameHud::DartShootout_ClearedMessage(int a0) { MinigameHandlers::DartShootout_ClearedMessage(a0); }
void FEMinigameHud::ReloadDartCounter(int a0) { MinigameHandlers::ReloadDartCounter(a0); }
void FEMinigameHud::RemoveDart(int a0, int a1) { MinigameHandlers::RemoveDart(a0, a1); }
void FEMinigameHud::SetReloadMsgVisible(int a0, bool a1) { MinigameHandlers::SetReloadMsgVisible(a0, a1); }
void FEMinigameHud::SetBlockDartMsgVisible(bool a0) { MinigameHandlers::SetBlockDartMsgVisible(a0); }
void FEMinigameHud::SetShootDartMsgVisible(bool a0) { MinigameHandlers::SetShootDartMsgVisible(a0); }
void FEMinigameHud::SetDangerMsgVisible(bool a0) { MinigameHandlers::SetDangerMsgVisible(a0); }
void FEMinigameHud::SetLowBossHealthMsgVisible(bool a0) { MinigameHandlers::SetLowBossHealthMsgVisible(a0); }
void FEMinigameHud::ShowMessage_LevelBoss() { MinigameHandlers::ShowMessage_LevelBoss(); }
void FEMinigameHud::PauseCountdownAnim() { MinigameHandlers::PauseCountdownAnim(); }
void FEMinigameHud::ResumeCountdownAnim() { MinigameHandlers::ResumeCountdownAnim(); }
void FEMinigameHud::GoalAnim_SetVisible(int a0, bool a1) { MinigameHandlers::GoalAnim_SetVisible(a0, a1); }
void FEMinigameHud::GoalAnim_Reset() { MinigameHandlers::GoalAnim_Reset(); }
void FEMinigameHud::HitCounter_Update(int a0) { MinigameHandlers::HitCounter_Update(a0); }
void FEMinigameHud::HitCounter_SetVisible(bool a0) { MinigameHandlers::HitCounter_SetVisible(a0); }
void FEMinigameHud::SavesCounter_Update(int a0) { MinigameHandlers::SavesCounter_Update(a0); }
void FEMinigameHud::BallMeter_Update(int a0) { MinigameHandlers::BallMeter_Update(a0); }

// Registers the address alone, so calling it again just registers the same object once more.
void FEMinigameHud::Install() { MinigameHud::Install(&gHud); }

// Acts just while gHud is the current display, so a second call, or one made after another display
// took over, changes nothing.
void FEMinigameHud::Uninstall() {
  // Identity is tested by address, as the display has no state to compare. If another display was
  // installed after this one, Get() refers to that one, the addresses differ and it stays.
  if (&MinigameHud::Get() == &gHud) MinigameHud::Install(nullptr);
}
