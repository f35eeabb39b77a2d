// Minimal form of the sticker book's answer.
#include "ui/frontend/FEFlowStandIn.h"

#include <cstring>

#include "ui/frontend/FEManager.h"

namespace FEFlowStandIn {

void (*sCloseStickerBook)() = nullptr;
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
  const char* top = fe.GetTopScreen();
  if (pressed && top != nullptr && std::strcmp(top, "StickerBookGame") == 0 && sCloseStickerBook != nullptr)
    sCloseStickerBook();
}

}  // namespace FEFlowStandIn
