// Minimal form of the front-end manager: a stack of screen names instead of UI
// movies, the two world-mode flags, the front-end mode and flow state, the
// string table, and the text conversions. Nothing is drawn. Init also installs
// the world's display (FEWorldHud) and Shutdown takes it back. The flow keeps
// only the way into the world: the boot intro (1 s) leads to the title; there,
// or on the main menu, a press of A starts the game (the 700 ms fade, then the
// request for the world); on the conversation overlay a press of A takes the
// first answer, on the sticker book a won game opens it closes the book, and it
// closes the world display's information dialogue.
#pragma once

#include <cstdint>

class Locale;
namespace Ren {
class Scene;
}

class FEManager {
 public:
  static constexpr int kMaxScreens = 8;
  static constexpr int kMaxScreenName = 32;

  static void Init();
  static void Shutdown();
  // Null while none exists.
  static FEManager* GetInstance() { return sInstance; }

  // Flow states used here: -1 leave for the world, 0 boot intro, 2 title,
  // 13 main menu, 20 fade to the world.
  static constexpr int kFlowLeave = -1;
  static constexpr int kFlowBootIntro = 0;
  static constexpr int kFlowTitle = 2;
  static constexpr int kFlowMainMenu = 13;
  static constexpr int kFlowFadeToWorld = 20;
  static constexpr unsigned kBootIntroMs = 1000;
  static constexpr unsigned kFadeToWorldMs = 700;

  // Once a frame in every game state; the flow runs in mode 1.
  void Update(unsigned ms);
  // 0 boot, 1 front end, 2 transition, 3 world, 4 loading.
  void SetState(int mode) { mState = mode; }
  // Leaves the current flow state and enters the new one (nothing when equal).
  void SetFEGameState(int state);
  int GetFEGameState() const { return mFEGameState; }
  // What the screens' handler sets do outside the front end, bound by the
  // game: leaving for the world requests game state 1; a choice on the
  // conversation overlay (answers whether the conversation goes on).
  static void (*sRequestGameState)(int state);
  static bool (*sConversationChoice)(int choice);
  static void (*sCloseStickerBook)();
  static void (*sInfoDialogueClosed)();
  // Whether A is held on controller 0 now; read once an update.
  static bool (*sButtonAHeld)();
  void StartFadeOutEffect() { ++mFadeOuts; }
  void ResetPanCamera() {}
  void UpdateCamera(int) {}
  bool UpdateWorldForFE() const { return false; }

  // Screens by name; the top one is the one showing. Opening also keeps the UI
  // updated and drawn in world mode.
  void OpenVizoScreen(const char* name);
  void CloseVizoScreen();
  void ReplaceVizoScreen(const char* name);
  void CloseVizoOverlay() {
    ++mOverlayCloses;
    mOverlay[0] = '\0';
  }
  // One overlay screen over the stack; its name, empty for none.
  void OpenVizoOverlay(const char* name);
  const char* GetOverlay() const { return mOverlay; }
  bool IsWorldHudLoaded() const { return mWorldHudLoaded; }
  void ClearScreenStack() { mNumScreens = 0; }
  void WaitForWorldHud() { mWorldHudLoaded = false; }
  bool IsWorldHudLoadedAfterDiscEject() const { return mWorldHudLoaded; }
  // The top screen's name, or null when none shows.
  const char* GetTopScreen() const;
  int GetNumScreens() const { return mNumScreens; }

  // UTF-8 to UCS-2 and back. max counts units (bytes) of the destination,
  // terminator included; a character that does not fit is left out whole, and
  // the output is always terminated when max > 0. Malformed input bytes become
  // "?". Characters beyond the 16-bit range become "?".
  static void ConvertUTF8TOUCS2(char16_t* out, const char* in, int max);
  static void ConvertUCS2TOUTF8(char* out, const char16_t* in, int max);

  bool mKeepUIDrawn = false;    // keep the UI drawn in world mode
  bool mKeepUIUpdated = false;  // keep the UI updated in world mode
  bool mWorldHudLoaded = true;
  int mOverlayCloses = 0;
  Locale* mStringTable = nullptr;  // not owned
  Ren::Scene* mp3dScene = nullptr;
  int mState = 0;
  int mFEGameState = 0;
  int mFadeOuts = 0;
  long long mUpdatedMs = 0;

 private:
  static FEManager* sInstance;
  char mScreens[kMaxScreens][kMaxScreenName] = {};
  char mOverlay[kMaxScreenName] = {};
  int mNumScreens = 0;
  unsigned mFlowTimer = 0;
  bool mAHeld = true;  // a press counts only once A was seen up
  bool mConversationShown = false;  // the overlay was up at the last update
};
