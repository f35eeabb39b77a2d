/*
 * Shows one help pop-up at a time and pauses the walkable world while it is up. EvaluatePopup
 * checks the profile and calls ShowPopup, which opens the pop-up at once or leaves
 * ResumePendingOpen to count down the delay. mCurrentType marks the manager busy from the request
 * until PopupClosed, which lifts the pause, pops the controller state and then runs the callback.
 * GetText finds the current pop-up's text and fills in the numbers given to SetData.
 */
#include "world/accessibilitymanager.h"

#include <new>

#include "core/attribvault.h"
#include "core/db.h"
#include "core/profile.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/worldhud.h"

AccessibilityManager* AccessibilityManager::mInstance = nullptr;
AccessibilityManager::ClosedCallback AccessibilityManager::mPopupClosedCallback = nullptr;
void* AccessibilityManager::mPopupClosedCaller = nullptr;

namespace {

void SetWorldPaused(bool paused) {
  if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->mPaused = paused;
}

// At most size characters including the terminator.
void CopyText(const char16_t* in, char16_t* out, int size) {
  if (out == nullptr || size <= 0) return;
  // With size 4, "Hello" becomes "Hel" and the terminator; a null input gives an empty string.
  int n = 0;
  if (in != nullptr)
    for (; in[n] != 0 && n < size - 1; ++n) out[n] = static_cast<char16_t>(in[n]);
  out[n] = 0;
}

// A missing table, name or string gives an empty text, so callers need no null check.
const char16_t* LookUp(const char* name) {
  static const char16_t kEmpty[] = {0};
  const Locale* strings = WorldHud::Get().GetStringTable();
  if (name == nullptr || strings == nullptr) return kEmpty;
  const char16_t* s = strings->GetString(name);
  return s != nullptr ? s : kEmpty;
}

}  // namespace

AccessibilityManager* AccessibilityManager::Create() {
  if (mInstance != nullptr) return mInstance;
  mInstance = new ("AccessibilityManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) AccessibilityManager;
  return mInstance;
}

void AccessibilityManager::Destroy() {
  delete mInstance;
  mInstance = nullptr;
}

void AccessibilityManager::SetData(unsigned int index, int value) {
  // The index is unsigned, so a negative one arrives as a large value and this one test catches
  // both ends.
  if (index >= static_cast<unsigned>(kNumData)) {
    PRINT_string("AccessibilityManager: data index %u is outside 0 to 2; ignored\n", index);
    return;
  }
  mData[index] = value;
}

// The delay counts calls of ResumePendingOpen: with 3, three calls bring it to 0 and the fourth
// opens the pop-up. A request made while another waits or is open is dropped, not queued.
void AccessibilityManager::ShowPopup(Enums::AccessibilityPopupType type, int delay) {
  if (mCurrentType != Enums::ACCESSIBILITY_NONE) return;
  mCurrentType = type;
  mDelay = delay;
  if (delay <= 0) OpenPopup();
  else mOpenPending = true;
}

bool AccessibilityManager::EvaluatePopup(Enums::AccessibilityPopupType type, int delay) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (profile == nullptr || profile->GetProfile() == nullptr) return false;
  // Must come before the next line, where the type indexes mViewedPopup.
  if (type < 0 || type >= Enums::NUM_ACCESSIBILITY_POPUP_TYPES) return false;
  if (profile->GetProfile()->mViewedPopup[type] != 0) return false;
  if (mInstance != nullptr) mInstance->ShowPopup(type, delay);
  profile->SetViewedAccessibilityDialog(type, true);
  return true;
}

void AccessibilityManager::ResumePendingOpen() {
  if (!mOpenPending) return;
  if (mDelay <= 0) OpenPopup();
  else --mDelay;
}

void AccessibilityManager::OpenPopup() {
  mOpenPending = false;
  if (mOpen) return;
  mOpen = true;
  SetWorldPaused(true);
  WorldHud::Get().InfoDialogue_SetVisible(true);
  // PopupClosed pops this state, so the two must stay paired; mOpen keeps a second open or close
  // from upsetting the balance.
  if (Controller* c = Controller::Get(0)) c->SetCurrentControllerState(STATE_CONVERSATION);
}

