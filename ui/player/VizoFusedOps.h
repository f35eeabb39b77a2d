// The runners of the fused forms. Each checks, before it changes anything, that
// its values are the ones it handles (integers, a plain object) and declines
// otherwise; what it then does is what the covered opcodes do, in their order:
// the same register stores, conversions and deferred releases. The register
// forms are inline for the interpreter's loop; the rest are in
// VizoActionFusedOps.cpp. Only the interpreter and the table's runners include this.
#pragma once

#include <cstdint>

#include "sdk/mem/ptr32.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoActionEncoding.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoFusedForms.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"

class VizoScriptFunction2;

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
    return Wrap(static_cast<uint32_t>(a) + (op == vizo_code::kIncrement ? 1u : 0xFFFFFFFFu));
  }
  static void Flush() {
    if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) gpValuesToRelease->ReleaseValues();
  }

  // The register forms return where the block goes on, null when they decline;
  // they touch nothing but registers and the deferred releases.
  static const uint8_t* RegArithStore(VM& vm, const VizoFusedForm& f) {
    const int c = vm.mCount;
    // The Pop at the end pops only above the block's base.
    if (c + 2 > vm.mCapacity || c < vm.mStackBase) return nullptr;
    int a, b;
    if (!IntOf(ReadRegister(f.regA), &a) || !IntOf(ReadRegister(f.regB), &b)) return nullptr;
    const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
    const int r = f.op == vizo_code::kSubtract ? Wrap(x - y) : f.op == vizo_code::kMultiply ? Wrap(x * y) : Wrap(x + y);
    StoreImmediate(f.regC, r);
    if (c == 0) Flush();  // the Pop took the last entry
    return f.next;
  }

  static bool Compare(uint8_t op, int a, int b) {
    switch (op) {
      case vizo_code::kLessThan: case vizo_code::kLessThan2: return a < b;
      case vizo_code::kGreater: return a > b;
      default: return a == b;
    }
  }
  static const uint8_t* RegStepCompareBranch(VM& vm, const VizoFusedForm& f) {
    if (vm.mCount + 2 > vm.mCapacity) return nullptr;
    int a, b;
    if (!IntOf(ReadRegister(f.regA), &a)) return nullptr;
    // A store outside the register block is left to the plain opcodes.
    if (Base::RegisterSlot(f.regB) == nullptr) return nullptr;
    const int n = Step(f.op, a);
    // The second push reads after the store.
    if (f.constant != nullptr) {
      b = static_cast<const VizoInteger*>(f.constant)->GetValue();
    } else if (f.regC == f.regB) {
      b = n;
    } else if (!IntOf(ReadRegister(f.regC), &b)) {
      return nullptr;
    }
    StoreImmediate(f.regB, n);
    const bool t = Compare(f.compare, n, b);
    vm.FlushIfQuiet();
    return (f.branch == vizo_code::kBranchIfTrue ? t : !t) ? f.target : f.next;
  }
  static const uint8_t* RunRegisterForm(VM& vm, const VizoFusedForm& f) {
    return f.registers == VizoFusedForm::kCounterLoop ? RegStepCompareBranch(vm, f) : RegArithStore(vm, f);
  }

  // A Push list entry as Push reads it.
  static VizoValue* EntryValue(VM& vm, const uint8_t* words, int i) {
    VizoValue* v = MEMHostFromWord<VizoValue>(ReadBE32(words + 4 * i));
    if (v == nullptr) return gpUndefinedValue;
    const uint32_t kind = v->HeaderWord() & VizoValue::kKindMask;
    if (kind == VizoValue::kRegister) return ReadRegister(static_cast<VizoRegister*>(v)->GetIndex());
    if (kind == VizoValue::kLookup) {
      return vizo_code::PoolEntry(vm.mPool, static_cast<uint32_t>(static_cast<VizoLookup*>(v)->GetIndex()));
    }
    return v;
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

  // Out of line: they look names up and make calls.
  static bool MemberStep(VM& vm, LocalContextT& cx, const VizoFusedForm& f);
  // The scope chain a look-up by name starts with; none outside a running function.
  static const void* ScopeOf(const VM& vm);
  // A clip whose plain names resolve through member tables alone (no text field members).
  static bool PlainTarget(VizoValue* t);
  static bool IsFunction(const VizoValue* v);
  // CallFunction's look-up of a plain name, from the call site's cache when nothing
  // it depends on moved since.
  static VizoValue* Callee(VM& vm, const VizoFusedForm& f, VizoValue* target);
  // The push-and-return form that is the body of the site's cached callee; null
  // when it has another body or the callee is not the cached one.
  static const VizoFusedForm* CachedReturnBody(VM& vm, VizoCallCache& c, VizoScriptFunction2* callee);
  // A callee whose body is one push-and-return and whose entry only stores
  // registers runs no code that could see the call: the entry, the body and the
  // exit are done here as invokeScript and runBody do them, less what only code
  // inside the call could tell apart (the this-stack and the call depth, the
  // callee and its clip held, the activation record put aside). False, with
  // nothing done, for any other call.
  static bool CallReturnBody(VM& vm, const VizoFusedForm* body, VizoScriptFunction2* callee, int argc);
  static bool CallPop(VM& vm, LocalContextT& cx, const VizoFusedForm& f);
};
