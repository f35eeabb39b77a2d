/*
 * Routes the front end's platform requests through one shared table of function pointers, which
 * SetHooks copies in whole. Each wrapper tests its own pointer before calling, so a partly filled
 * table works and an unset entry gives that call's fallback.
 */
#include "ui/frontend/FERequirements.h"

#include <cstring>

namespace FERequirements {

namespace {
FERequirementHooks gHooks;
}  // namespace

// Replaces the whole table: a pointer left null in the new one clears an earlier hook.
void SetHooks(const FERequirementHooks& hooks) { gHooks = hooks; }
const FERequirementHooks& Hooks() { return gHooks; }

// Without a loader, done(false) runs before this returns, so the caller's state must be ready
// first.
void DoLoad(int file, char* block, void (*done)(bool)) {
  if (gHooks.doLoad != nullptr)
    gHooks.doLoad(file, block, done);
  else if (done != nullptr)
    done(false);
}

bool GetSummary(int file, char* out) {
  // Emptied first, so both false returns leave a terminated string.
  out[0] = '\0';
  if (gHooks.fileHeader == nullptr) return false;
  bool corrupt = false;
  const uint8_t* header = gHooks.fileHeader(file, &corrupt);
  if (header == nullptr) return false;
  // The header stores the text cut to its field, without a terminator when full.
  std::memcpy(out, header, kSummarySize);
  out[kSummarySize] = '\0';
  return true;
}

int GetNumFiles() { return gHooks.numFiles != nullptr ? gHooks.numFiles() : 0; }

void OpenMsgDialog(const char* name, const char16_t* message, const char16_t* first, const char16_t* second,
                   void (*result)(int), int focus) {
  if (gHooks.openMsgDialog != nullptr) gHooks.openMsgDialog(name, message, first, second, result, focus);
}

void OpenKeyboard(int maxLength, void (*done)(bool), const char16_t* title, const char16_t* initial) {
  if (gHooks.openKeyboard != nullptr) gHooks.openKeyboard(maxLength, done, title, initial);
}

const char16_t* GetKeyboardOutput() {
  const char16_t* text = gHooks.keyboardOutput != nullptr ? gHooks.keyboardOutput() : nullptr;
  // Covers a hook that returns null as well as a missing one.
  return text != nullptr ? text : u"";
}

void UnregisterCoreController(int channel) {
  if (gHooks.unregisterCoreController != nullptr) gHooks.unregisterCoreController(channel);
}

bool IsCoreControllerConnected(int channel) {
  return gHooks.isCoreControllerConnected != nullptr && gHooks.isCoreControllerConnected(channel);
}

}  // namespace FERequirements