void AccessibilityManager::PopupClosed() {
  // A close with nothing open must not pop a state somebody else pushed.
  if (!mOpen) return;
  mOpen = false;
  SetWorldPaused(false);
  if (Controller* c = Controller::Get(0)) c->PopState();
  const Enums::AccessibilityPopupType type = mCurrentType;
  // Freed before the callback runs, so the callback may show the next pop-up.
  mCurrentType = Enums::ACCESSIBILITY_NONE;
  if (mPopupClosedCallback != nullptr) {
    ClosedCallback callback = mPopupClosedCallback;
    void* caller = mPopupClosedCaller;
    // Cleared before the call, so a callback runs once and may install its successor.
    mPopupClosedCallback = nullptr;
    mPopupClosedCaller = nullptr;
    callback(type, caller);
  }
}

void AccessibilityManager::GetText(char16_t* title, char16_t* body, int size) const {
  // Both buffers are emptied first, so the early returns below still leave terminated text.
  CopyText(nullptr, title, size);
  CopyText(nullptr, body, size);
  bkDBCollection* screens = bkIDatabase::GetCollection("accessibility_screens", "base");
  if (screens == nullptr) return;
  const int count = screens->GetArrayCount("popups");
  Structs::BK_AccessibilityPopup chosen{};
  bool found = false;
  for (int i = 0; i < count; ++i) {
    Structs::BK_AccessibilityPopup record{};
    if (!screens->GetBK_AccessibilityPopupFromArray("popups", i, record)) continue;
    // Kept even when the type differs: if no record matches, the last readable one supplies the
    // text.
    chosen = record;
    found = true;
    if (record.mPopupType.get() == mCurrentType) break;
  }
  bkIDatabase::DestroyCollection(screens);
  if (!found) return;
  CopyText(LookUp(Attrib::LoadedText(chosen.mTitleTextKey.get())), title, size);
  FormatPopupBody(LookUp(Attrib::LoadedText(chosen.mBodyTextKey.get())), mData, body, size);
}

// Numbers are taken from data in order: "%d of %d" with 3 and 10 gives "3 of 10". Flags and widths
// are skipped, so "%03d" with 5 gives "5". A conversion beyond the available data prints 0.
void FormatPopupBody(const char16_t* format, const int data[AccessibilityManager::kNumData], char16_t* out,
                     int size) {
  if (out == nullptr || size <= 0) return;
  int n = 0;
  int next = 0;
  auto put = [&](char16_t c) {
    // Text that does not fit is dropped, leaving room for the terminator.
    if (n < size - 1) out[n++] = c;
  };
  for (const char16_t* p = format; p != nullptr && *p != 0;) {
    if (*p != u'%') {
      put(static_cast<char16_t>(*p++));
      continue;
    }
    if (p[1] == u'%') {
      put(L'%');
      p += 2;
      continue;
    }
    const char16_t* q = p + 1;
    while (*q == u'-' || *q == u'+' || *q == u' ' || *q == u'0' || *q == u'#') ++q;
    while (*q >= u'0' && *q <= u'9') ++q;
    if (*q == u'd' || *q == u'i' || *q == u'u') {
      const long long v = next < AccessibilityManager::kNumData ? data[next] : 0;
      ++next;
      char digits[24];
      int len = 0;
      // Negating as unsigned cannot overflow. The digits come out lowest first, so 120 is stored
      // as 0, 2, 1 and written out backwards.
      unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      do {
        digits[len++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
      } while (mag != 0);
      if (v < 0) put(L'-');
      while (len > 0) put(static_cast<char16_t>(digits[--len]));
      p = q + 1;
      continue;
    }
    // Not a conversion this text may use: shown as it stands.
    put(L'%');
    // Steps over the percent sign alone, so what follows it is copied as plain text and a lone one
    // at the end ends the loop properly.
    ++p;
  }
  out[n] = 0;
}
