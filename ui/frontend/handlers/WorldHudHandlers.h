// Minimal form of the world heads-up display's handler set: it keeps what the
// display was told (the front end's flow reads the information dialogue's
// visibility); nothing is drawn.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

namespace Enums {
enum AreaType : int;
}

namespace WorldHudHandlers {

inline void Create() { MinimalHandlerSet::Create("WorldHudHandlers"); }
inline void Destroy() { MinimalHandlerSet::Destroy("WorldHudHandlers"); }

// 1 shows the press-A prompt, 0 hides it.
void PressA_SetVisible(int visible);
void InfoDialogue_SetVisible(bool visible);
// The area's title sweeps across the screen.
void AreaTitle_Animate(Enums::AreaType area);
// Which micro game the display shows its parts for (2: none).
void WorldHud_SetMicroGame(int microGame);
// The marble counter counts from `from` to `to`.
void MarbleCounter_SetVisible(int visible, int from, int to);
void StickerCounter_SetVisible(int visible, int count, int count2, int max);
void StickerbookHelpHud_SetVisible(int visible);
void ReportCardHelpHud_SetVisible(int visible);

// What the display was last told, how often the prompt was shown and how often
// it was told at all.
struct State {
  int mPressAVisible = 0;
  int mPressAShows = 0;
  int mPressACalls = 0;
  bool mInfoDialogueVisible = false;
  int mInfoDialogueShows = 0;
  int mAreaTitle = -1;  // the last area whose title animated
  int mAreaTitleAnimations = 0;
  int mMicroGame = -1;
  int mMarbleCounterVisible = 0;
  int mMarbleCounterFrom = 0;
  int mMarbleCounterTo = 0;
  int mMarbleCounterCalls = 0;
  int mStickerCounterVisible = 0;
  int mStickerCounterCount = 0;
  int mStickerCounterCount2 = 0;
  int mStickerCounterMax = 0;
  int mStickerbookHelpVisible = 0;
  int mReportCardHelpVisible = 0;
};
State& GetState();

}  // namespace WorldHudHandlers
