// Minimal form of the world heads-up display's handler set.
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

void AreaTitle_Animate(Enums::AreaType area) {
  GetState().mAreaTitle = static_cast<int>(area);
  ++GetState().mAreaTitleAnimations;
}

void WorldHud_SetMicroGame(int microGame) { GetState().mMicroGame = microGame; }

void MarbleCounter_SetVisible(int visible, int from, int to) {
  State& s = GetState();
  s.mMarbleCounterVisible = visible;
  s.mMarbleCounterFrom = from;
  s.mMarbleCounterTo = to;
  ++s.mMarbleCounterCalls;
}

void StickerCounter_SetVisible(int visible, int count, int count2, int max) {
  State& s = GetState();
  s.mStickerCounterVisible = visible;
  s.mStickerCounterCount = count;
  s.mStickerCounterCount2 = count2;
  s.mStickerCounterMax = max;
}

void StickerbookHelpHud_SetVisible(int visible) { GetState().mStickerbookHelpVisible = visible; }

void ReportCardHelpHud_SetVisible(int visible) { GetState().mReportCardHelpVisible = visible; }

}  // namespace WorldHudHandlers
