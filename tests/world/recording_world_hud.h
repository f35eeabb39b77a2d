// A world display for tests: it keeps what the world told its display and
// passes every call on to the display installed before it, so a front end that
// is up still shows it (its screens, its string table, its flow closing the
// information dialogue).
#pragma once

#include "world/worldhud.h"

namespace worldtest {

class RecordingWorldHud : public WorldHud {
 public:
  // What the display was last told, how often the prompt was shown and how
  // often it was told at all.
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
    bool mPreGameInstalled = false;
    PreGameInfo mPreGameInfo;
    int mMinigameHandlerClears = 0;
    int mWinLoseVisible[2] = {0, 0};  // the win and the lose banner
  };

  ~RecordingWorldHud() override { Uninstall(); }

  // Over the display installed now, with a fresh record; to be uninstalled
  // before that display goes.
  void Install() {
    mState = State{};
    mNext = &WorldHud::Get();
    WorldHud::Install(this);
  }
  // Puts back the display it was installed over.
  void Uninstall() {
    if (&WorldHud::Get() == this) WorldHud::Install(mNext);
    mNext = nullptr;
  }
  const State& Recorded() const { return mState; }

  void PressA_SetVisible(int visible) override {
    mState.mPressAVisible = visible;
    ++mState.mPressACalls;
    if (visible != 0) ++mState.mPressAShows;
    Next().PressA_SetVisible(visible);
  }
  void InfoDialogue_SetVisible(bool visible) override {
    mState.mInfoDialogueVisible = visible;
    if (visible) ++mState.mInfoDialogueShows;
    Next().InfoDialogue_SetVisible(visible);
  }
  void AreaTitle_Animate(Enums::AreaType area) override {
    mState.mAreaTitle = static_cast<int>(area);
    ++mState.mAreaTitleAnimations;
    Next().AreaTitle_Animate(area);
  }
  void WorldHud_SetMicroGame(int microGame) override {
    mState.mMicroGame = microGame;
    Next().WorldHud_SetMicroGame(microGame);
  }
  void MarbleCounter_SetVisible(int visible, int from, int to) override {
    mState.mMarbleCounterVisible = visible;
    mState.mMarbleCounterFrom = from;
    mState.mMarbleCounterTo = to;
    ++mState.mMarbleCounterCalls;
    Next().MarbleCounter_SetVisible(visible, from, to);
  }
  void StickerCounter_SetVisible(int visible, int count, int count2, int max) override {
    mState.mStickerCounterVisible = visible;
    mState.mStickerCounterCount = count;
    mState.mStickerCounterCount2 = count2;
    mState.mStickerCounterMax = max;
    Next().StickerCounter_SetVisible(visible, count, count2, max);
  }
  void StickerbookHelpHud_SetVisible(int visible) override {
    mState.mStickerbookHelpVisible = visible;
    Next().StickerbookHelpHud_SetVisible(visible);
  }
  void ReportCardHelpHud_SetVisible(int visible) override {
    mState.mReportCardHelpVisible = visible;
    Next().ReportCardHelpHud_SetVisible(visible);
  }
  void WinLose_SetVisible(int banner, int visible) override {
    if (banner == 0 || banner == 1) mState.mWinLoseVisible[banner] = visible;
    Next().WinLose_SetVisible(banner, visible);
  }
  bool IsWorldHudLoaded() override { return Next().IsWorldHudLoaded(); }

  void OpenVizoScreen(const char* name) override { Next().OpenVizoScreen(name); }
  void CloseVizoScreen() override { Next().CloseVizoScreen(); }
  void OpenVizoOverlay(const char* name) override { Next().OpenVizoOverlay(name); }
  void CloseVizoOverlay() override { Next().CloseVizoOverlay(); }
  void KeepInterfaceRunning() override { Next().KeepInterfaceRunning(); }

  void SetupPreGameHandlers(int minigameType, int arg, const PreGameInfo& info) override {
    mState.mPreGameInstalled = true;
    mState.mPreGameInfo = info;
    Next().SetupPreGameHandlers(minigameType, arg, info);
  }
  void ClearPreGameHandlers() override {
    mState.mPreGameInstalled = false;
    Next().ClearPreGameHandlers();
  }
  void SetupPostGameHandlers(int minigameType, const PostGameInfo* info) override {
    Next().SetupPostGameHandlers(minigameType, info);
  }
  void ClearPostGameHandlers() override { Next().ClearPostGameHandlers(); }
  void ClearMinigameHandlers() override {
    ++mState.mMinigameHandlerClears;
    Next().ClearMinigameHandlers();
  }

  const Locale* GetStringTable() override { return Next().GetStringTable(); }

 private:
  WorldHud& Next() { return *mNext; }

  State mState;
  WorldHud* mNext = nullptr;
};

}  // namespace worldtest
