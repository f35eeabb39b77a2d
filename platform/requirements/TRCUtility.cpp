/*
 * Opens and closes the popups of the UI movie and keeps the flags of the running utilities.
 * TRCOpenKeyDialog looks up the button labels and calls OpenDialog, which records the callback on
 * the stack before it sends the movie the texts. CloseDialog takes the entry off again by name,
 * and the dialog utility stays active until the stack is empty. The texts are built in static
 * buffers, so one dialog is prepared at a time.
 */
#include "platform/requirements/TRCUtility.h"

#include <cstdio>
#include <cstring>

#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateSave.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/qiputil.h"
#include "ui/player/VizoPlayer.h"

DialogStack gTRCmsgdialogStack;

// A null callback is stored like any other, as for a progress dialog. Names are cut to 47
// characters.
bool DialogStack::Push(TRCDialogResult callback, const char* name) {
  if (mCount == kSize) return false;
  Entry& e = mEntries[mCount++];
  e.callback = callback;
  std::snprintf(e.name, sizeof e.name, "%s", TRCDialogName(name));
  return true;
}

// Null can also come from an entry without a callback; Count tells the two apart. The dialog
// utility's flag is not touched here.
TRCDialogResult DialogStack::Pop() {
  if (mCount == 0) return nullptr;
  return mEntries[--mCount].callback;
}

bool DialogStack::Remove(const char* name) {
  const char* n = TRCDialogName(name);
  for (int i = mCount - 1; i >= 0; --i) {
    // Compares 47 characters, the length stored names are cut to, so that a longer name still
    // finds its entry.
    if (std::strncmp(mEntries[i].name, n, kNameSize - 1) != 0) continue;
    // Closing the gap keeps the order: removing A from A, B, A leaves A, B.
    for (int j = i; j + 1 < mCount; ++j) mEntries[j] = mEntries[j + 1];
    --mCount;
    return true;
  }
  return false;
}

const char* TRCDialogName(const char* name) { return name != nullptr && *name != '\0' ? name : "Anonymous"; }

TRCUtilityManager* TRCUtilityManager::Instance() {
  static TRCUtilityManager* sInstance = nullptr;
  if (sInstance == nullptr) sInstance = TRCMake<TRCUtilityManager>();
  return sInstance;
}

namespace {

// The items of a list joined as the movie's array parameter "a" gives them.
void ComposeList(const char* const* items, int count, char* out, int outSize) {
  out[0] = '\0';
  if (count == 0) return;
  Qip::CmdComposer composer(256, 128);
  const unsigned array = composer.CreateArray("a");
  for (int i = 0; i < count; ++i) composer.AddStringToArray(array, items[i]);
  // The composer's text has the form "a=" and the list; only what follows the first equals sign is
  // passed on.
  const char* text = composer.ReleaseBuffer();
  const char* value = text != nullptr ? std::strchr(text, '=') : nullptr;
  std::snprintf(out, size_t(outSize), "%s", value != nullptr ? value + 1 : "");
}

}  // namespace

bool TRCUtilityManager::OpenDialog(const TRCDialogInfo& info) {
  const char* name = TRCDialogName(info.name);
  // The entry comes first, so that a refused dialog is never shown and its utility never started.
  if (!gTRCmsgdialogStack.Push(info.result, name)) {
    gInitInfo.print("TRC: dialog \"%s\" refused: %d dialogs are waiting for answers\n", name, DialogStack::kSize);
    return false;
  }
  mLastDialogCallback = info.result;
  UtilityStart(TRC_UTIL_DIALOG);

  static char message[1024];
  static char labels[5][32];
  message[0] = '\0';
  if (info.message != nullptr) Qip::ConvertUCS2TOUTF8(message, info.message, sizeof message);
  // The arrays hold five buttons: -1 becomes 0 and 7 becomes 5.
  const int count = info.buttonCount < 0 ? 0 : info.buttonCount > 5 ? 5 : info.buttonCount;
  const char* labelItems[5];
  char indexText[5][4];
  const char* indexItems[5];
  for (int i = 0; i < count; ++i) {
    labels[i][0] = '\0';
    if (info.buttons[i] != nullptr) Qip::ConvertUCS2TOUTF8(labels[i], info.buttons[i], sizeof labels[i]);
    labelItems[i] = labels[i];
    // The index given to the movie is the button's place in the list, the number the result
    // callbacks test.
    std::snprintf(indexText[i], sizeof indexText[i], "%d", i);
    indexItems[i] = indexText[i];
  }
  static char labelList[256], indexList[128];
  ComposeList(labelItems, count, labelList, sizeof labelList);
  ComposeList(indexItems, count, indexList, sizeof indexList);
  char countText[12], focusText[12], extraText[12];
  std::snprintf(countText, sizeof countText, "%d", count);
  std::snprintf(focusText, sizeof focusText, "%d", info.focus);
  std::snprintf(extraText, sizeof extraText, "%d", info.extra);
  const char* args[7] = {name, message, countText, labelList, indexList, focusText, extraText};
  VizoCallFunction("_root.TRCDisplayPopup", nullptr, 0, nullptr, 7, args);
  return true;
}

