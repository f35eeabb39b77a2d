// Minimal form of the world screens' answers.
#include "ui/frontend/FEFlowStandIn.h"

#include <cstring>

#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/qipstate.h"

namespace FEFlowStandIn {

bool (*sButtonAHeld)() = nullptr;

namespace {

bool gAHeld = true;  // a press counts only once A was seen up

}  // namespace

void Reset() {
  gAHeld = true;
}

void Update(FEManager& fe) {
  const bool held = sButtonAHeld != nullptr && sButtonAHeld();
  const bool pressed = held && !gAHeld;
  gAHeld = held;
  // Until the disc's title and menu screens take the remote themselves, a press
  // on either is the main menu's first entry: the fade into the world.
  const int flow = fe.GetFEGameState();
  if (pressed && fe.GetState() == FEManager::kModeFrontEnd &&
      (flow == FEManager::kFlowTitle || flow == FEManager::kFlowMainMenu) && Qip::gLayer.broker != nullptr)
    Qip::gLayer.broker->FSCommand("MainMenu_OnSelect?iSelectedIndex=0");
}

}  // namespace FEFlowStandIn
