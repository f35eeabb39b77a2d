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
#include "ui/player/VizoPushList.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"

class VizoScriptFunction2;

struct VizoFusedOps {
  using VM = VizoActionInterpreter;
  using Base = VizoScriptFunctionBase;

  static bool IntOf(const VizoValue* v, int* out) { return VizoIntegerOf(v, out); }
  static int Wrap(uint32_t n) { return static_cast<int>(n); }
  static int Step(uint8_t op, int a) {
    return Wrap(static_cast<uint32_t>(a) + (op == vizo_code::kIncrement ? 1u : 0xFFFFFFFFu));
  }
  static bool Compare(uint8_t op, int a, int b) {
    switch (op) {
      case vizo_code::kLessThan: case vizo_code::kLessThan2: return a < b;
      case vizo_code::kGreater: return a > b;
      default: return a == b;
    }
  }

  // The register forms see the current register frame through a copy read once;
  // a store that makes a slot updates the copy and the frame alike.
  struct Frame {
    VizoValue** slots;  // the frame's first slot
    unsigned limit;     // slots from there to the block's end
    unsigned used;      // the frame's slots in use
    unsigned room;      // free stack slots
  };
  static bool CurrentFrame(const VM& vm, Frame* fr) {
    if (Base::spRegBlockBase == nullptr) return false;
    fr->room = static_cast<unsigned>(vm.mCapacity - vm.mCount);
    const int base = Base::snRegBlockCurrentFrameBase;
    fr->slots = Base::spRegBlockBase + base;
    fr->limit = static_cast<unsigned>(Base::snRegisterBlockSize - base);
    fr->used = static_cast<unsigned>(Base::snRegBlockCurrentFrameCount);
    return true;
  }
  // Push's read of register r.
  static VizoValue* Read(const Frame& fr, int r) {
    VizoValue* v = static_cast<unsigned>(r) < fr.limit ? fr.slots[r] : nullptr;
    return v != nullptr ? v : gpUndefinedValue;
  }
  // StoreRegister of an immediate into a slot of the block: a slot past the
  // frame's last in use joins the frame, as the plain store makes it. True when
  // dropping the old content may have released something.
  static bool Store(Frame& fr, int r, VizoValue* immediate) {
    if (static_cast<unsigned>(r) >= fr.used) {
      fr.used = static_cast<unsigned>(r) + 1;
      Base::snRegBlockCurrentFrameCount = r + 1;
    }
    VizoValue* old = fr.slots[r];
    fr.slots[r] = immediate;
    if (old == nullptr || VizoValue::IsImmediate(old)) return false;
    const bool releases = !old->HeldElsewhere();
    old->Drop();
    return releases;
  }
  static bool Store(Frame& fr, int r, int n) { return Store(fr, r, VizoValue::MakeImmediate(n)); }
  static bool InBlock(const Frame& fr, int r) { return static_cast<unsigned>(r) < fr.limit; }
  // Push's read of register r in the current frame.
  static VizoValue* ReadRegister(int r) {
    if (Base::spRegBlockBase == nullptr) return gpUndefinedValue;
    const int base = Base::snRegBlockCurrentFrameBase;
    return Read(Frame{Base::spRegBlockBase + base, static_cast<unsigned>(Base::snRegisterBlockSize - base), 0, 0}, r);
  }

