// The minigames' display as the front end shows it: every HUD call goes to the
// minigame handler set's function of the same name. FEManager::Init installs
// it and FEManager::Shutdown takes it back.
#pragma once

#include "world/minigamehud.h"

// A stateless adapter: it adds no data members, so one instance can serve every caller and there
// is nothing to fill in before the first call. Each override here has a one-line forwarder in the
// .cpp, so a new HUD call needs the virtual in MinigameHud, the override here, the forwarder and
// the function in MinigameHandlers. The class is final, so no subclass can change where a call
// goes.
class FEMinigameHud final : public MinigameHud {
 public:
  // The override keyword ties each signature to the base: if a parameter type changes in
  // MinigameHud alone, the build stops here instead of leaving a function that the interface never
  // calls.
  void SetupMinigameHandlers(Enums::MinigameType) override;
  void ClearMinigameHandlers() override;
  void SetPaperAirplaneCheckPoints(const float*, int) override;
  void GameStartAnim_Play() override;
  void GameStartAnim_Reset() override;
  void ServeBubble_SetVisible(int, int, int) override;
  void WinLose_SetVisible(int, int) override;
  void ResetAllWinLoseHuds() override;
  void MultiplayerWin_SetVisible(int, int) override;
  void TeamWin_SetVisible(int, int) override;
  void Round_SetVisible(int, int, int) override;
  void Timer_SetVisible(int) override;
  void Timer_SetValue(int, int, int) override;
  void TargetTime_SetValue(int, int, int) override;
  void LapCounter_SetVisible(int, int) override;
  // The text is passed as a borrowed char16_t pointer; this class neither copies nor frees it.
  void LapCounter_SetValue(int, const char16_t*) override;
  void Icon_SetVisible(int, int, int) override;
  void FinalLap_ShowAnimation(int) override;
  void RcCars_Hint(int, bool, int) override;
  void RcCars_SetDareMode(int) override;
  void RcCars_PipOverlaySetVisible(int, bool) override;
  void RcCars_PipOverlaySetValue(int, int, bool, int, int) override;
  void Position_SetVisibility(int, bool) override;
  void Position_SetValue(int, int) override;
  void BoostMeter_SetValue(int, float) override;
  void MegaMeter_SetVisible(int, int) override;
  void MegaMeter_SetValue(int, int) override;
  void Scoreboard_SetVisible(int, int, int, int) override;
  void Scoreboard_Update(int, int) override;
  void ScoreboardAnim_Update(int, int, int, int) override;
  void Scoreboard_Reset() override;
  void MiniMap_SetValue(const float*, int) override;
  void HealthBar_SetValue(const float*, int) override;
  void BossHealthBar_SetValue(float) override;
  void BossHealthBar_SetVisible(int) override;
  void PaperAirplanes_SetScoreVisibility(bool) override;
  void PaperAirplanes_SetScore(const char**, int) override;
  void PaperAirplanes_SetScoreType(int) override;
  void PaperAirplanes_DisplayPoints(int, int) override;
  void PaperAirplanes_ShowBoost(int) override;
  void PaperAirplanes_SetBoost(int, int) override;
  void PaperAirplanes_TimesUp(bool) override;
  void PaperAirplanes_Checkpoint(bool) override;
  // The array is read-only through this pointer and stays the caller's; this layer takes no copy.
  void DartShootout_SetScore(const int*, int, bool) override;
  void DartShootout_DisplayPoints(int, int) override;
  void DartShootout_SetLeader(int) override;
  void DartShootout_ClearedMessage(int) override;
  void ReloadDartCounter(int) override;
  void RemoveDart(int, int) override;
  void SetReloadMsgVisible(int, bool) override;
  void SetBlockDartMsgVisible(bool) override;
  void SetShootDartMsgVisible(bool) override;
  void SetDangerMsgVisible(bool) override;
  void SetLowBossHealthMsgVisible(bool) override;
  void ShowMessage_LevelBoss() override;
  void PauseCountdownAnim() override;
  void ResumeCountdownAnim() override;
  void GoalAnim_SetVisible(int, bool) override;
  void GoalAnim_Reset() override;
  void HitCounter_Update(int) override;
  void HitCounter_SetVisible(bool) override;
  void SavesCounter_Update(int) override;
  void BallMeter_Update(int) override;

  // Static because callers have no instance to hand: the single object lives in the .cpp. Calls
  // made through MinigameHud::Get() reach this class from Install until Uninstall or until another
  // display is installed.
  static void Install();
  // Puts back the display that shows nothing, unless another was installed since.
  static void Uninstall();
};
