// The global Key and Mouse objects: Key reports the input event the running
// script handles (key code, controller, analog sticks); both keep listener sets.
#pragma once

#include <cstdint>

#include "ui/player/VizoObject.h"
#include "ui/player/VizoValueSet.h"

// The input word of the event whose action runs: bits 0-1 event class (1 for a
// button or key), 2-9 controller number, 10-16 transition state, 17-31 input
// type. The stage runtime writes it before it runs an action an input event
// queued; 0 when none.
extern uint32_t gVizoCurrentInputWord;

// The analog sticks by controller number, as the stage runtime last saw them.
struct VizoAStick {
  float x;
  float y;
};
constexpr int kVizoAStickControllers = 10;
extern VizoAStick sgAStickLeft[kVizoAStickControllers];
extern VizoAStick sgAStickRight[kVizoAStickControllers];

// Button codes of the movie format to key codes (-1: none).
extern const int BUTTONACTIONCODE_TO_KEYCODE[20];

extern VizoValueSet<VizoValue*>* gpKeyListeners;
extern VizoValueSet<VizoValue*>* gpMouseListeners;
// Both sets with a fixed capacity; false when the pool has no room.
bool VizoListenerSetsCreate(int capacity);
// Releases every listener.
void VizoListenerSetsDestroy();
// Reports the listeners to the collector as roots.
void VizoListenerSetsRegisterReferences();

class VizoKey : public VizoObject {
 public:
  static constexpr int kMethodCount = 8;
  VizoKey() : VizoObject(kKey, 8) {}
  // Only on the Key object: constants as integers, methods as shared objects.
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  static void CleanNativeFunctions();
  // The key code of the current input.
  static int CurrentKeyCode();

  static VizoValue* sMethod_isDown(VizoValue* self, int argc);
  static VizoValue* sMethod_isToggled(VizoValue* self, int argc);
  static VizoValue* sMethod_getCode(VizoValue* self, int argc);
  static VizoValue* sMethod_getController(VizoValue* self, int argc);
  static VizoValue* sMethod_addListener(VizoValue* self, int argc);
  static VizoValue* sMethod_removeListener(VizoValue* self, int argc);
  static VizoValue* sMethod_getAnalogStickInfo(VizoValue* self, int argc);
  static VizoValue* sMethod_getAscii(VizoValue* self, int argc);

  // By member number - 100.
  static VizoNativeFunction* psMethods[kMethodCount];
};

class VizoMouse : public VizoObject {
 public:
  VizoMouse() : VizoObject(kMouse, 8) {}
  // Exactly addListener and removeListener; null for every other name.
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  static void CleanNativeFunctions();
  static VizoValue* sMethod_addListener(VizoValue* self, int argc);
  static VizoValue* sMethod_removeListener(VizoValue* self, int argc);
  static VizoNativeFunction* psMethod_addListener;
  static VizoNativeFunction* psMethod_removeListener;
};