  // The register forms return where the block goes on, null (nothing done) when
  // they decline, a store outside the register block included. Neither pushes
  // for good, so the stack's deferred-release point is the caller's to check;
  // *dropped tells that a counted value went.
  // The opcode's rule for any two numbers (null: not two numbers, or declined).
  static VizoValue* ArithNumbers(uint8_t op, const VizoValue* x, const VizoValue* y);
  // An operand of the arithmetic forms: a register, or the form's constant.
  static const VizoValue* ArithOperand(const Frame& fr, int32_t reg, const VizoValue* constant) {
    return reg == VizoFusedForm::kConstant ? constant : Read(fr, reg);
  }
  // push a b; Add, Subtract or Multiply; StoreRegister rC; Pop, a and b
  // registers or number constants: two integers in line
  __attribute__((always_inline)) static const uint8_t* Arithmetic(Frame& fr, const VizoFusedForm& f,
                                                                  bool* dropped) {
    if (!InBlock(fr, f.regC)) return nullptr;
    const VizoValue* const x = ArithOperand(fr, f.regA, f.constant);
    const VizoValue* const y = ArithOperand(fr, f.regB, f.constantB);
    VizoValue* r;
    int a, b;
    if (IntOf(x, &a) && IntOf(y, &b)) {
      const uint32_t u = static_cast<uint32_t>(a), v = static_cast<uint32_t>(b);
      r = VizoValue::MakeImmediate(f.op == vizo_code::kSubtract   ? Wrap(u - v)
                                   : f.op == vizo_code::kMultiply ? Wrap(u * v)
                                                                  : Wrap(u + v));
    } else if ((r = ArithNumbers(f.op, x, y)) == nullptr) {
      return nullptr;
    }
    const uint8_t* const next = f.next;  // read before the drop
    *dropped = Store(fr, f.regC, r);
    return next;
  }
  // push a b; Divide or Modulo; StoreRegister rC; Pop, a and b registers or number constants
  __attribute__((always_inline)) static const uint8_t* NumberArithmetic(Frame& fr, const VizoFusedForm& f,
                                                                        bool* dropped) {
    if (!InBlock(fr, f.regC)) return nullptr;
    VizoValue* const r =
        ArithNumbers(f.op, ArithOperand(fr, f.regA, f.constant), ArithOperand(fr, f.regB, f.constantB));
    if (r == nullptr) return nullptr;
    const uint8_t* const next = f.next;  // read before the drop
    *dropped = Store(fr, f.regC, r);
    return next;
  }
  // push rA; step; StoreRegister rB; push rC or an integer; compare; branch
  __attribute__((always_inline)) static const uint8_t* CounterLoop(Frame& fr, const VizoFusedForm& f, bool* dropped) {
    int a, b;
    if (!InBlock(fr, f.regB) || !IntOf(Read(fr, f.regA), &a)) return nullptr;
    const int n = Step(f.op, a);
    // The second push reads after the store.
    if (f.constant != nullptr) {
      b = static_cast<const VizoInteger*>(f.constant)->GetValue();
    } else if (f.regC == f.regB) {
      b = n;
    } else if (!IntOf(Read(fr, f.regC), &b)) {
      return nullptr;
    }
    const bool t = Compare(f.compare, n, b);
    const uint8_t* const next = (f.branch == vizo_code::kBranchIfTrue ? t : !t) ? f.target : f.next;
    *dropped = Store(fr, f.regB, n);
    return next;
  }
  // A register program (see VizoProgramStep): where the block goes on, null
  // (nothing done) when it declines. Every number is read and every result
  // worked out before anything changes, so a value the opcodes would hand to
  // their handlers (not a number, a division by zero), a register outside the
  // block or a stack without room for its pushes declines it whole. The stores
  // then go in the opcodes' order, each value stored counted before any old one
  // is let go of, as the stack would have held it.
  // A program ending at a Return leaves its value, counted, in *returned. Only
  // Members programs read members (kept apart, so the others stay lean).
  static bool Integers(const VizoValue* p, const VizoValue* q);
  // A program's arithmetic step and compare by the opcode's rule for numbers:
  // null, or false, where the program declines.
  template <uint8_t kOp> static VizoValue* ProgramArith(const VizoValue* p, const VizoValue* q);
  template <uint8_t kOp> static bool ProgramCompare(const VizoValue* p, const VizoValue* q, bool* t);
  template <bool Members = false>
  __attribute__((always_inline)) static const uint8_t* Program(Frame& fr, const VizoFusedForm& f, bool* dropped,
                                                               VizoValue** returned = nullptr);
  // What the loop's own GetMember reads in line of a value that is not a plain
  // object (CountedMember, not counted); null where the handler decides.
  [[gnu::noinline]] static VizoValue* ReadCountedMember(VizoValue* object, const VizoValue* name);
  // Whether the stack lets the forms run: room for two pushes (a program checks
  // its own), and the Pops pop above the block's base.
  static bool StackFitsRegisterForms(const VM& vm) {
    return vm.mCount + 2 <= vm.mCapacity && vm.mCount >= vm.mStackBase;
  }
  __attribute__((always_inline)) static const uint8_t* RunRegisterForm(Frame& fr, const VizoFusedForm& f, bool* dropped) {
    switch (f.registers) {
      case VizoFusedForm::kCounterLoop: return CounterLoop(fr, f, dropped);
      case VizoFusedForm::kArithmetic: return Arithmetic(fr, f, dropped);
      default: return NumberArithmetic(fr, f, dropped);
    }
  }

