// Minimal form of the world screens' answers.
#include "ui/frontend/FEFlowStandIn.h"

#include <cstring>

#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/qipstate.h"

namespace FEFlowStandIn {

bool (*sConversationChoice)(int) = nullptr;
void (*sCloseStickerBook)() = nullptr;
void (*sInfoDialogueClosed)() = nullptr;
bool (*sButtonAHeld)() = nullptr;

namespace {

bool gAHeld = true;  // a press counts only once A was seen up
bool gConversationShown = false;  // the overlay was up at the last update
bool gInfoDialogueShown = false;

}  // namespace

void Reset() {
  gAHeld = true;
  gConversationShown = false;
  gInfoDialogueShown = false;
}

void InfoDialogueShown(bool visible) { gInfoDialogueShown = visible; }

void Update(FEManager& fe) {
  const bool held = sButtonAHeld != nullptr && sButtonAHeld();
  const bool pressed = held && !gAHeld;
  gAHeld = held;
  const bool conversation = std::strcmp(fe.GetOverlay(), "Conversation") == 0;
  if (conversation && gConversationShown && pressed && sConversationChoice != nullptr) sConversationChoice(0);
  gConversationShown = conversation;
  const char* top = fe.GetTopScreen();
  if (pressed && top != nullptr && std::strcmp(top, "StickerBookGame") == 0 && sCloseStickerBook != nullptr)
    sCloseStickerBook();
  // Until the disc's title and menu screens take the remote themselves, a press
  // on either is the main menu's first entry: the fade into the world.
  const int flow = fe.GetFEGameState();
  if (pressed && fe.GetState() == FEManager::kModeFrontEnd &&
      (flow == FEManager::kFlowTitle || flow == FEManager::kFlowMainMenu) && Qip::gLayer.broker != nullptr)
    Qip::gLayer.broker->FSCommand("MainMenu_OnSelect?iSelectedIndex=0");
  if (pressed && gInfoDialogueShown) {
    gInfoDialogueShown = false;
    if (sInfoDialogueClosed != nullptr) sInfoDialogueClosed();
  }
}

}  // namespace FEFlowStandIn
