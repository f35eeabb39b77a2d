/*
 * Answers script lookups on the Key and Mouse objects and runs the methods found there. The Key
 * queries decode one shared input word on demand, so their answers hold for the event whose action
 * is running and not for keys held over time. Key codes come from that word through a range test
 * and a small table, and stick positions from two arrays indexed by controller. Both objects share
 * the same add and remove helpers, each with its own listener set, which must be created before a
 * listener can be stored.
 */
#include "ui/player/VizoKey.h"

#include <cctype>
#include <cstring>

#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"

uint32_t gVizoCurrentInputWord = 0;
VizoAStick sgAStickLeft[kVizoAStickControllers] = {};
VizoAStick sgAStickRight[kVizoAStickControllers] = {};
VizoValueSet<VizoValue*>* gpKeyListeners = nullptr;
VizoValueSet<VizoValue*>* gpMouseListeners = nullptr;
VizoNativeFunction* VizoKey::psMethods[VizoKey::kMethodCount] = {};
VizoNativeFunction* VizoMouse::psMethod_addListener = nullptr;
VizoNativeFunction* VizoMouse::psMethod_removeListener = nullptr;

const int BUTTONACTIONCODE_TO_KEYCODE[20] = {-1, 37, 39, 36, 35, 45, 46, -1, 8,  -1,
                                             -1, -1, -1, 13, 38, 40, 33, 34, 9, 27};

namespace {

constexpr int kLeftStick = 500;
constexpr int kRightStick = 600;

// The values of the constants BACKSPACE (1) to UP (18).
constexpr int kKeyConstants[18] = {8, 20, 17, 46, 40, 35, 13, 27, 36, 45, 37, 34, 33, 39, 16, 32, 9, 38};

// Runs parallel to psMethods: both are indexed by member number minus 100, so number 102 reaches
// sMethod_getCode at index 2. Reordering one side alone would bind names to the wrong functions.
constexpr VizoNativeEntry kKeyEntries[VizoKey::kMethodCount] = {
    VizoKey::sMethod_isDown,         VizoKey::sMethod_isToggled,      VizoKey::sMethod_getCode,
    VizoKey::sMethod_getController,  VizoKey::sMethod_addListener,    VizoKey::sMethod_removeListener,
    VizoKey::sMethod_getAnalogStickInfo, VizoKey::sMethod_getAscii,
};

// Worked example for the three decoders: the word 12713993, which is (97 << 17) | (2 << 2) | 1,
// gives class 1, controller 2 and input type 97.
int EventClass(uint32_t w) { return static_cast<int>(w & 3); }
int Controller(uint32_t w) { return static_cast<int>((w >> 2) & 0xFF); }
int InputType(uint32_t w) { return static_cast<int>(w >> 17); }

VizoValue* Integer(int v) {
  // A failed allocation becomes undefined, so methods returning through here don't hand null to
  // the script.
  VizoValue* i = VizoInteger::Create(v);
  return i != nullptr ? i : gpUndefinedValue;
}

// Every path returns undefined, so a script can't tell a stored listener from a refused one.
// Duplicates are refused here, before the clip state is looked at.
VizoValue* AddTo(VizoValueSet<VizoValue*>* set, int argc) {
  if (argc != 1 || set == nullptr) return gpUndefinedValue;
  VizoValue* listener = VizoNativeArg(0, argc);
  // A clip being unloaded (a zombie, listed or not) is refused.
  if (VizoIsUndefined(listener) || set->has(listener)) return gpUndefinedValue;
  if (listener->GetKind() == VizoValue::kCIH) {
    const int state = static_cast<VizoCIH*>(listener)->GetLoadState();
    if (state == VizoCIH::kLoadZombie || state == VizoCIH::kLoadCleared) return gpUndefinedValue;
  }
  set->add(listener);
  return gpUndefinedValue;
}

// Unlike adding, this tells the script whether the listener was in the set; a wrong argument count
// or an absent set gives false.
VizoValue* RemoveFrom(VizoValueSet<VizoValue*>* set, int argc) {
  if (argc != 1 || set == nullptr) return VizoBoolean::spBooleanFalse;
  return VizoBoolean::Get(set->remove(VizoNativeArg(0, argc)));
}

void SetMember(VizoObject* o, const char* name, VizoValue* v) {
  const VornStringC n(name);
  // A value that could not be allocated is skipped, leaving the object without that member.
  if (v != nullptr) o->GetHash().Set(&n, v);
}

}  // namespace

bool VizoListenerSetsCreate(int capacity) {
  // Releases earlier sets first, so calling this again drops all listeners registered so far.
  VizoListenerSetsDestroy();
  gpKeyListeners = VizoValueSet<VizoValue*>::Create(capacity);
  gpMouseListeners = VizoValueSet<VizoValue*>::Create(capacity);
  // If only one set could be made it stays in place and usable, since each user tests its own
  // pointer for null.
  return gpKeyListeners != nullptr && gpMouseListeners != nullptr;
}

void VizoListenerSetsDestroy() {
  VizoValueSet<VizoValue*>::Destroy(gpKeyListeners);
  VizoValueSet<VizoValue*>::Destroy(gpMouseListeners);
  // With the pointers null, later add and remove calls from scripts fall into the helpers' null
  // checks instead of reaching freed sets.
  gpKeyListeners = nullptr;
  gpMouseListeners = nullptr;
}

