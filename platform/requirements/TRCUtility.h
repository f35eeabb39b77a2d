// The library's dialogs and utility flags.
//
// Every message is a popup of the root UI movie: "_root.TRCDisplayPopup" opens
// it (name, message, button count, labels, indices, focus, extra value, all as
// text), "_root.TRCKillPopup" closes it by name, and the movie answers a button
// with the command "TRCSetPopupOption", which goes to the newest dialog's result
// callback (TRCVizo). The callbacks stand on a stack of five, each with its
// dialog's name: closing a dialog takes its entry off, so a progress dialog,
// which is never answered, leaves nothing behind.
#pragma once

#include <cstdint>

#include "platform/requirements/trcUtil.h"

using TRCDialogResult = void (*)(int button);

struct TRCDialogInfo {
  int unused = 0;
  const char16_t* message = nullptr;
  TRCDialogResult result = nullptr;
  const char* name = nullptr;
  int buttonCount = 0;
  int focus = 0;
  const char16_t* buttons[5] = {};
  int extra = 0;
};

class DialogStack {
 public:
  static constexpr int kSize = 5;
  static constexpr int kNameSize = 48;
  // False (nothing pushed) when five are held.
  bool Push(TRCDialogResult callback, const char* name);
  // The newest entry's callback, removed; null when empty.
  TRCDialogResult Pop();
  // Removes the newest entry of that name; false when there is none.
  bool Remove(const char* name);
  int Count() const { return mCount; }

 private:
  struct Entry {
    TRCDialogResult callback;
    char name[kNameSize];
  };
  Entry mEntries[kSize] = {};
  int mCount = 0;
};

extern DialogStack gTRCmsgdialogStack;

class TRCUtilityManager {
 public:
  static TRCUtilityManager* Instance();

  // False (with a line on the print channel) when the stack is full: the
  // dialog is not shown, since its answer would reach another's callback.
  bool OpenDialog(const TRCDialogInfo& info);
  bool CloseDialog(const TRCDialogInfo& info);
  bool CloseDialog(const char* name);
  bool CloseScreen();
  void UtilityStart(TRC_UTILITY_DEF type);
  void UtilityStop(TRC_UTILITY_DEF type);
  bool IsActive(TRC_UTILITY_DEF type) const { return type >= 0 && type < kTRCUtilityCount && mFlags[type]; }

  TRCDialogResult mLastDialogCallback = nullptr;

 private:
  bool mFlags[kTRCUtilityCount] = {};
};

// The dialog's name as the movie gets it: "Anonymous" when it has none.
const char* TRCDialogName(const char* name);
// A dialog of the requirement strings: message and button labels are keys.
bool TRCOpenKeyDialog(const char* name, const char16_t* message, TRCDialogResult result, int focus,
                      const char* const* buttonKeys, int buttonCount, int extra = 0);
