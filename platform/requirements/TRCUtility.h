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

// One field of the name keyboard.
struct TRCKeyboardFieldInfo {
  const char16_t* title = nullptr;  // not shown
  const char16_t* initial = nullptr;
  char16_t* result = nullptr;
  int resultSize = 0;  // in characters
  int rowLimit = 1;
  int lengthLimit = 16;
  void (*resultCallback)(int ok) = nullptr;
  void (*filter)(char16_t* text) = nullptr;
  void (*pointerDraw)(float x, float y) = nullptr;
  int destination = 1;
  int language = 1;
  int configType = 0;
  int controller = 0;
};

// The pointer of a remote (-1 to 1 across and down) in the keyboard's
// coordinates (x × w / 2, −y × 456 / 2, w 832 at 16:9 and 608 at 4:3) and on
// the screen (320 + 320 x + 101, 224 + 224 y + 12).
void TRCKeyboardPointer(float x, float y, bool wide, float* kx, float* ky, float* sx, float* sy);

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

  // The name keyboard: false when it is open already (or its files cannot be
  // had), else opens it.
  bool OpenKeyboard(const TRCKeyboardFieldInfo* fields, int count);
  void UpdateKeyboard(int ms);
  bool CloseKeyboard(bool ok);
  bool CopyStringToTrcBuffer();
  bool LoadKbData();
  void UnloadKbData();

  TRCDialogResult mLastDialogCallback = nullptr;

 private:
  bool mFlags[kTRCUtilityCount] = {};
};

struct TTimeStamp;
// "hh:mm " and the date in the order of the game's language (no caller in the
// game; kept for messages that show a save's time).
void DateToString(char* out, int size, const TTimeStamp* stamp);

// The dialog's name as the movie gets it: "Anonymous" when it has none.
const char* TRCDialogName(const char* name);
// A dialog of the requirement strings: message and button labels are keys.
bool TRCOpenKeyDialog(const char* name, const char16_t* message, TRCDialogResult result, int focus,
                      const char* const* buttonKeys, int buttonCount, int extra = 0);
