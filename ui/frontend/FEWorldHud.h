// The world's display as the front end shows it: the heads-up display's handler
// set, the screens and overlay of the front-end manager, the handler sets of
// the screens around a minigame, and the manager's string table.
// FEManager::Init installs it and FEManager::Shutdown takes it back.
#pragma once

#include "world/worldhud.h"

class FEWorldHud final : public WorldHud {
 public:
  void PressA_SetVisible(int visible) override;
  void InfoDialogue_SetVisible(bool visible) override;
  void AreaTitle_Animate(Enums::AreaType area) override;
  void WorldHud_SetMicroGame(int microGame) override;
  void MarbleCounter_SetVisible(int visible, int from, int to) override;
  void StickerCounter_SetVisible(int visible, int count, int count2, int max) override;
  void StickerbookHelpHud_SetVisible(int visible) override;
  void ReportCardHelpHud_SetVisible(int visible) override;
  void Timer_SetVisible(int visible) override;
  void Timer_SetValue(int ms) override;
  void Counter_SetVisible(int visible) override;
  void Counter_SetValue(int a, int b) override;
  void ShotMeter_SetVisible(int a, int b, int c) override;
  void ShotMeter_SetLimit(int a, int b) override;
  void ShotMeter_SetPower(int power) override;
  void WinLose_SetVisible(int a, int b) override;
  void DribblingHud_SetVisible(bool visible) override;
  void DribblingHud_SetValue(float value) override;
  void DribblingHud_FlashHud() override;
  void DribblingHud_ShowFeedback(int feedback) override;
  bool IsWorldHudLoaded() override;

  void OpenVizoScreen(const char* name) override;
  void CloseVizoScreen() override;
  void OpenVizoOverlay(const char* name) override;
  void CloseVizoOverlay() override;
  void KeepInterfaceRunning() override;

  void SetupPreGameHandlers(int minigameType, int arg, const PreGameInfo& info) override;
  void ClearPreGameHandlers() override;
  void SetupPostGameHandlers(int minigameType, const PostGameInfo* info) override;
  void ClearPostGameHandlers() override;
  void ClearMinigameHandlers() override;

  void SetConversationSpeaker(const char* key) override;

  const Locale* GetStringTable() override;

  static void Install();
  // Puts back the display that shows nothing, unless another was installed since.
  static void Uninstall();
};
