// Minimal form of the world heads-up display's handler set, to be replaced
// when the front end lands: the display's calls are remembered, nothing is
// drawn.
#pragma once

namespace WorldHudHandlers {

// 1 shows the press-A prompt, 0 hides it.
void PressA_SetVisible(int visible);
void InfoDialogue_SetVisible(bool visible);

// What the display was last told, how often the prompt was shown and how often
// it was told at all.
struct State {
  int mPressAVisible = 0;
  int mPressAShows = 0;
  int mPressACalls = 0;
  bool mInfoDialogueVisible = false;
  int mInfoDialogueShows = 0;
};
State& GetState();

}  // namespace WorldHudHandlers
