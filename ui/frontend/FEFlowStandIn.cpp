// Minimal form of the front-end flow.
#include "ui/frontend/FEFlowStandIn.h"

#include <cstring>

#include "ui/frontend/FEManager.h"

namespace FEFlowStandIn {

bool (*sConversationChoice)(int) = nullptr;
void (*sCloseStickerBook)() = nullptr;
void (*sInfoDialogueClosed)() = nullptr;
bool (*sButtonAHeld)() = nullptr;

namespace {

constexpr unsigned kBootIntroMs = 1000;
unsigned gFlowTimer = 0;
bool gAHeld = true;  // a press counts only once A was seen up
bool gConversationShown = false;  // the overlay was up at the last update
bool gInfoDialogueShown = false;

}  // namespace

void Reset() {
  gFlowTimer = 0;
  gAHeld = true;
  gConversationShown = false;
  gInfoDialogueShown = false;
}

void InfoDialogueShown(bool visible) { gInfoDialogueShown = visible; }

void Update(FEManager& fe, unsigned ms) {
  const bool held = sButtonAHeld != nullptr && sButtonAHeld();
  const bool pressed = held && !gAHeld;
  gAHeld = held;
  const bool conversation = std::strcmp(fe.GetOverlay(), "Conversation") == 0;
  if (conversation && gConversationShown && pressed && sConversationChoice != nullptr) sConversationChoice(0);
  gConversationShown = conversation;
  const char* top = fe.GetTopScreen();
  if (pressed && top != nullptr && std::strcmp(top, "StickerBookGame") == 0 && sCloseStickerBook != nullptr)
    sCloseStickerBook();
  if (pressed && gInfoDialogueShown) {
    gInfoDialogueShown = false;
    if (sInfoDialogueClosed != nullptr) sInfoDialogueClosed();
  }
  if (fe.GetState() != FEManager::kModeFrontEnd) return;
  switch (fe.GetFEGameState()) {
    case FEManager::kFlowBootIntro:
      gFlowTimer += ms;
      if (gFlowTimer >= kBootIntroMs) fe.SetFEGameState(FEManager::kFlowTitle);
      break;
    case FEManager::kFlowTitle:
    case FEManager::kFlowMainMenu:
      if (pressed) fe.SetFEGameState(FEManager::kFlowFadeToWorld);
      break;
    case FEManager::kFlowFadeToWorld:
      gFlowTimer += ms;
      if (gFlowTimer >= FEManager::kFadeMs) fe.SetFEGameState(FEManager::kFlowLeave);
      break;
    default: break;
  }
}

void Enter(FEManager& fe, int state) {
  gFlowTimer = 0;
  switch (state) {
    case FEManager::kFlowTitle: fe.ReplaceVizoScreen("Title"); break;
    case FEManager::kFlowMainMenu: fe.OpenVizoScreen("MainMenu"); break;
    case FEManager::kFlowFadeToWorld: fe.StartFadeOutEffect(); break;
    case FEManager::kFlowLeave:
      fe.ClearScreenStack();
      FEManager::SetNewGameState(1);
      break;
    default: break;
  }
}

}  // namespace FEFlowStandIn
