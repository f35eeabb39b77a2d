// The walkable world's heads-up display ("WorldHud"): the press-A prompt, the
// sticker and marble counters, the sticker-book and report-card hints, the
// area title, the one-time information dialogue and the small HUD of the
// micro games and free throws. Each HUD function calls the root movie's
// function of its name with its arguments as text; the handler set answers the
// information dialogue's text and its close button.
#pragma once

#include "ui/frontend/broker.h"

namespace Enums {
enum AreaType : int;
}

class WorldHudLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  WorldHudLVHandlers();
  virtual ~WorldHudLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class WorldHudFSHandlers : public Qip::FSCommandHandler5 {
 public:
  WorldHudFSHandlers();
  virtual ~WorldHudFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class WorldHudHandlers {
 public:
  static constexpr int kDialogueTextSize = 512;  // wide characters, terminator included

  static void Create();
  static void Destroy();
  static WorldHudHandlers* GetInstance() { return s_pInstance; }
  virtual ~WorldHudHandlers();

  static void PressA_SetVisible(int visible);
  // "a/total" and "b/total".
  static void StickerCounter_SetVisible(int visible, int a, int b, int total);
  static void MarbleCounter_SetVisible(int visible, int from, int to);
  static void StickerbookHelpHud_SetVisible(int visible);
  static void ReportCardHelpHud_SetVisible(int visible);
  static void WorldHud_SetMicroGame(int microGame);
  static void Timer_SetVisible(int visible);
  // Whole seconds, rounded up.
  static void Timer_SetValue(int ms);
  static void Counter_SetVisible(int visible);
  static void Counter_SetValue(int a, int b);
  static void ShotMeter_SetVisible(int a, int b, int c);
  static void ShotMeter_SetLimit(int a, int b);
  static void ShotMeter_SetPower(int power);
  static void AreaTitle_Animate(Enums::AreaType area);
  static void InfoDialogue_SetVisible(bool visible);
  static void WinLose_SetVisible(int a, int b);
  static void DribblingHud_SetVisible(bool visible);
  static void DribblingHud_SetValue(float value);
  static void DribblingHud_FlashHud();
  static void DribblingHud_ShowFeedback(int feedback);

 private:
  WorldHudHandlers();
  static WorldHudHandlers* s_pInstance;
  WorldHudLVHandlers* mpLV = nullptr;
  WorldHudFSHandlers* mpFS = nullptr;
};
