#include "ui/frontend/FEWorldHud.h"

#include <cstring>

#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/ConversationHandlers.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "ui/frontend/handlers/PostGameHandlers.h"
#include "ui/frontend/handlers/PreGameHandlers.h"
#include "ui/frontend/handlers/WorldHudHandlers.h"

namespace {

FEWorldHud gHud;

}  // namespace

void FEWorldHud::PressA_SetVisible(int visible) { WorldHudHandlers::PressA_SetVisible(visible); }

void FEWorldHud::InfoDialogue_SetVisible(bool visible) {
  WorldHudHandlers::InfoDialogue_SetVisible(visible);
}

void FEWorldHud::AreaTitle_Animate(Enums::AreaType area) { WorldHudHandlers::AreaTitle_Animate(area); }

void FEWorldHud::WorldHud_SetMicroGame(int microGame) { WorldHudHandlers::WorldHud_SetMicroGame(microGame); }

void FEWorldHud::MarbleCounter_SetVisible(int visible, int from, int to) {
  WorldHudHandlers::MarbleCounter_SetVisible(visible, from, to);
}

void FEWorldHud::StickerCounter_SetVisible(int visible, int count, int count2, int max) {
  WorldHudHandlers::StickerCounter_SetVisible(visible, count, count2, max);
}

void FEWorldHud::StickerbookHelpHud_SetVisible(int visible) {
  WorldHudHandlers::StickerbookHelpHud_SetVisible(visible);
}

void FEWorldHud::ReportCardHelpHud_SetVisible(int visible) { WorldHudHandlers::ReportCardHelpHud_SetVisible(visible); }

void FEWorldHud::Timer_SetVisible(int visible) { WorldHudHandlers::Timer_SetVisible(visible); }
void FEWorldHud::Timer_SetValue(int ms) { WorldHudHandlers::Timer_SetValue(ms); }
void FEWorldHud::Counter_SetVisible(int visible) { WorldHudHandlers::Counter_SetVisible(visible); }
void FEWorldHud::Counter_SetValue(int a, int b) { WorldHudHandlers::Counter_SetValue(a, b); }
void FEWorldHud::ShotMeter_SetVisible(int a, int b, int c) { WorldHudHandlers::ShotMeter_SetVisible(a, b, c); }
void FEWorldHud::ShotMeter_SetLimit(int a, int b) { WorldHudHandlers::ShotMeter_SetLimit(a, b); }
void FEWorldHud::ShotMeter_SetPower(int power) { WorldHudHandlers::ShotMeter_SetPower(power); }
void FEWorldHud::WinLose_SetVisible(int a, int b) { WorldHudHandlers::WinLose_SetVisible(a, b); }
void FEWorldHud::DribblingHud_SetVisible(bool visible) { WorldHudHandlers::DribblingHud_SetVisible(visible); }
void FEWorldHud::DribblingHud_SetValue(float value) { WorldHudHandlers::DribblingHud_SetValue(value); }
void FEWorldHud::DribblingHud_FlashHud() { WorldHudHandlers::DribblingHud_FlashHud(); }
void FEWorldHud::DribblingHud_ShowFeedback(int feedback) { WorldHudHandlers::DribblingHud_ShowFeedback(feedback); }

bool FEWorldHud::IsWorldHudLoaded() {
  const FEManager* fe = FEManager::GetInstance();
  return fe != nullptr && fe->IsWorldHudLoaded();
}

namespace {

bool IsWorldHud(const char* name) { return name != nullptr && std::strcmp(name, "WorldHud") == 0; }

}  // namespace

// The world HUD's movie is loaded anew when it is opened, and until it reports
// ready (which a movie already read may do within the call) what the world
// shows on it would be lost: the wait starts before the call.
void FEWorldHud::OpenVizoScreen(const char* name) {
  FEManager* fe = FEManager::GetInstance();
  if (fe == nullptr) return;
  // Asked for again while it is on top, the movie stays as it is.
  if (IsWorldHud(name) && !IsWorldHud(fe->GetTopScreen())) fe->WaitForWorldHud();
  fe->OpenVizoScreen(name);
}

// On the way back from the world the front end empties the stack and opens
// its own screen before the world lets go of its area, whose close of the
// world HUD would then take the front end's screen away: outside the world's
// modes the stack holds nothing of the world's.
void FEWorldHud::CloseVizoScreen() {
  FEManager* fe = FEManager::GetInstance();
  if (fe == nullptr) return;
  const int mode = fe->GetState();
  if (mode == FEManager::kModeFrontEnd || mode == FEManager::kModeLoading) return;
  fe->CloseVizoScreen();
}

void FEWorldHud::OpenVizoOverlay(const char* name) {
  if (FEManager* fe = FEManager::GetInstance()) fe->OpenVizoOverlay(name);
}

void FEWorldHud::CloseVizoOverlay() {
  if (FEManager* fe = FEManager::GetInstance()) fe->CloseVizoOverlay();
}

void FEWorldHud::KeepInterfaceRunning() {
  if (FEManager* fe = FEManager::GetInstance()) fe->mKeepUIDrawn = fe->mKeepUIUpdated = true;
}

void FEWorldHud::SetupPreGameHandlers(int minigameType, int mode, const PreGameInfo& info) {
  PreGameHandlers::SetupPreGameHandlers(static_cast<Enums::MinigameType>(minigameType), mode, &info);
}

void FEWorldHud::ClearPreGameHandlers() { PreGameHandlers::ClearPreGameHandlers(); }

void FEWorldHud::SetupPostGameHandlers(int minigameType, const PostGameInfo* info) {
  PostGameHandlers::SetupPostGameHandlers(static_cast<Enums::MinigameType>(minigameType), info);
}

void FEWorldHud::ClearPostGameHandlers() { PostGameHandlers::ClearPostGameHandlers(); }

void FEWorldHud::ClearMinigameHandlers() { MinigameHandlers::ClearMinigameHandlers(); }

void FEWorldHud::SetConversationSpeaker(const char* key) { ConversationHandlers::SetSpeakerNameId(key); }

const Locale* FEWorldHud::GetStringTable() {
  const FEManager* fe = FEManager::GetInstance();
  return fe != nullptr ? fe->mStringTable : nullptr;
}

void FEWorldHud::Install() { WorldHud::Install(&gHud); }

void FEWorldHud::Uninstall() {
  if (&WorldHud::Get() == &gHud) WorldHud::Install(nullptr);
}
