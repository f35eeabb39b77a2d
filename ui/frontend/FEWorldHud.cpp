#include "ui/frontend/FEWorldHud.h"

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

void FEWorldHud::InfoDialogue_SetVisible(bool visible) { WorldHudHandlers::InfoDialogue_SetVisible(visible); }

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

bool FEWorldHud::IsWorldHudLoaded() {
  const FEManager* fe = FEManager::GetInstance();
  return fe != nullptr && fe->IsWorldHudLoaded();
}

void FEWorldHud::OpenVizoScreen(const char* name) {
  if (FEManager* fe = FEManager::GetInstance()) fe->OpenVizoScreen(name);
}

void FEWorldHud::CloseVizoScreen() {
  if (FEManager* fe = FEManager::GetInstance()) fe->CloseVizoScreen();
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