  static bool RunOneRegisterForm(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    Frame fr;
    if (!StackFitsRegisterForms(vm) || !CurrentFrame(vm, &fr)) return false;
    bool dropped = false;
    const uint8_t* const next =
        f.registers == VizoFusedForm::kProgram ? Program(fr, f, &dropped) : RunRegisterForm(fr, f, &dropped);
    if (next == nullptr) return false;
    cx.pc = next;
    vm.FlushIfQuiet();
    return true;
  }
  // Register forms back to back, from form r at pc on, as loops are made of them:
  // each runs while its opcodes fit the budget and the block, until one declines
  // or the next step is not one, is a with-block's end, or a drop or deferred
  // release happened (anything may have changed then). Returns where the block
  // goes on: pc itself when the first declined.
  static const uint8_t* RunRegisterForms(VM& vm, const VizoFusedTable& /*the table of r*/, const VizoFusedForm* r,
                                         const uint8_t* pc, const uint8_t* end, const uint8_t* withEnd,
                                         uint8_t* lastOp) {
    Frame fr;
    if (!StackFitsRegisterForms(vm) || !CurrentFrame(vm, &fr)) return pc;
    // Deferred releases go only where the stack is empty. Only a drop may add
    // to them: with none waiting at the start, they are looked at after one.
    VizoValueVector* const releases = vm.mCount == 0 ? gpValuesToRelease : nullptr;
    const bool waiting = releases != nullptr && releases->GetCount() > 0;
    const uint32_t budget = vm.mBudgetLimit;  // no budget: the top, never passed
    uint32_t executed = vm.mExecuted;
    uint8_t last = *lastOp;
    const uint8_t* at = pc;
    for (;;) {
      if (executed + r->count > budget || r->next > end) break;
      bool dropped = false;
      const uint8_t* const next = r->registers == VizoFusedForm::kProgram ? Program(fr, *r, &dropped)
                                                                          : RunRegisterForm(fr, *r, &dropped);
      if (next == nullptr) break;
      executed += r->count;
      last = r->lastOp;
      at = next;
      if (dropped || waiting) {
        if (releases != nullptr && releases->GetCount() > 0) releases->ReleaseValues();
        break;
      }
      if (at >= end || at == withEnd) break;
      const VizoFusedForm::Link& l = next == r->next ? r->onNext : r->onTarget;
      if (l.form == nullptr) break;
      // A BranchAlways to another form is taken here, as the loop would take it
      // next, when the budget has room for it.
      if (l.viaJump) {
        const uint8_t* const to = l.form->at;
        if (executed + 1 > budget || to >= end || to == withEnd) break;
        ++executed;
        last = vizo_code::kBranchAlways;
        at = to;
      }
      r = l.form;
    }
    vm.mExecuted = executed;
    *lastOp = last;
    return at;
  }

