// Minimal form, to be replaced when the front end lands.
#include "ui/frontend/handlers/WorldHudHandlers.h"

namespace WorldHudHandlers {

State& GetState() {
  static State state;
  return state;
}

void PressA_SetVisible(int visible) {
  GetState().mPressAVisible = visible;
  ++GetState().mPressACalls;
  if (visible != 0) ++GetState().mPressAShows;
}

void InfoDialogue_SetVisible(bool visible) {
  GetState().mInfoDialogueVisible = visible;
  if (visible) ++GetState().mInfoDialogueShows;
}

}  // namespace WorldHudHandlers
