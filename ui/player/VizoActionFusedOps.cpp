// The runners of the fused forms. Each checks, before it changes anything, that
// its values are the ones it handles (integers, a plain object) and declines
// otherwise; what it then does is what the covered opcodes do, in their order:
// the same register stores, conversions and deferred releases.
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoActionEncoding.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoFusedForms.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

using namespace vizo_code;

struct VizoFusedOps {
  using VM = VizoActionInterpreter;
  using Base = VizoScriptFunctionBase;

  static bool IntOf(const VizoValue* v, int* out) { return VizoIntegerOf(v, out); }
  // A register as Push reads it.
  static VizoValue* ReadRegister(int r) {
    VizoValue** const regs = Base::spRegBlockBase;
    const int base = Base::snRegBlockCurrentFrameBase;
    if (regs == nullptr || r >= Base::snRegisterBlockSize - base || regs[base + r] == nullptr) return gpUndefinedValue;
    return regs[base + r];
  }
  // StoreRegister of an immediate.
  static void StoreImmediate(int r, int n) {
    VizoValue* v = VizoValue::MakeImmediate(n);
    VizoValue** slot = Base::RegisterSlot(r);
    if (slot == nullptr || r + 1 > Base::snRegBlockCurrentFrameCount) {
      Base::SetRegisterSlot(r, v);
      return;
    }
    VizoValue* old = *slot;
    *slot = v;
    if (old != nullptr) VizoValue::DropSlot(old);
  }
  static int Wrap(uint32_t n) { return static_cast<int>(n); }
  static int Step(uint8_t op, int a) {
    return Wrap(static_cast<uint32_t>(a) + (op == kIncrement ? 1u : 0xFFFFFFFFu));
  }
  static void Flush() {
    if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) gpValuesToRelease->ReleaseValues();
  }

  static bool RegArithStore(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    const int c = vm.mCount;
    // The Pop at the end pops only above the block's base.
    if (c + 2 > vm.mCapacity || c < vm.mStackBase) return false;
    int a, b;
    if (!IntOf(ReadRegister(f.regA), &a) || !IntOf(ReadRegister(f.regB), &b)) return false;
    const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
    const int r = f.op == kSubtract ? Wrap(x - y) : f.op == kMultiply ? Wrap(x * y) : Wrap(x + y);
    StoreImmediate(f.regC, r);
    if (c == 0) Flush();  // the Pop took the last entry
    cx.pc = f.next;
    return true;
  }

  static bool Compare(uint8_t op, int a, int b) {
    switch (op) {
      case kLessThan: case kLessThan2: return a < b;
      case kGreater: return a > b;
      default: return a == b;
    }
  }
  static bool RegStepCompareBranch(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    if (vm.mCount + 2 > vm.mCapacity) return false;
    int a, b;
    if (!IntOf(ReadRegister(f.regA), &a)) return false;
    // A store outside the register block is left to the plain opcodes.
    if (Base::RegisterSlot(f.regB) == nullptr) return false;
    const int n = Step(f.op, a);
    // The second push reads after the store.
    if (f.constant != nullptr) {
      b = static_cast<const VizoInteger*>(f.constant)->GetValue();
    } else if (f.regC == f.regB) {
      b = n;
    } else if (!IntOf(ReadRegister(f.regC), &b)) {
      return false;
    }
    StoreImmediate(f.regB, n);
    const bool t = Compare(f.compare, n, b);
    cx.pc = (f.branch == kBranchIfTrue ? t : !t) ? f.target : f.next;
    vm.FlushIfQuiet();
    return true;
  }

  static bool MemberStep(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    // The lookup is free of side effects only without the host's not-found hook.
    if (vm.mCount + 3 > vm.mCapacity || gVizoFuncs.pVariableNotFound != nullptr) return false;
    VizoValue* o = ReadRegister(f.regA);
    if (VizoValue::IsImmediate(o) || o->GetKind() != VizoValue::kObject || !o->IsDefined()) return false;
    // The pushed name's own text, as SetMember reads it (the same text as the operand's).
    const VornStringC& name = static_cast<const VizoString*>(f.constant)->GetText();
    int n;
    VizoNativeHash* h = o->ContainsNativeHashVirtual() ? o->GetNativeHashVirtual() : nullptr;
    // An own member of a plain name: the look-up and the store both end at its slot.
    if (f.plainName && h != nullptr && o != gpGlobalObjectPrototype) {
      const int at = h->FindLive(name);
      if (at >= 0) {
        if (!IntOf(h->ValueAt(at), &n)) return false;
        VizoValue* slot = VizoValue::MakeImmediate(Step(f.op, n));
        h->SetAt(at, VizoValue::Materialize(&slot));
        VizoValue::DropSlot(slot);
        vm.FlushIfQuiet();
        cx.pc = f.next;
        return true;
      }
    }
    if (!IntOf(vm.getVariable(o, nullptr, name, false, true), &n)) return false;
    // SetMember reads the stepped value as a real one, counted while it is on the stack.
    VizoValue* slot = VizoValue::MakeImmediate(Step(f.op, n));
    VizoValue* value = VizoValue::Materialize(&slot);
    if (o->ContainsNativeHashVirtual() && o->GetNativeHashVirtual() != nullptr) {
      vm.setVariable(o, cx.withObject, name, value, true, false, true);
      if (VizoNativeHash::Is__Proto__Name(name)) o->SetHasClass(1);
    }
    VizoValue::DropSlot(slot);
    vm.FlushIfQuiet();
    cx.pc = f.next;
    return true;
  }

  // A Push list entry as Push reads it.
  static VizoValue* EntryValue(VM& vm, const uint8_t* words, int i) {
    VizoValue* v = MEMHostFromWord<VizoValue>(ReadBE32(words + 4 * i));
    if (v == nullptr) return gpUndefinedValue;
    const uint32_t kind = v->HeaderWord() & VizoValue::kKindMask;
    if (kind == VizoValue::kRegister) return ReadRegister(static_cast<VizoRegister*>(v)->GetIndex());
    if (kind == VizoValue::kLookup) return PoolEntry(vm.mPool, static_cast<uint32_t>(static_cast<VizoLookup*>(v)->GetIndex()));
    return v;
  }
  // The scope chain a look-up by name starts with; none outside a running function.
  static const void* ScopeOf(const VM& vm) {
    const VizoValue* r = vm.mpRunningFunction;
    if (r == nullptr) return nullptr;
    if (Base::spFrameStack != nullptr) return Base::spFrameStack;
    const int k = r->GetKind();
    if (k != VizoValue::kScriptFunction1 && k != VizoValue::kScriptFunction2 && k != VizoValue::kByteCodeBlock)
      return nullptr;
    return static_cast<const Base*>(r)->GetScope();
  }
  // A clip whose plain names resolve through member tables alone (no text field members).
  static bool PlainTarget(VizoValue* t) {
    if (t == gpUndefinedCIH || t->GetKind() != VizoValue::kCIH || !t->IsDefined()) return false;
    const VizoCharacterInst* inst = static_cast<VizoCIH*>(t)->GetInstance();
    return inst == nullptr || inst->GetTextInst() == nullptr;
  }
  static bool IsFunction(const VizoValue* v) {
    if (VizoValue::IsImmediate(v) || !v->IsDefined()) return false;
    const int k = v->GetKind();
    return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kNativeFunction;
  }
  // CallFunction's look-up of a plain name, from the call site's cache when nothing
  // it depends on moved since.
  static VizoValue* Callee(VM& vm, const VizoFusedForm& f, VizoValue* target) {
    VizoCallCache& c = f.call;
    const void* scope = ScopeOf(vm);
    if (c.function != nullptr && c.epoch == gVizoBindingEpoch && c.target == target && c.scope == scope &&
        c.global == gpGlobalGlobalObject && c.extension == gpGlobalExtensionObject && PlainTarget(target)) {
      return c.function;
    }
    const uint64_t before = gVizoBindingEpoch;
    const VornStringC& name = static_cast<const VizoString*>(f.constant)->GetText();
    VizoValue* function = vm.getVariable(target, nullptr, name, true, true);
    c.function = nullptr;
    if (f.plainName && before == gVizoBindingEpoch && PlainTarget(target) && IsFunction(function)) {
      c = {before, target, scope, gpGlobalGlobalObject, gpGlobalExtensionObject, function};
    }
    return function;
  }

  static bool CallPop(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    const int args = f.regA;
    // The path-taking look-up of a with-block, and a full stack, stay with the plain opcodes.
    if (cx.withObject != nullptr || vm.mCount + args + 2 > vm.mCapacity) return false;
    // Push and CallFunction count before the callee runs, as the plain opcodes do.
    vm.mExecuted += 2;
    // The count and name would be pushed and at once taken off again: only the arguments go on.
    for (int i = 0; i < args; ++i) {
      VizoValue* v = EntryValue(vm, f.list, i);
      if (!VizoValue::IsImmediate(v)) v->Retain();
      vm.mStack[vm.mCount++] = v;
    }
    VizoValue* self = cx.target;
    VizoValue* function = Callee(vm, f, self);
    self->Retain();
    int argc = f.regB < 0 ? 0 : f.regB;
    if (argc > vm.mCount - vm.mStackBase) argc = vm.mCount - vm.mStackBase;
    // The callee may drop this stream's table: nothing of the form is read after it.
    const uint8_t* const pop = f.target;
    const uint8_t* const next = f.next;
    if (function->IsDefined() && function->GetKind() == VizoValue::kScriptFunction2) {
      // invokeFunction's function2 path, without its dispatch on the kind; the
      // function is held by invokeScript for the call, so not here as well.
      const int base = vm.mCount - argc;
      vm.invokeScript(static_cast<VizoScriptFunction2*>(function), self, argc);
      if (vm.Stopped()) {
        while (vm.mCount > base && vm.mCount > 0) vm.stackPop();
      }
    } else {
      function->Retain();
      vm.invokeFunction(self, function, argc);
      function->Drop();
    }
    self->Drop();
    // Stopped, or no budget left for the Pop: the plain loop goes on from the Pop.
    if (vm.Stopped() || (vm.mBudget != 0 && vm.mExecuted + 1 > vm.mBudget)) {
      cx.pc = pop;
      return true;
    }
    ++vm.mExecuted;
    if (vm.mCount > vm.mStackBase) {
      const bool last = vm.mCount == 1;
      vm.stackPop();
      if (last) Flush();
    }
    cx.pc = next;
    return true;
  }

  static bool PushReturn(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    if (vm.mCount >= vm.mCapacity) return false;
    VizoValue* v = EntryValue(vm, f.list, 0);
    if (!VizoValue::IsImmediate(v)) v->Retain();
    vm.mStack[vm.mCount++] = v;
    cx.stop = 1;  // Return ends the block as End does
    cx.pc = f.next;
    return true;
  }
};

namespace vizo_fused {
bool RegArithStore(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::RegArithStore(vm, cx, form);
}
bool RegStepCompareBranch(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::RegStepCompareBranch(vm, cx, form);
}
bool MemberStep(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::MemberStep(vm, cx, form);
}
bool CallPop(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::CallPop(vm, cx, form);
}
bool PushReturn(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::PushReturn(vm, cx, form);
}
}  // namespace vizo_fused