  // A Push list entry as Push reads it, a register's through read.
  template <typename ReadRegisterFn>
  static VizoValue* Entry(VM& vm, const uint8_t* words, int i, ReadRegisterFn read) {
    const uint32_t w = vizo_push::Load(words, static_cast<uint32_t>(i));
    switch (w & vizo_push::kTagMask) {
      case vizo_push::kValue: return MEMHostFromWord<VizoValue>(w);
      case vizo_push::kRegister: return read(static_cast<int>(w >> 2));
      case vizo_push::kLookup: return vizo_code::PoolEntry(vm.mPool, w >> 2);
      default: return gpUndefinedValue;
    }
  }
  static VizoValue* EntryValue(VM& vm, const uint8_t* words, int i) { return Entry(vm, words, i, ReadRegister); }
  // The same with the frame read once (fr.limit 0 without a register block).
  static VizoValue* EntryValue(VM& vm, const Frame& fr, const uint8_t* words, int i) {
    return Entry(vm, words, i, [&fr](int r) { return Read(fr, r); });
  }
  // A register program that reads members, run alone.
  static bool MemberProgram(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    Frame fr;
    if (vm.mCount < vm.mStackBase || !CurrentFrame(vm, &fr)) return false;
    bool dropped = false;
    const uint8_t* const next = Program<true>(fr, f, &dropped);
    if (next == nullptr) return false;
    cx.pc = next;
    vm.FlushIfQuiet();
    return true;
  }
  // A register program ending at a Return: its value pushed, the block ended.
  static bool ReturnProgram(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    Frame fr;
    if (vm.mCount < vm.mStackBase || !CurrentFrame(vm, &fr)) return false;
    bool dropped = false;
    VizoValue* value = nullptr;
    const uint8_t* const next =
        f.readsMembers ? Program<true>(fr, f, &dropped, &value) : Program<false>(fr, f, &dropped, &value);
    if (next == nullptr) return false;
    vm.mStack[vm.mCount++] = value;
    cx.limit = nullptr;  // Return ends the block as End does
    cx.pc = next;
    return true;
  }
  static bool PushReturn(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
    if (vm.mCount >= vm.mCapacity) return false;
    VizoValue* v = EntryValue(vm, f.list, 0);
    if (!VizoValue::IsImmediate(v)) v->Retain();
    vm.mStack[vm.mCount++] = v;
    cx.limit = nullptr;  // Return ends the block as End does
    cx.pc = f.next;
    return true;
  }

  // Out of line: they look names up and make calls.
  static bool MemberStep(VM& vm, LocalContextT& cx, const VizoFusedForm& f);
  static bool VariableStep(VM& vm, LocalContextT& cx, const VizoFusedForm& f);
  static bool VariableReturn(VM& vm, LocalContextT& cx, const VizoFusedForm& f);
  // A clip whose plain names resolve through member tables alone (no text field members).
  static bool PlainTarget(VizoValue* t);
  static bool IsFunction(const VizoValue* v);
  // CallFunction's look-up of a plain name, from the call site's cache when nothing
  // it depends on moved since.
  static VizoValue* Callee(VM& vm, const VizoFusedForm& f, VizoValue* target);
  // The push-and-return form, or the register program that returns, that is
  // the body of the site's cached callee; null when it has another body or the
  // callee is not the cached one.
  static const VizoFusedForm* CachedReturnBody(VM& vm, VizoCallCache& c, VizoScriptFunction2* callee);
  // A callee whose body is one such form and whose entry only stores registers
  // runs no code that could see the call: the entry, the body and the exit are
  // done here as invokeScript and runBody do them, less what only code inside
  // the call could tell apart (the this-stack and the call depth, the callee and
  // its clip held, the activation record put aside). False, with nothing done,
  // for any other call or a program that declines.
  static bool CallReturnBody(VM& vm, const VizoFusedForm* body, VizoScriptFunction2* callee, int argc);
  // push args.. n "name"; CallFunction, and the Pop when the form covers it.
  static bool Call(VM& vm, LocalContextT& cx, const VizoFusedForm& f);
  // push values.. n object name; CallMethod, and the Pop when the form covers it.
  static bool MethodCall(VM& vm, LocalContextT& cx, const VizoFusedForm& f) { return vm.CallMethodForm(cx, f); }
  // A call form's end once its call is over: its Pop, unless the call stopped,
  // the form covers none or the budget has no room for it; then the plain loop
  // goes on after the call (pop: where that is).
  static bool AfterCall(VM& vm, LocalContextT& cx, const uint8_t* pop, const uint8_t* next, bool pops) {
    if (vm.Stopped() || !pops || (vm.mBudget != 0 && vm.mExecuted + 1 > vm.mBudget)) {
      cx.pc = pop;
      return true;
    }
    ++vm.mExecuted;
    if (vm.mCount > vm.mStackBase) {
      vm.stackPop();
      vm.FlushIfQuiet();
    }
    cx.pc = next;
    return true;
  }
};

// Both immediate integers: the low bits of both words are 01.
inline bool VizoFusedOps::Integers(const VizoValue* p, const VizoValue* q) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p), v = reinterpret_cast<uintptr_t>(q);
  return (u & v & 1u) != 0 && ((u | v) & 2u) == 0;
}