void VizoListenerSetsRegisterReferences() {
  if (gpKeyListeners != nullptr) gpKeyListeners->RegisterReferences(nullptr, "KeyListener");
  if (gpMouseListeners != nullptr) gpMouseListeners->RegisterReferences(nullptr, "MouseListener");
}

// --- Key ---

VizoValue* VizoKey::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr || target->GetKind() != kKey) return nullptr;
  const VizoMemberEntry* e = KeyMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  if (e->number <= 18) return VizoInteger::Create(kKeyConstants[e->number - 1]);
  return VizoSharedMethod(psMethods[e->number - 100], kKeyEntries[e->number - 100]);
}

void VizoKey::CleanNativeFunctions() {
  for (VizoNativeFunction*& f : psMethods) VizoCleanSharedMethod(f);
}

int VizoKey::CurrentKeyCode() {
  const int t = InputType(gVizoCurrentInputWord);
  // Letters fold to upper case: typing "a" (97) yields 65. Types 20 to 31 and those above 126 pass
  // through unchanged, so a left stick event yields 500.
  if (t >= 32 && t <= 126) return std::toupper(t);
  // The bound matches the table's 20 entries. With no event the word is 0, so the type is 0 and
  // the result is -1.
  if (t < 20) return BUTTONACTIONCODE_TO_KEYCODE[t];
  return t;
}

VizoValue* VizoKey::sMethod_getCode(VizoValue*, int) { return Integer(CurrentKeyCode()); }

VizoValue* VizoKey::sMethod_getAscii(VizoValue*, int) {
  const int t = InputType(gVizoCurrentInputWord);
  // Differs from the key code in keeping letter case, and in leaving types below 20 raw for
  // controller 0. For another controller type 14 becomes 38.
  if (Controller(gVizoCurrentInputWord) == 0 || t >= 20) return Integer(t);
  return Integer(BUTTONACTIONCODE_TO_KEYCODE[t]);
}

// Shifts the stored number down by 2, so controller 2 reports 0 and an empty word reports -2.
VizoValue* VizoKey::sMethod_getController(VizoValue*, int) { return Integer(Controller(gVizoCurrentInputWord) - 2); }

VizoValue* VizoKey::sMethod_isDown(VizoValue*, int argc) {
  if (EventClass(gVizoCurrentInputWord) != 1 || argc < 1) return VizoBoolean::spBooleanFalse;
  // Compares against the folded code, so while "a" is the current input, 65 matches and 97 does
  // not.
  return VizoBoolean::Get(CurrentKeyCode() == VizoNativeArg(0, argc)->toInteger());
}

VizoValue* VizoKey::sMethod_isToggled(VizoValue*, int) { return VizoBoolean::spBooleanFalse; }

VizoValue* VizoKey::sMethod_addListener(VizoValue*, int argc) { return AddTo(gpKeyListeners, argc); }
VizoValue* VizoKey::sMethod_removeListener(VizoValue*, int argc) { return RemoveFrom(gpKeyListeners, argc); }

// A word that is neither stick's event, or a controller past the tables, reports
// zero axes.
VizoValue* VizoKey::sMethod_getAnalogStickInfo(VizoValue*, int) {
  const uint32_t w = gVizoCurrentInputWord;
  // With no current event the left stick of controller 0 is read, and the result carries
  // controller number -2.
  const int type = w == 0 ? kLeftStick : InputType(w);
  const int controller = w == 0 ? 0 : Controller(w);
  VizoAStick stick = {0.0f, 0.0f};
  // The decoded number is 0 to 255, so only the upper bound needs a test before indexing.
  if (controller < kVizoAStickControllers) {
    if (type == kLeftStick) stick = sgAStickLeft[controller];
    if (type == kRightStick) stick = sgAStickRight[controller];
  }
  VizoObject* info = VizoObject::Create(kObject, 8);
  if (info == nullptr) return gpUndefinedValue;
  SetMember(info, "controller", VizoInteger::Create(controller - 2));
  SetMember(info, "fXAxisValue", VizoFloat::Create(stick.x));
  SetMember(info, "fYAxisValue", VizoFloat::Create(stick.y));
  return info;
}

// --- Mouse ---

VizoValue* VizoMouse::objectMemberLookup(VizoValue*, const VornStringC* name) {
  // The target is not examined, unlike in the Key lookup; names must match exactly, including
  // case.
  if (name == nullptr) return nullptr;
  if (std::strcmp(name->c_str(), "addListener") == 0) return VizoSharedMethod(psMethod_addListener, sMethod_addListener);
  if (std::strcmp(name->c_str(), "removeListener") == 0) {
    return VizoSharedMethod(psMethod_removeListener, sMethod_removeListener);
  }
  return nullptr;
}

void VizoMouse::CleanNativeFunctions() {
  VizoCleanSharedMethod(psMethod_addListener);
  VizoCleanSharedMethod(psMethod_removeListener);
}

VizoValue* VizoMouse::sMethod_addListener(VizoValue*, int argc) { return AddTo(gpMouseListeners, argc); }
VizoValue* VizoMouse::sMethod_removeListener(VizoValue*, int argc) { return RemoveFrom(gpMouseListeners, argc); }
