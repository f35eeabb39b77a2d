// Input for script listeners (the Key and Mouse listener sets) and the script
// interval timers, fired once a frame step under the movie clock.
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoKey.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoStageInputState.h"

namespace VizoAnimationTarget {

namespace {

// A mask is matched against the rows in table order, so one with several bits can queue several
// handlers: 0x30 tries onMouseDown, then onMouseUp.
struct ListenerEvent {
  uint32_t flag;
  const char* handler;
};
constexpr ListenerEvent kListenerEvents[] = {
    {0x80, "onKeyUp"}, {0x40, "onKeyDown"}, {0x10, "onMouseDown"}, {0x20, "onMouseUp"}, {0x8, "onMouseMove"},
    {0x80000, "onMouseWheel"},
};
// Bounds both the array in ProcessListenerEvents and the fill loop in Snapshot, so the two must
// keep sharing it.
constexpr int kMaxListeners = 1024;

bool IsScriptFunction(const VizoValue* v) {
  const int k = v->GetKind();
  return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2;
}

// Joins the flags of the object's own table with those of its direct prototype; this walk goes no
// further up the chain. A value without a native hash yields 0, so AddListenerToQueue turns it
// away.
uint32_t MethodFlags(VizoValue* v) {
  VizoNativeHash* h = v->ContainsNativeHashVirtual() ? v->GetNativeHashVirtual() : nullptr;
  if (h == nullptr) return 0;
  uint32_t flags = h->GetMethodFlags();
  VizoValue* proto = h->Get__Proto__();
  VizoNativeHash* ph = (proto != nullptr && proto->ContainsNativeHashVirtual()) ? proto->GetNativeHashVirtual() : nullptr;
  if (ph != nullptr) flags |= ph->GetMethodFlags();
  return flags;
}

// The members of a set, counted, in slot order.
int Snapshot(VizoValueSet<VizoValue*>* set, VizoValue** out) {
  int n = 0;
  if (set == nullptr) return 0;
  int seen = 0;
  // Empty slots do not count towards seen, so the walk ends at the last member, not the last slot:
  // two members in slots 1 and 4 end it after slot 4.
  for (int slot = 0; slot < set->GetCapacity() && seen < set->GetCount() && n < kMaxListeners; ++slot) {
    VizoValue* v = set->At(slot);
    if (v == nullptr) continue;
    ++seen;
    v->AddRef();
    out[n++] = v;
  }
  return n;
}

// A script function may run while its clip still has an instance of a character.
bool CanFire(const VizoIntervalTimer& t) {
  VizoValue* f = t.function;
  if (f == nullptr || !f->IsDefined()) return false;
  // A native function skips the clip checks below, which need the owning clip of a script
  // function.
  if (f->GetKind() == VizoValue::kNativeFunction) return true;
  if (!IsScriptFunction(f)) return false;
  VizoValue* home = static_cast<VizoScriptFunctionBase*>(f)->GetOwningClip();
  if (home == nullptr || !home->IsDefined() || home->GetKind() != VizoValue::kCIH) return false;
  const VizoCharacterInst* inst = static_cast<VizoCIH*>(home)->GetInstance();
  return inst != nullptr && inst->GetCharacter() != nullptr;
}

}  // namespace

// True when at least one handler was queued. The flag test up front spares listeners that do not
// take the event the lookups by name.
bool AddListenerToQueue(VizoValue* listener, uint32_t eventFlag, uint32_t word) {
  if (listener == nullptr || !listener->IsDefined()) return false;
  if (listener->GetKind() == VizoValue::kCIH) {
    if (!static_cast<VizoCIH*>(listener)->HasEvent(eventFlag)) return false;
  } else if ((MethodFlags(listener) & eventFlag) == 0) {
    return false;
  }
  bool queued = false;
  for (const ListenerEvent& e : kListenerEvents) {
    if ((eventFlag & e.flag) == 0) continue;
    const VornStringC name(e.handler);
    VizoValue* f = listener->findChild(&name);
    // The flag is no proof of the member's kind, so it is checked before the cast.
    if (f == nullptr || !f->IsDefined() || !IsScriptFunction(f)) continue;
    auto* function = static_cast<VizoScriptFunctionBase*>(f);
    const int argc = function->GetNumArguments();
    // A handler defined elsewhere runs as the listener's own: a copy bound to
    // the listener, a collector root while the queue holds it.
    if (function->GetOwningClip() != listener) {
      if (VizoScriptFunctionBase* bound = function->Duplicate(listener)) {
        bound->setGCRoot(1);
        function = bound;
      }
    }
    // The call runs even when queued is already true; a short-circuiting test would lose the later
    // handlers of a mask.
    queued |= Queue().AddFunctionBack(listener, function, argc, word);
  }
  return queued;
}

void ProcessListenerEvents(int type, int state, uint32_t word, int controller) {
  VizoValue* members[kMaxListeners];
  if (controller == kPointerController) {
    const bool button = type == 0 && (state == kStateDown || state == kStateUp);
    // For a button, type must be 0; for the wheel states 3 and 4 it is the scroll amount.
    const bool wheel = state == 3 || state == 4;
    if (!button && !wheel) return;
    const int n = Snapshot(gpMouseListeners, members);
    for (int i = 0; i < n; ++i) {
      VizoValue* l = members[i];
      if (state == kStateDown) {
        AddListenerToQueue(l, 0x10, word);
      } else if (state == kStateUp) {
        AddListenerToQueue(l, 0x20, word);
      } else if (l == State().underPointer && static_cast<VizoCIH*>(l)->IsDynamicTextInst()) {
        const VornStringC scroll("scroll");
        // Dynamic text under the pointer has its scroll member set instead of a handler queued:
        // type 2 gives 2 in state 3 and -2 in state 4.
        l->objectMemberSet(l, &scroll, VizoInteger::Create(state == 4 ? -type : type));
      } else {
        AddListenerToQueue(l, 0x80000, word);
      }
    }
    for (int i = 0; i < n; ++i) members[i]->Release();
    return;
  }
  if (state != kStateDown && state != kStateUp) return;
  const int n = Snapshot(gpKeyListeners, members);
  for (int i = 0; i < n; ++i) AddListenerToQueue(members[i], state == kStateDown ? 0x40 : 0x80, word);
  for (int i = 0; i < n; ++i) members[i]->Release();
}

void TickIntervalTimers(float elapsedMs) {
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  VizoIntervalTimer* timers = vm.GetIntervalTimers();
  const int active = vm.GetActiveIntervalTimers();
  int seen = 0;
  for (int i = 0; i < vm.GetIntervalTimerCount() && seen < active; ++i) {
    VizoIntervalTimer& t = timers[i];
    if (t.inUse == 0) continue;
    ++seen;
    // With an interval of 100, 10 remaining and a step of 250, remaining falls to -240, the
    // function fires once and remaining becomes -140. The timer then fires on following steps too
    // until it has caught up. Exactly 0 waits for the next step.
    t.remaining -= elapsedMs;
    if (t.remaining >= 0) continue;
    if (!CanFire(t)) {
      vm.EndIntervalTimer(i);
      continue;
    }
    VizoValue* function = t.function;
    VizoValue* self = t.object;
    if (self == nullptr || !self->IsDefined()) {
      // CanFire has already established that a script function's clip exists and is defined, so
      // taking a reference on it below is valid.
      self = IsScriptFunction(function) ? static_cast<VizoScriptFunctionBase*>(function)->GetOwningClip()
                                        : static_cast<VizoValue*>(gpUndefinedValue);
    }
    // The called script may end this very timer, so the function and its object are held here and
    // not through the timer.
    function->AddRef();
    self->AddRef();
    // The height before the parameters yields argc, and is the level restored after the call
    // whatever the function leaves behind.
    const int base = vm.GetStackCount();
    // The first parameter ends on top, as a call's first argument does.
    for (int k = t.paramCount - 1; k >= 0; --k) vm.stackPush(t.params[k]);
    const int argc = vm.GetStackCount() - base;
    // Added before the call, so a long step fires a timer once.
    t.remaining += t.interval;
    const int saved = VizoScriptFunctionBase::PushStaticData();
    vm.callFunction(self, function, argc);
    VizoScriptFunctionBase::PopStaticData(saved);
    while (vm.GetStackCount() > base) vm.stackPop();
    self->Release();
    function->Release();
  }
}

void RemoveTimerFunctions(const VizoCIH* handle) {
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  VizoIntervalTimer* timers = vm.GetIntervalTimers();
  for (int i = 0; i < vm.GetIntervalTimerCount(); ++i) {
    VizoIntervalTimer& t = timers[i];
    if (t.inUse == 0 || t.function == nullptr || !IsScriptFunction(t.function)) continue;
    VizoValue* home = static_cast<VizoScriptFunctionBase*>(t.function)->GetOwningClip();
    // Timers whose clip is gone or undefined end along with those of the given clip. The handle is
    // compared, not read through.
    if (home == handle || home == nullptr || !home->IsDefined()) vm.EndIntervalTimer(i);
  }
}

}  // namespace VizoAnimationTarget
