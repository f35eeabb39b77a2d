// What a minigame shows on its heads-up display through the front end: the
// HUD movie's functions by name, each with its arguments as the game has them;
// the front end formats them and calls the root movie. Until the front end
// installs its display, every call shows nothing.
#pragma once

#include "core/enums.h"

class MinigameHud {
 public:
  virtual ~MinigameHud() = default;

  // The game announces itself when it opens its HUD screen, so the HUD's
  // commands reach it, and withdraws when the screen closes.
  virtual void SetupMinigameHandlers(Enums::MinigameType) {}
  virtual void ClearMinigameHandlers() {}
  // The paper-airplane course's checkpoint positions; they stay the caller's
  // and must outlive the HUD.
  virtual void SetPaperAirplaneCheckPoints(const float*, int) {}

  virtual void GameStartAnim_Play() {}
  virtual void GameStartAnim_Reset() {}
  virtual void ServeBubble_SetVisible(int, int, int) {}
  virtual void WinLose_SetVisible(int, int) {}
  virtual void ResetAllWinLoseHuds() {}
  virtual void MultiplayerWin_SetVisible(int, int) {}
  virtual void TeamWin_SetVisible(int, int) {}
  virtual void Round_SetVisible(int, int, int) {}
  virtual void Timer_SetVisible(int) {}
  // Minutes -1 shows the seconds alone; hours above 0 show all three.
  virtual void Timer_SetValue(int, int, int) {}
  virtual void TargetTime_SetValue(int, int, int) {}
  virtual void LapCounter_SetVisible(int, int) {}
  virtual void LapCounter_SetValue(int, const char16_t*) {}
  virtual void Icon_SetVisible(int, int, int) {}
  virtual void FinalLap_ShowAnimation(int) {}
  virtual void RcCars_Hint(int, bool, int) {}
  virtual void RcCars_SetDareMode(int) {}
  virtual void RcCars_PipOverlaySetVisible(int, bool) {}
  virtual void RcCars_PipOverlaySetValue(int, int, bool, int, int) {}
  virtual void Position_SetVisibility(int, bool) {}
  virtual void Position_SetValue(int, int) {}
  virtual void BoostMeter_SetValue(int, float) {}
  virtual void MegaMeter_SetVisible(int, int) {}
  virtual void MegaMeter_SetValue(int, int) {}
  virtual void Scoreboard_SetVisible(int, int, int, int) {}
  virtual void Scoreboard_Update(int, int) {}
  virtual void ScoreboardAnim_Update(int, int, int, int) {}
  virtual void Scoreboard_Reset() {}
  virtual void MiniMap_SetValue(const float*, int) {}
  virtual void HealthBar_SetValue(const float*, int) {}
  virtual void BossHealthBar_SetValue(float) {}
  virtual void BossHealthBar_SetVisible(int) {}
  virtual void PaperAirplanes_SetScoreVisibility(bool) {}
  virtual void PaperAirplanes_SetScore(const char**, int) {}
  virtual void PaperAirplanes_SetScoreType(int) {}
  virtual void PaperAirplanes_DisplayPoints(int, int) {}
  virtual void PaperAirplanes_ShowBoost(int) {}
  virtual void PaperAirplanes_SetBoost(int, int) {}
  virtual void PaperAirplanes_TimesUp(bool) {}
  virtual void PaperAirplanes_Checkpoint(bool) {}
  virtual void DartShootout_SetScore(const int*, int, bool) {}
  virtual void DartShootout_DisplayPoints(int, int) {}
  virtual void DartShootout_SetLeader(int) {}
  virtual void DartShootout_ClearedMessage(int) {}
  virtual void ReloadDartCounter(int) {}
  virtual void RemoveDart(int, int) {}
  virtual void SetReloadMsgVisible(int, bool) {}
  virtual void SetBlockDartMsgVisible(bool) {}
  virtual void SetShootDartMsgVisible(bool) {}
  virtual void SetDangerMsgVisible(bool) {}
  virtual void SetLowBossHealthMsgVisible(bool) {}
  virtual void ShowMessage_LevelBoss() {}
  virtual void PauseCountdownAnim() {}
  virtual void ResumeCountdownAnim() {}
  virtual void GoalAnim_SetVisible(int, bool) {}
  virtual void GoalAnim_Reset() {}
  virtual void HitCounter_Update(int) {}
  virtual void HitCounter_SetVisible(bool) {}
  virtual void SavesCounter_Update(int) {}
  virtual void BallMeter_Update(int) {}

  // The installed display; never null.
  static MinigameHud& Get();
  // Null puts back the display that shows nothing.
  static void Install(MinigameHud* hud);
};
