// Minimal form of the front-end manager.
#include "ui/frontend/FEManager.h"

#include <cstdio>
#include <cstring>

#include "foundation/base/textconv.h"
#include "ui/frontend/FEWorldHud.h"
#include "ui/frontend/handlers/WorldHudHandlers.h"

FEManager* FEManager::sInstance = nullptr;
void (*FEManager::sRequestGameState)(int) = nullptr;
bool (*FEManager::sConversationChoice)(int) = nullptr;
void (*FEManager::sCloseStickerBook)() = nullptr;
void (*FEManager::sInfoDialogueClosed)() = nullptr;
bool (*FEManager::sButtonAHeld)() = nullptr;

void FEManager::Update(unsigned ms) {
  mUpdatedMs += ms;
  const bool held = sButtonAHeld != nullptr && sButtonAHeld();
  const bool pressed = held && !mAHeld;
  mAHeld = held;
  const bool conversation = std::strcmp(mOverlay, "Conversation") == 0;
  if (conversation && mConversationShown && pressed && sConversationChoice != nullptr) sConversationChoice(0);
  mConversationShown = conversation;
  const char* top = GetTopScreen();
  if (pressed && top != nullptr && std::strcmp(top, "StickerBookGame") == 0 && sCloseStickerBook != nullptr)
    sCloseStickerBook();
  if (pressed && WorldHudHandlers::GetState().mInfoDialogueVisible) {
    WorldHudHandlers::InfoDialogue_SetVisible(false);
    if (sInfoDialogueClosed != nullptr) sInfoDialogueClosed();
  }
  if (mState != 1) return;
  switch (mFEGameState) {
    case kFlowBootIntro:
      mFlowTimer += ms;
      if (mFlowTimer >= kBootIntroMs) SetFEGameState(kFlowTitle);
      break;
    case kFlowTitle:
    case kFlowMainMenu:
      if (pressed) SetFEGameState(kFlowFadeToWorld);
      break;
    case kFlowFadeToWorld:
      mFlowTimer += ms;
      if (mFlowTimer >= kFadeToWorldMs) SetFEGameState(kFlowLeave);
      break;
    default: break;
  }
}

void FEManager::SetFEGameState(int state) {
  if (state == mFEGameState) return;
  mFEGameState = state;
  mFlowTimer = 0;
  switch (state) {
    case kFlowTitle: ReplaceVizoScreen("Title"); break;
    case kFlowMainMenu: OpenVizoScreen("MainMenu"); break;
    case kFlowFadeToWorld: StartFadeOutEffect(); break;
    case kFlowLeave:
      ClearScreenStack();
      if (sRequestGameState != nullptr) sRequestGameState(1);
      break;
    default: break;
  }
}

void FEManager::Init() {
  if (sInstance == nullptr) sInstance = new FEManager;
  FEWorldHud::Install();
}

void FEManager::Shutdown() {
  FEWorldHud::Uninstall();
  delete sInstance;
  sInstance = nullptr;
}

void FEManager::OpenVizoScreen(const char* name) {
  mKeepUIDrawn = true;
  mKeepUIUpdated = true;
  if (mNumScreens >= kMaxScreens) return;
  std::snprintf(mScreens[mNumScreens++], kMaxScreenName, "%s", name ? name : "");
}

void FEManager::OpenVizoOverlay(const char* name) {
  std::snprintf(mOverlay, kMaxScreenName, "%s", name ? name : "");
}

void FEManager::CloseVizoScreen() {
  if (mNumScreens > 0) --mNumScreens;
}

void FEManager::ReplaceVizoScreen(const char* name) {
  if (mNumScreens == 0) {
    OpenVizoScreen(name);
    return;
  }
  std::snprintf(mScreens[mNumScreens - 1], kMaxScreenName, "%s", name ? name : "");
}

const char* FEManager::GetTopScreen() const { return mNumScreens > 0 ? mScreens[mNumScreens - 1] : nullptr; }

void FEManager::ConvertUTF8TOUCS2(char16_t* out, const char* in, int max) { Utf8ToUni(out, in, max); }

void FEManager::ConvertUCS2TOUTF8(char* out, const char16_t* in, int max) { UniToUtf8(out, in, max); }
