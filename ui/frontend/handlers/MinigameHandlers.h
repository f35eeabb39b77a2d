// The front end's side of every minigame's heads-up display: the HUD functions
// through which a game drives its HUD movie (each formats its arguments as
// text and calls the root movie's function of that name), and the handler set
// the HUD movies answer to, routed to the running minigame of the type that
// announced itself.
#pragma once

#include "core/enums.h"
#include "ui/frontend/broker.h"

class Minigame;

class MinigameLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  MinigameLVHandlers();
  virtual ~MinigameLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class MinigameFSHandlers : public Qip::FSCommandHandler5 {
 public:
  MinigameFSHandlers();
  virtual ~MinigameFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class MinigameHandlers {
 public:
  static constexpr int kLapTextSize = 32;       // wide characters, terminator included
  static constexpr int kGroupingSize = 16;      // the grouped number, terminator included
  static constexpr int kFloatElementSize = 16;  // one "%.3f" element, terminator included
  static constexpr int kFloatListChars = 101;
  static constexpr int kScoreListChars = 165;
  static constexpr int kScoreTextChars = 15;

  // Makes the set once (a second call keeps the first); no minigame current.
  static void Create();
  static void Destroy();
  static MinigameHandlers* GetInstance() { return s_pInstance; }
  virtual ~MinigameHandlers();

  static void SetupMinigameHandlers(Enums::MinigameType type) { sCurrentMinigame = type; }
  static void ClearMinigameHandlers() { sCurrentMinigame = kMinigameTypeNone; }
  static Enums::MinigameType GetCurrentMinigame() { return sCurrentMinigame; }
  static void SetPaperAirplaneCheckPoints(const float* positions, int count);
  // The running minigame of a type through the world manager's accessor of
  // its kind; null for any other type or when that game is not running.
  static Minigame* GetMinigameOfType(int type);
  // Groups a digit string in place by the current language's thousands
  // separator; the text must have room for kGroupingSize characters, and a
  // result that would not fit is cut.
  static void ConvertNumberFormat(char* text);
  static const char16_t* GetLapCounterText() { return sLapText; }

  // The HUD functions.
  static void GameStartAnim_Play();
  static void GameStartAnim_Reset();
  static void ServeBubble_SetVisible(int a, int b, int c);
  static void WinLose_SetVisible(int a, int b);
  static void ResetAllWinLoseHuds();
  static void MultiplayerWin_SetVisible(int a, int b);
  static void TeamWin_SetVisible(int a, int b);
  static void Round_SetVisible(int a, int b, int c);
  static void Timer_SetVisible(int visible);
  static void Timer_SetValue(int hours, int minutes, int seconds);
  static void TargetTime_SetValue(int hours, int minutes, int seconds);
  static void LapCounter_SetVisible(int a, int b);
  static void LapCounter_SetValue(int player, const char16_t* text);
  static void Icon_SetVisible(int a, int b, int c);
  static void FinalLap_ShowAnimation(int a);
  static void RcCars_Hint(int player, bool flag, int hint);
  static void RcCars_SetDareMode(int dare);
  static void RcCars_PipOverlaySetVisible(int a, bool visible);
  static void RcCars_PipOverlaySetValue(int a, int b, bool flag, int c, int message);
  static void Position_SetVisibility(int a, bool visible);
  static void Position_SetValue(int a, int b);
  static void BoostMeter_SetValue(int player, float value);
  static void MegaMeter_SetVisible(int a, int b);
  static void MegaMeter_SetValue(int a, int b);
  static void Scoreboard_SetVisible(int a, int b, int c, int d);
  static void Scoreboard_Update(int a, int b);
  static void ScoreboardAnim_Update(int a, int b, int c, int d);
  static void Scoreboard_Reset();
  static void MiniMap_SetValue(const float* values, int count);
  static void HealthBar_SetValue(const float* values, int count);
  static void BossHealthBar_SetValue(float value);
  static void BossHealthBar_SetVisible(int visible);
  static void PaperAirplanes_SetScoreVisibility(bool visible);
  static void PaperAirplanes_SetScore(const char** texts, int count);
  static void PaperAirplanes_SetScoreType(int type);
  static void PaperAirplanes_DisplayPoints(int player, int points);
  static void PaperAirplanes_ShowBoost(int a);
  static void PaperAirplanes_SetBoost(int a, int b);
  static void PaperAirplanes_TimesUp(bool flag);
  static void PaperAirplanes_Checkpoint(bool flag);
  static void DartShootout_SetScore(const int* scores, int count, bool percent);
  static void DartShootout_DisplayPoints(int player, int points);
  static void DartShootout_SetLeader(int a);
  static void DartShootout_ClearedMessage(int a);
  static void ReloadDartCounter(int a);
  static void RemoveDart(int a, int b);
  static void SetReloadMsgVisible(int a, bool visible);
  static void SetBlockDartMsgVisible(bool visible);
  static void SetShootDartMsgVisible(bool visible);
  static void SetDangerMsgVisible(bool visible);
  static void SetLowBossHealthMsgVisible(bool visible);
  static void ShowMessage_LevelBoss();
  static void PauseCountdownAnim();
  static void ResumeCountdownAnim();
  static void GoalAnim_SetVisible(int a, bool visible);
  static void GoalAnim_Reset();
  static void HitCounter_Update(int a);
  static void HitCounter_SetVisible(bool visible);
  static void SavesCounter_Update(int a);
  static void BallMeter_Update(int a);

 private:
  friend class MinigameLVHandlers;
  MinigameHandlers();

  static MinigameHandlers* s_pInstance;
  static Enums::MinigameType sCurrentMinigame;
  static const float* sCheckPoints;
  static int sNumCheckPoints;
  static char16_t sLapText[kLapTextSize];

  MinigameLVHandlers* mpLV = nullptr;
  MinigameFSHandlers* mpFS = nullptr;
};
