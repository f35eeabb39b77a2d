#include "ui/frontend/handlers/WorldHudHandlers.h"

int WorldHudHandlers::sPressAVisible = 0;
int WorldHudHandlers::sPressACalls = 0;

void WorldHudHandlers::PressA_SetVisible(int visible) {
  sPressAVisible = visible;
  ++sPressACalls;
}
