// The walkable world's information dialogues: the one pop-up that may be open
// at a time, opened at once or after a number of world updates. While it is
// open the world is paused and controller 0 is in the conversation state; the
// heads-up display fills its text from here and reports its closing, which
// calls back whoever asked for it.
#pragma once

#include "core/enums.h"

class AccessibilityManager {
 public:
  using ClosedCallback = void (*)(Enums::AccessibilityPopupType type, void* caller);
  static constexpr int kNumData = 3;

  // The one manager, made at the world's scene set-up; null outside it.
  static AccessibilityManager* Create();
  static void Destroy();
  static AccessibilityManager* mInstance;
  // Set before a ShowPopup whose closing must start something; cleared once
  // the callback ran.
  static ClosedCallback mPopupClosedCallback;
  static void* mPopupClosedCaller;

  // Index 0 to 2; any other is refused with a line.
  void SetData(unsigned int index, int value);
  // Dropped while a pop-up is pending or open. A delay of 0 or less opens it at once.
  void ShowPopup(Enums::AccessibilityPopupType type, int delay);
  // First-time hints: shows the type unless the profile has seen it, and marks
  // it seen; false when it had been seen (the caller goes on at once).
  static bool EvaluatePopup(Enums::AccessibilityPopupType type, int delay);
  // One world update of a pending pop-up.
  void ResumePendingOpen();
  void OpenPopup();
  // The heads-up display's dialogue closed.
  void PopupClosed();
  // The dialogue's text: the record of the current type (or the last record
  // when none has it), at most size characters each, terminated. The body's
  // integer conversions show the data values in order; everything else in it
  // is copied as text.
  void GetText(char16_t* title, char16_t* body, int size) const;

  Enums::AccessibilityPopupType GetCurrentType() const { return mCurrentType; }
  bool IsOpenPending() const { return mOpenPending; }
  // A pop-up is on screen.
  bool IsShowing() const { return mOpen; }
  int GetDelay() const { return mDelay; }
  int GetData(int i) const { return i >= 0 && i < kNumData ? mData[i] : 0; }
  // A pop-up waits to open.
  static bool IsPending() { return mInstance != nullptr && mInstance->mOpenPending; }

 private:
  Enums::AccessibilityPopupType mCurrentType = Enums::ACCESSIBILITY_NONE;
  bool mOpenPending = false;
  int mDelay = 0;
  int mData[kNumData] = {0, 0, 0};
  bool mOpen = false;  // the dialogue shows and holds the pause and the controller state
};

// The body format with the data values put in: %d, %i and %u (with flags and a
// width, which are dropped) take the next value, %% is one %, anything else is
// kept as it stands. At most size characters, terminated; nothing for size 0.
void FormatPopupBody(const char16_t* format, const int data[AccessibilityManager::kNumData], char16_t* out, int size);