template <uint8_t kOp>
inline VizoValue* VizoFusedOps::ProgramArith(const VizoValue* p, const VizoValue* q) {
  if constexpr (vizo_code::HasIntegerRule(kOp)) {
    if (Integers(p, q)) return vizo_code::IntegerArith(kOp, VizoValue::ImmediateValue(p), VizoValue::ImmediateValue(q));
  }
  VizoSlotNumber a, b;
  if (!VizoNumberOf(p, &a) || !VizoNumberOf(q, &b)) return nullptr;
  return vizo_code::ArithImmediate(kOp, a, b);
}

template <uint8_t kOp>
inline bool VizoFusedOps::ProgramCompare(const VizoValue* p, const VizoValue* q, bool* t) {
  if (Integers(p, q)) {
    *t = vizo_code::CompareIntegers(kOp, VizoValue::ImmediateValue(p), VizoValue::ImmediateValue(q));
    return true;
  }
  VizoSlotNumber a, b;
  if (!VizoNumberOf(p, &a) || !VizoNumberOf(q, &b)) return false;
  *t = vizo_code::CompareNumbers(kOp, a, b);
  return true;
}

template <bool Members>
inline const uint8_t* VizoFusedOps::Program(Frame& fr, const VizoFusedForm& f, bool* dropped,
                                            VizoValue** returned) {
  using Step = VizoProgramStep;
  namespace code = vizo_code;
  if (f.registerLimit > fr.limit || f.depth > fr.room) return nullptr;
  VizoValue* x[VizoFusedForm::kProgramSlots];
  const Step* s = f.program;
  for (const Step* const e = s + f.registerLoads; s != e; ++s) {
    VizoValue* const v = fr.slots[s->reg];
    x[s->to] = v != nullptr ? v : gpUndefinedValue;
  }
  for (const Step* const e = s + f.constantLoads; s != e; ++s) x[s->to] = s->constant;
  // A step's second operand: its own constant, or a slot.
  auto second = [&x](const Step* t) __attribute__((always_inline)) {
    return t->constant != nullptr ? t->constant : x[t->b];
  };
  for (const Step* const e = s + f.computes; s != e; ++s) {
    VizoValue* const p = x[s->a];
    VizoValue* r;
    switch (s->kind) {
      case Step::kAdd: r = ProgramArith<code::kAdd2>(p, x[s->b]); break;
      case Step::kSubtract: r = ProgramArith<code::kSubtract>(p, x[s->b]); break;
      case Step::kMultiply: r = ProgramArith<code::kMultiply>(p, x[s->b]); break;
      case Step::kDivide: r = ProgramArith<code::kDivide>(p, x[s->b]); break;
      case Step::kModulo: r = ProgramArith<code::kModulo>(p, x[s->b]); break;
      case Step::kAddConstant: r = ProgramArith<code::kAdd2>(p, s->constant); break;
      case Step::kSubtractConstant: r = ProgramArith<code::kSubtract>(p, s->constant); break;
      case Step::kMultiplyConstant: r = ProgramArith<code::kMultiply>(p, s->constant); break;
      case Step::kDivideConstant: r = ProgramArith<code::kDivide>(p, s->constant); break;
      case Step::kModuloConstant: r = ProgramArith<code::kModulo>(p, s->constant); break;
      case Step::kIncrement: case Step::kDecrement: {
        const int by = s->kind == Step::kIncrement ? 1 : -1;
        VizoSlotNumber a;
        if (Integers(p, p)) {
          r = VizoValue::MakeImmediate(
              static_cast<int>(static_cast<uint32_t>(VizoValue::ImmediateValue(p)) + static_cast<uint32_t>(by)));
        } else {
          r = VizoNumberOf(p, &a) ? code::StepImmediate(a, by) : nullptr;
        }
        break;
      }
      default:
        // Only a program that reads members has the step: what the loop's own
        // GetMember reads in line. An array's element at an immediate index,
        // its length and a plain object's own member are read here.
        if constexpr (Members) {
          VizoValue* const q = second(s);
          constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
          const bool index = s->kind == Step::kGetMember;  // else kGetLength
          if ((index ? VizoValue::IsImmediate(q) && !VizoValue::IsImmediateFloat(q) : true) &&
              !VizoValue::IsImmediate(p) && (p->HeaderWord() & kMask) == (VizoValue::kArray | VizoValue::kDefined) &&
              VizoInteger::spFirstFree != nullptr) {
            const VizoArray* const array = static_cast<const VizoArray*>(p);
            if (index) {
              VizoValue* const e = array->SlotOrNull(VizoValue::ImmediateValue(q));
              r = e != nullptr ? e : gpUndefinedValue;
            } else {
              r = VizoValue::MakeImmediate(array->GetCount());
            }
          } else if (VizoNativeHash* const h = vizo_code::PlainMembers(p, q)) {
            const int at = vizo_code::PlainSlot(h, q);
            r = at >= 0 ? h->ValueAt(at) : nullptr;
          } else {
            r = ReadCountedMember(p, q);
          }
        } else {
          r = nullptr;
        }
        break;
    }
    if (r == nullptr) return nullptr;
    x[s->to] = r;
  }
  const Step* const stores = s;
  const Step* const last = stores + f.stores;
  const uint8_t* next = f.next;
  // A compare's first operand: its own register, or a slot.
  auto first = [&x, &fr](const Step* t) __attribute__((always_inline)) {
    if (!t->aRegister) return x[t->a];
    VizoValue* const v = fr.slots[t->reg];
    return v != nullptr ? v : gpUndefinedValue;
  };
  bool t;
  // A compare's outcome: false when it declines, else its branch taken when it gives ifTrue.
  auto branch = [&](bool decided) __attribute__((always_inline)) {
    if (decided && t == last->ifTrue) next = last->target;
    return decided;
  };
  switch (last->kind) {
    case Step::kLessThanBranch: if (!branch(ProgramCompare<code::kLessThan2>(first(last), second(last), &t))) return nullptr; break;
    case Step::kGreaterBranch: if (!branch(ProgramCompare<code::kGreater>(first(last), second(last), &t))) return nullptr; break;
    case Step::kEqualsBranch: if (!branch(ProgramCompare<code::kEquals>(first(last), second(last), &t))) return nullptr; break;
    case Step::kEquals2Branch: if (!branch(ProgramCompare<code::kEquals2>(first(last), second(last), &t))) return nullptr; break;
    case Step::kStrictEqualsBranch: if (!branch(ProgramCompare<code::kStrictEquals>(first(last), second(last), &t))) return nullptr; break;
    case Step::kJump: next = last->target; break;
    case Step::kReturn:
      // Pushed before any store lets an old value go, as the opcodes push it.
      if (returned != nullptr) {
        *returned = x[last->a];
        if (!VizoValue::IsImmediate(*returned)) (*returned)->Retain();
      }
      break;
    case Step::kSetMember:
      if constexpr (Members) {
        // As SetMember runs in the loop: a plain object's own member by a plain
        // name, else the opcodes. What it lets go of may be released.
        VizoNativeHash* const h = vizo_code::PlainMembers(x[last->a], x[last->b]);
        const int at = h != nullptr ? vizo_code::PlainSlot(h, x[last->b]) : -1;
        if (at < 0) return nullptr;
        VizoValue* value = x[last->c];
        const bool immediate = VizoValue::IsImmediate(value);
        h->StoreSlot(at, &value);
        // A record made for an immediate was the stack slot's, which the opcodes pop.
        if (immediate && !VizoValue::IsImmediate(value)) value->Drop();
        *dropped = true;
        return next;
      }
      break;
    default: break;
  }
  if (f.stores == 0) return next;
  // Only a value loaded or read may be counted: what a step works out is an immediate.
  if (f.storesLoaded) {
    for (s = stores; s != last; ++s) {
      if (!VizoValue::IsImmediate(x[s->a])) x[s->a]->Retain();
    }
  }
  bool releases = false;
  // The slots up to the highest stored join the frame, as the stores one by
  // one make them: no code runs in between that could see the frame's size.
  if (f.storeLimit > fr.used) {
    fr.used = f.storeLimit;
    Base::snRegBlockCurrentFrameCount = static_cast<int>(f.storeLimit);
  }
  for (s = stores; s != last; ++s) {
    VizoValue* const old = fr.slots[s->reg];
    fr.slots[s->reg] = x[s->a];
    if (old != nullptr && !VizoValue::IsImmediate(old)) {
      releases |= !old->HeldElsewhere();
      old->Drop();
    }
  }
  *dropped = releases;
  return next;
}