bool TRCUtilityManager::CloseDialog(const TRCDialogInfo& info) { return CloseDialog(info.name); }

bool TRCUtilityManager::CloseDialog(const char* name) {
  const char* args[1] = {TRCDialogName(name)};
  VizoCallFunction("_root.TRCKillPopup", nullptr, 0, nullptr, 1, args);
  // A dialog closed unanswered keeps no place on the stack.
  if (gTRCmsgdialogStack.Remove(name)) UtilityStop(TRC_UTIL_DIALOG);
  return true;
}

// Does nothing when no save or load screen is active, so Finish can call it after a save that
// showed none.
bool TRCUtilityManager::CloseScreen() {
  if (!IsActive(TRC_UTIL_SAVELOAD_SCREEN)) return false;
  VizoCallFunction("_root.TRCKillSaveLoad", nullptr, 0, nullptr, 0, nullptr);
  UtilityStop(TRC_UTIL_SAVELOAD_SCREEN);
  return true;
}

void TRCUtilityManager::UtilityStart(TRC_UTILITY_DEF type) {
  // The flag is set before the game's callback, which therefore finds the utility active. These
  // are flags, not counters: starting twice needs no second stop.
  if (type >= 0 && type < kTRCUtilityCount) mFlags[type] = true;
  if (gInitInfo.UtilStart != nullptr) gInitInfo.UtilStart(type);
}

void TRCUtilityManager::UtilityStop(TRC_UTILITY_DEF type) {
  // With two dialogs open, closing one leaves the flag set, though the game's UtilStop is still
  // called for it.
  if (type >= 0 && type < kTRCUtilityCount && (type != TRC_UTIL_DIALOG || gTRCmsgdialogStack.Count() == 0))
    mFlags[type] = false;
  if (gInitInfo.UtilStop != nullptr) gInitInfo.UtilStop(type);
}

// The message arrives as finished text; the buttons are given as keys and looked up here.
bool TRCOpenKeyDialog(const char* name, const char16_t* message, TRCDialogResult result, int focus,
                      const char* const* buttonKeys, int buttonCount, int extra) {
  // A missing key answers from one shared buffer, so each text is copied
  // before the next lookup.
  static char16_t text[1024];
  static char16_t labels[5][64];
  text[0] = 0;
  TRCAppend(text, 1024, message);
  TRCDialogInfo info;
  info.name = name;
  info.message = text;
  info.result = result;
  info.focus = focus;
  info.extra = extra;
  // May exceed five; the loop below and OpenDialog each stop at five.
  info.buttonCount = buttonCount;
  for (int i = 0; i < buttonCount && i < 5; ++i) {
    labels[i][0] = 0;
    TRCAppend(labels[i], 64, TRCLocale::GetLoc()->GetWideLocalizedString(buttonKeys[i]));
    info.buttons[i] = labels[i];
  }
  return TRCUtilityManager::Instance()->OpenDialog(info);
}

// For 9:05 on 3 February 2008 German gives "09:05 03.02.2008", Dutch "09:05 03-02-2008", French
// "09:05 03/02/2008" and the default "09:05 02/03/2008". A null stamp gives an empty string.
void DateToString(char* out, int size, const TTimeStamp* stamp) {
  if (out == nullptr || size <= 0) return;
  out[0] = '\0';
  if (stamp == nullptr) return;
  char hour[12], minute[12], day[12], month[12], year[12];
  std::snprintf(hour, sizeof hour, "%02d", stamp->hour);
  std::snprintf(minute, sizeof minute, "%02d", stamp->minute);
  std::snprintf(day, sizeof day, "%02d", stamp->day);
  std::snprintf(month, sizeof month, "%02d", stamp->month);
  std::snprintf(year, sizeof year, "%04d", stamp->year);
  switch (TRCLayoutLanguage()) {
    case TRC_LANG_GERMAN:
      std::snprintf(out, size_t(size), "%s:%s %s.%s.%s", hour, minute, day, month, year);
      return;
    case TRC_LANG_DUTCH:
      std::snprintf(out, size_t(size), "%s:%s %s-%s-%s", hour, minute, day, month, year);
      return;
    case TRC_LANG_FRENCH:
    case TRC_LANG_ITALIAN:
    case TRC_LANG_SPANISH:
    case TRC_LANG_PORTUGUESE:
    case TRC_LANG_LATAM_SPANISH:
      std::snprintf(out, size_t(size), "%s:%s %s/%s/%s", hour, minute, day, month, year);
      return;
    default:
      std::snprintf(out, size_t(size), "%s:%s %s/%s/%s", hour, minute, month, day, year);
      return;
  }
}
