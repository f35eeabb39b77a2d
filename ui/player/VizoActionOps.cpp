// The opcode handlers and the dispatch table.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoOperators.h"
#include "ui/player/VizoPushList.h"
#include "ui/player/VizoRand.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoTarget.h"

using namespace vizo_code;

// Runs the opcodes of a stack-based action script, one static handler per kind of work, and
// gathers the handlers in a table indexed by opcode. A handler starts with cx.pc just past its
// opcode byte, reads its operands from there and exchanges counted values through the VM's stack.
// Branches and block opcodes steer the script by moving cx.pc or running a nested stream.
// DefineDictionary must come before the opcodes that look names up in the pool. The compact forms
// push an operand and then call the plain handlers, so a change to a plain handler reaches them
// too.
VizoDragState gVizoDrag;
// StartDragMovie subtracts a clip's translation from these, so they must be kept in the same units
// as that translation.
float gVizoMouseX = 0, gVizoMouseY = 0;

// Entries are big-endian 32-bit words, so entry 3 is read at byte 12. A missing table, an index at
// or past the count and a null word all give the undefined value, which lets callers push the
// result untested.
VizoValue* vizo_code::PoolEntry(const VizoConstantPool& pool, uint32_t i) {
  if (pool.entries == nullptr || i >= pool.count) return gpUndefinedValue;
  VizoValue* v = MEMHostFromWord<VizoValue>(ReadBE32(pool.entries + 4 * i));
  return v != nullptr ? v : gpUndefinedValue;
}

namespace {

using VM = VizoActionInterpreter;
using CX = LocalContextT;

// Null is accepted and answered with null, so Extends can pass a prototype it has not tested.
VizoNativeHash* TableOf(VizoValue* v) {
  return (v != nullptr && v->ContainsNativeHashVirtual()) ? v->GetNativeHashVirtual() : nullptr;
}
VizoCIH* AsClip(VizoValue* v) {
  return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
}
bool IsNumber(const VizoValue* v) { return v->isInteger() || v->isFloat(); }
// DefineLocal2 and DefineFunctionOp cast to VizoScriptFunctionBase on the strength of this answer,
// so a kind added to the list must derive from that class.
bool IsScriptFunction(const VizoValue* v) {
  const int k = v->GetKind();
  return v->IsDefined() &&
         (k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kByteCodeBlock);
}
bool IsFunction(const VizoValue* v) {
  return IsScriptFunction(v) || (v->IsDefined() && v->GetKind() == VizoValue::kNativeFunction);
}

// The text of a value as a name; a string's text is shared, not copied.
void NameOf(const VizoValue* v, VornStringC& out) {
  if (v->GetKind() == VizoValue::kString) {
    out = static_cast<const VizoString*>(v)->GetText();
  } else {
    v->toString(out);
  }
}
// The same without even sharing: a string value's own text, else the text made
// into scratch.
const VornStringC& NameRef(const VizoValue* v, VornStringC& scratch) {
  // The reference points into v or into scratch, so it holds good only while both live. Callers
  // therefore leave the name's value on the stack until they are done with the text.
  if (v->GetKind() == VizoValue::kString) return static_cast<const VizoString*>(v)->GetText();
  v->toString(scratch);
  return scratch;
}

const uint8_t* Operand(CX& cx, int bytes) {
  const uint8_t* o = AlignUp(cx.pc);
  cx.pc = o + bytes;
  return o;
}
// A null word becomes the empty text, so callers can look at the first character without a null
// test.
const char* Text(const uint8_t* word) {
  const char* s = MEMHostFromWord<const char>(ReadBE32(word));
  return s != nullptr ? s : "";
}
VizoValue* Int(int v) {
  VizoValue* r = VizoInteger::Create(v);
  return r != nullptr ? r : gpUndefinedValue;
}
VizoValue* NewString(const char* text) {
  VizoValue* r = VizoString::Create(text);
  return r != nullptr ? r : gpUndefinedValue;
}
// Frees the values set aside for later release. Pop and StoreRegister call it when they take the
// last value off the stack.
void Flush() {
  if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) gpValuesToRelease->ReleaseValues();
}

// The tell-target when it is a clip, else the target when it is a clip.
VizoValue* TellClip(CX& cx) {
  // A with object that is not a clip is passed over: inside a with block on a plain object, a jump
  // to a frame still acts on the target.
  if (cx.withObject != nullptr && cx.withObject->isCIH()) return cx.withObject;
  return cx.target != nullptr && cx.target->isCIH() ? cx.target : nullptr;
}

// The new object is counted before the old one is released, so setting the object that is already
// set cannot free it. A null object ends the with or tell-target state.
void SetWith(CX& cx, VizoValue* object, const uint8_t* end) {
  if (object != nullptr) object->AddRef();
  VizoValue* old = cx.withObject;
  cx.withObject = object;
  cx.withEnd = end;
  // The loop stops at the with block's end as at the block's own (see runStream).
  if (cx.limit != nullptr) {
    // A block without an end is given the highest address, so one comparison serves both cases.
    // With the block ending at 40 and the with at 30 the limit is 30; when the with is cleared it
    // goes back to 40.
    const uint8_t* const stop = cx.end != nullptr ? cx.end : reinterpret_cast<const uint8_t*>(UINTPTR_MAX);
    cx.limit = end != nullptr && end < stop ? end : stop;
  }
  if (old != nullptr) old->Release();
}

// The position in this list is the property number scripts use: 0 is _x, 6 is _alpha, 21 is
// _ymouse. GetProperty and SetProperty test against 22 themselves, so a change in length must be
// made there as well.
const char* const kPropertyNames[22] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

}  // namespace

// Index 0 of stackPeek and stackRaw is the top, mStack[mCount - 1], and larger indexes lie deeper.
// A raw slot may hold an immediate number in place of a pointer to a record, so raw values are
// tested before they are counted or called.
struct VizoActionOps {
  // --- control and stack ---
  static void End(VM&, CX& cx) { cx.limit = nullptr; }
  static void Nop(VM&, CX&) {}
  static void Pop(VM& vm, CX&) {
    // The lower bound is mStackBase and not zero, so surplus pops in a block cannot eat into the
    // values below its base.
    if (vm.mCount <= vm.mStackBase) return;
    const bool last = vm.mCount == 1;
    vm.stackPop();
    if (last) Flush();
  }
  static void PushDuplicate(VM& vm, CX&) {
    // The slot is copied raw, so an immediate number is duplicated without a record being made for
    // it.
    if (vm.mCount > 0) vm.stackPushRaw(vm.stackRaw(0));
  }
  static void StackSwap(VM& vm, CX&) {
    if (vm.mCount < 2) return;
    // The two pointers trade places, so both references stay on the stack and no count changes.
    VizoValue* t = vm.mStack[vm.mCount - 1];
    vm.mStack[vm.mCount - 1] = vm.mStack[vm.mCount - 2];
    vm.mStack[vm.mCount - 2] = t;
  }
  // Whether the opcode right after is op and may run now, as the loop would run
  // it next: inside the block and a with block, within the budget. It is then
  // counted and stepped over, for the caller to do its work.
  static bool TakesNext(VM& vm, CX& cx, uint8_t op) {
    // With a budget of 100, an opcode can still be taken at 99 executed; at 100 it is refused, and
    // the caller then finishes its own work as if the two were unrelated.
    if (*cx.pc != op || cx.pc == cx.withEnd || (cx.end != nullptr && cx.pc >= cx.end) ||
        vm.mExecuted >= vm.mBudgetLimit)
      return false;
    ++vm.mExecuted;
    ++cx.pc;
    return true;
  }
  // The operand is a signed distance from the byte after it. For an operand at 100, a distance of
  // -20 goes to 84 and a distance of 0 simply goes on. When the branch is not taken, Operand has
  // already moved cx.pc past it.
  static void Branch(VM& vm, CX& cx, bool take) {
    const uint8_t* o = Operand(cx, 4);
    if (take) cx.pc = o + 4 + static_cast<int32_t>(ReadBE32(o));
    // A loop passes a branch on each turn even if its stack never runs empty, so values waiting
    // for release get a chance to go here.
    vm.FlushIfQuiet();
  }
  static void BranchAlways(VM& vm, CX& cx) { Branch(vm, cx, true); }
  static bool PopBool(VM& vm) {
    // An empty stack counts as false: BranchIfTrue goes on and BranchIfFalse jumps.
    if (vm.mCount == 0) return false;
    VizoValue* t = vm.stackRaw(0);
    bool b;
    // Immediates must be sorted out first, because they are not pointers that toBool could be
    // called on. The two shared booleans are then told apart by address, and other values decide
    // for themselves.
    if (VizoValue::IsImmediate(t)) {
      b = VizoValue::IsImmediateFloat(t) ? VizoValue::ImmediateFloat(t) != 0.0f : VizoValue::ImmediateValue(t) != 0;
    } else if (t == VizoBoolean::spBooleanTrue || t == VizoBoolean::spBooleanFalse) {
      b = t == VizoBoolean::spBooleanTrue;
    } else {
      b = t->toBool();
    }
    vm.stackPop();
    return b;
  }
  static void BranchIfTrue(VM& vm, CX& cx) { Branch(vm, cx, PopBool(vm)); }
  static void BranchIfFalse(VM& vm, CX& cx) { Branch(vm, cx, !PopBool(vm)); }
  // The operand is a count and the address of a list of words. The tag in a word's low bits says
  // whether it is a value, a register or a pool entry; for the last two the index is the word
  // shifted right by 2, so 22 or 23 would both mean index 5, with different tags.
  static void Push(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 8);
    const uint32_t count = ReadBE32(o);
    const uint8_t* list = MEMHostFromWord<const uint8_t>(ReadBE32(o + 4));
    // Registers and constants are the common entries: read in place, straight onto the stack.
    VizoValue** const regs = VizoScriptFunctionBase::spRegBlockBase;
    const int base = VizoScriptFunctionBase::snRegBlockCurrentFrameBase;
    // The number of slots from the current frame's base to the end of the whole register block.
    // With a base of 200 in a block of 256 it is 56, so index 55 is read and index 56 gives
    // undefined.
    const unsigned regLimit = static_cast<unsigned>(VizoScriptFunctionBase::snRegisterBlockSize - base);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t w = vizo_push::Load(list, i);
      VizoValue* v;
      switch (w & vizo_push::kTagMask) {
        case vizo_push::kValue: v = MEMHostFromWord<VizoValue>(w); break;
        case vizo_push::kRegister: {
          // Unsigned, so an index outside the frame either way reads undefined, as RegisterSlot does.
          const unsigned r = w >> 2;
          v = (regs != nullptr && r < regLimit && regs[base + r] != nullptr) ? regs[base + r] : gpUndefinedValue;
          break;
        }
        case vizo_push::kLookup: v = PoolEntry(vm.mPool, w >> 2); break;
        default: v = gpUndefinedValue;
      }
      // Slots are written directly here and not through stackPush, so the capacity has to be
      // tested by hand. Entries pushed before the fault stay on the stack.
      if (vm.mCount >= vm.mCapacity) {
        vm.Fault("value stack full");
        return;
      }
      // The stack owns one reference to each record it holds. An immediate number has no record
      // and so nothing to count.
      if (!VizoValue::IsImmediate(v)) v->Retain();
      vm.mStack[vm.mCount++] = v;
    }
  }
  static void DefineDictionary(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 8);
    const uint32_t count = ReadBE32(o);
    // The pool refers to the words in place and copies none of them, so the memory they lie in
    // must outlast its use. It stays in force until it is replaced, and functions defined
    // meanwhile are given it by DefineFunctionOp.
    vm.mPool = {count, count != 0 ? MEMHostFromWord<const uint8_t>(ReadBE32(o + 4)) : nullptr};
  }

  // --- operators ---
  // Out of line, so that the number handlers that fall back on them stay small.
  template <VizoValue* (*F)(VizoValue*, VizoValue*)> [[gnu::noinline]] static void Binary(VM& vm, CX&) {
    if (vm.mCount < 2) return;
    // The value pushed first is the left operand: pushing 7 and then 3 calls F(7, 3). F runs
    // before the pop, so both operands are still held by the stack while it reads them.
    vm.stackPopNPush(2, F(vm.stackPeek(1), vm.stackPeek(0)));
  }
  template <VizoValue* (*F)(VizoValue*)> [[gnu::noinline]] static void Unary(VM& vm, CX&) {
    if (vm.mCount < 1) return;
    vm.stackPopNPush(1, F(vm.stackTop()));
  }
  // Two numbers take the short way: the operator's integer or float rule gives
  // an immediate number (or a boolean) without a value record; anything else
  // goes to the operator function.
  static bool IntOf(const VizoValue* v, int* out) { return VizoIntegerOf(v, out); }
  using Num = VizoSlotNumber;
  // Two numbers take the opcode's rule (ArithImmediate); where it declines the
  // operator's own function decides.
  template <VizoValue* (*F)(VizoValue*, VizoValue*), uint8_t Op> static void NumArith(VM& vm, CX& cx) {
    if (vm.mCount >= 2) {
      Num a, b;
      if (NumOf(vm.stackRaw(1), &a) && NumOf(vm.stackRaw(0), &b)) {
        // Null means that the rule gives no immediate result for these numbers. The stack is still
        // untouched then, so Binary below can start afresh.
        if (VizoValue* const result = ArithImmediate(Op, a, b)) {
          vm.stackPop();
          VizoValue* second = vm.mStack[vm.mCount - 1];
          // The result takes over the left operand's slot: with 2 and 3 on top, an add leaves 5
          // there and the stack one shorter. The old value is dropped last, when no slot refers to
          // it any more.
          vm.mStack[vm.mCount - 1] = result;
          VizoValue::DropSlot(second);
          return;
        }
      }
    }
    Binary<F>(vm, cx);
  }
  static bool NumOf(const VizoValue* v, Num* out) { return VizoNumberOf(v, out); }
  // The result of a compare of the two values on top: a branch on it takes it as
  // it is, without the boolean pushed and popped.
  static void CompareResult(VM& vm, CX& cx, bool r) {
    vm.stackPop();
    // TakesNext consumes the opcode when it succeeds, so it is asked once for each kind of branch,
    // and for the second kind only if the first was refused. A false result before kBranchIfFalse
    // jumps, because r is turned round for it.
    const bool ifTrue = TakesNext(vm, cx, kBranchIfTrue);
    if (ifTrue || TakesNext(vm, cx, kBranchIfFalse)) {
      vm.stackPop();
      Branch(vm, cx, ifTrue ? r : !r);
      return;
    }
    VizoValue* second = vm.mStack[vm.mCount - 1];
    vm.mStack[vm.mCount - 1] = VizoBoolean::Get(r);  // the booleans are uncounted
    VizoValue::DropSlot(second);
  }
  template <VizoValue* (*F)(VizoValue*, VizoValue*), uint8_t Op> static void NumCompare(VM& vm, CX& cx) {
    if (vm.mCount >= 2) {
      Num a, b;
      if (NumOf(vm.stackRaw(1), &a) && NumOf(vm.stackRaw(0), &b)) {
        CompareResult(vm, cx, CompareNumbers(Op, a, b));
        return;
      }
      bool r;
      // Tried for kEquals2 alone, after the number test. r is read only when the call returns
      // true; otherwise the general operator decides.
      if (Op == kEquals2 && EqualsUndefined(vm.stackRaw(1), vm.stackRaw(0), &r)) {
        CompareResult(vm, cx, r);
        return;
      }
    }
    Binary<F>(vm, cx);
  }
  template <VizoValue* (*F)(VizoValue*), int Step> static void NumStep(VM& vm, CX& cx) {
    Num a;
    if (vm.mCount >= 1 && NumOf(vm.stackRaw(0), &a)) {
      VizoValue* old = vm.mStack[vm.mCount - 1];
      // The integer sum is made in unsigned arithmetic, where wrapping is defined, so stepping
      // past the largest int is not signed overflow. A step of -1 becomes 0xFFFFFFFF, and 5 plus
      // that wraps to 4.
      vm.mStack[vm.mCount - 1] =
          a.isFloat ? VizoValue::MakeImmediateFloat(a.f + static_cast<float>(Step))
                    : VizoValue::MakeImmediate(static_cast<int>(static_cast<uint32_t>(a.i) + static_cast<uint32_t>(Step)));
      VizoValue::DropSlot(old);
      return;
    }
    Unary<F>(vm, cx);
  }
  static void SubString(VM& vm, CX&) {
    if (vm.mCount < 3) return;
    // The operands are passed in the order they were pushed, deepest first.
    vm.stackPopNPush(3, VizoOp_SubString(vm.stackPeek(2), vm.stackPeek(1), vm.stackPeek(0)));
  }

  // --- variables ---
  static void GetVariableNamed(VM& vm, CX& cx, const VornStringC& name) {
    vm.stackPush(vm.getVariable(cx.target, cx.withObject, name, true, false));
  }
  static void GetVariable(VM& vm, CX& cx) {
    VizoValue* n = vm.stackTop();
    // An undefined name is left where it is and so serves as the result: the script finds
    // undefined on top, just as after a failed look-up.
    if (n == nullptr || !n->IsDefined()) return;
    // The name's value stays on the stack, and with it its text, until the look-up is done.
    vm.stackPopNPush(1, n->GetKind() == VizoValue::kString
                            ? vm.getVariable(cx.target, cx.withObject, *static_cast<const VizoString*>(n))
                            : GetVariableByText(vm, cx, n));
  }
  // A name that is not a string value: its text, made once.
  [[gnu::noinline]] static VizoValue* GetVariableByText(VM& vm, CX& cx, const VizoValue* n) {
    VornStringC text;
    n->toString(text);
    return vm.getVariable(cx.target, cx.withObject, text, true, false);
  }
  // The name lies below the value: pushing "x" and then 5 sets x to 5. The call-and-set forms
  // depend on this order, since the script pushes the name before the call and the result lands on
  // top of it.
  static void SetVariable(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    VizoValue* n = vm.stackPeek(1);
    if (n->GetKind() == VizoValue::kString) {
      vm.setVariable(cx.target, cx.withObject, *static_cast<VizoString*>(n), &vm.mStack[vm.mCount - 1]);
    } else {
      VornStringC scratch;
      vm.setVariable(cx.target, cx.withObject, NameRef(n, scratch), vm.stackPeek(0), true, true, false);
    }
    vm.stackPopN(2);
    vm.FlushIfQuiet();
  }
  static void Delete(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    VizoValue* object = vm.stackPeek(1);
    // Only a defined object with a member table is asked to remove anything. Passing null in place
    // of a value is how both delete handlers make that request to setVariable.
    if (object->IsDefined() && TableOf(object) != nullptr) {
      VornStringC name;
      NameOf(vm.stackPeek(0), name);
      vm.setVariable(object, cx.withObject, name, nullptr, true, true, false);
    }
    // The result is 1 on either path, whether or not a member was there to remove.
    vm.stackPopNPush(2, Int(1));
  }
  static void Delete2(VM& vm, CX& cx) {
    if (vm.mCount < 1) return;
    VornStringC name;
    NameOf(vm.stackTop(), name);
    vm.setVariable(cx.target, cx.withObject, name, nullptr, true, true, false);
    vm.stackPopNPush(1, Int(1));
  }
  static void DefineLocal(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    VornStringC name;
    NameOf(vm.stackPeek(1), name);
    vm.setVariable(cx.target, cx.withObject, name, vm.stackPeek(0), false, true, false);
    vm.stackPopN(2);
  }
  // Declares a name without giving it a value, so an existing variable must survive: after x = 5,
  // declaring x again leaves 5. Undefined is stored only when the name was not found.
  static void DefineLocal2(VM& vm, CX& cx) {
    if (vm.mCount < 1) return;
    VornStringC name;
    NameOf(vm.stackTop(), name);
    if (vm.mpRunningFunction != nullptr) {
      bool found = false;
      // Inside a function the frames are searched from the current one outwards. If no frame has
      // been set up, the search starts at the scope the running script function was created in.
      VizoFrameStack* f = VizoScriptFunctionBase::spFrameStack;
      if (f == nullptr && IsScriptFunction(vm.mpRunningFunction))
        f = static_cast<VizoScriptFunctionBase*>(vm.mpRunningFunction)->GetScope();
      for (; f != nullptr && !found; f = f->GetParentScope()) found = f->GetHash().Lookup(&name) != nullptr;
      if (!found) vm.setVariable(cx.target, cx.withObject, name, gpUndefinedValue, false, true, false);
    } else if (!vm.getVariable(cx.target, cx.withObject, name, true, false)->IsDefined()) {
      vm.setVariable(cx.target, cx.withObject, name, gpUndefinedValue, false, true, false);
    }
    vm.stackPop();
  }
  // An array with a number for a name is read by index, and an empty element gives undefined. Any
  // other pairing, such as an array with the text "length", goes through the look-up by name.
  static VizoValue* MemberOf(VM& vm, VizoValue* object, VizoValue* name) {
    if (!object->IsDefined() || !name->IsDefined()) return gpUndefinedValue;
    if (object->GetKind() == VizoValue::kArray && IsNumber(name)) {
      VizoValue* e = static_cast<VizoArray*>(object)->GetAt(name->toInteger());
      return e != nullptr ? e : gpUndefinedValue;
    }
    VornStringC scratch;
    return NamedMemberOf(vm, object, NameRef(name, scratch));
  }
  // A defined object's member by name: the host's for an extern object.
  static VizoValue* NamedMemberOf(VM& vm, VizoValue* object, const VornStringC& name) {
    if (object->GetKind() == VizoValue::kExtern) {
      VizoValue* v = gVizoFuncs.pGetExternVariable != nullptr ? gVizoFuncs.pGetExternVariable(name.c_str()) : nullptr;
      return v != nullptr ? v : gpUndefinedValue;
    }
    return vm.getVariable(object, nullptr, name, false, true);
  }
  static void GetMember(VM& vm, CX&) {
    if (vm.mCount < 2) return;
    VizoValue* const object = vm.stackPeek(1);
    VizoValue* const name = vm.stackPeek(0);
    // The quick way needs a slot that exists and holds a value. When either is missing nothing has
    // been popped yet, and MemberOf takes over with its handling of arrays, extern objects and the
    // general look-up.
    if (VizoNativeHash* h = PlainMembers(object, name)) {
      const int at = PlainSlot(h, name);
      if (at >= 0 && h->ValueAt(at) != nullptr) {
        vm.stackPopNPush(2, h->ValueAt(at));
        return;
      }
    }
    vm.stackPopNPush(2, MemberOf(vm, object, name));
  }
  // The value is read from its stack slot: an own plain member takes an
  // immediate number as it is (StoreSlot), anything else a real value.
  static void StoreMember(VM& vm, CX& cx, VizoValue* object, VizoValue* name, VizoValue** valueSlot) {
    if (VizoNativeHash* h = PlainMembers(object, name)) {
      const int at = PlainSlot(h, name);
      if (at >= 0) {
        h->StoreSlot(at, valueSlot);
        return;
      }
    }
    VizoValue* const value = VizoValue::Materialize(valueSlot);
    if (object->GetKind() == VizoValue::kArray && IsNumber(name)) {
      static_cast<VizoArray*>(object)->set(name->toInteger(), value);
      return;
    }
    VornStringC scratch;
    const VornStringC& text = NameRef(name, scratch);
    // The host takes and gives variables by name and as text, so a number is turned into its text
    // before it is handed over. Without a host function the store is dropped.
    if (object->GetKind() == VizoValue::kExtern) {
      VornStringC v;
      value->toString(v);
      if (gVizoFuncs.pSetExternVariable != nullptr) gVizoFuncs.pSetExternVariable(text.c_str(), v.c_str());
      return;
    }
    // A store on undefined, or on a value that has neither a member table nor a clip behind it,
    // has no effect.
    if (object->IsDefined() && (TableOf(object) != nullptr || object->isCIH())) {
      vm.setVariable(object, cx.withObject, text, value, true, false, true);
      // Assigning the prototype by hand makes the object part of a class chain. CallMethodGeneral
      // tests this mark before it works out what super refers to.
      if (VizoNativeHash::Is__Proto__Name(text)) object->SetHasClass(1);
    }
  }
  // From the bottom up the stack holds object, name and value: o.a = 5 pushes o, "a", 5.
  static void SetMember(VM& vm, CX& cx) {
    if (vm.mCount < 3) return;
    StoreMember(vm, cx, vm.stackPeek(2), vm.stackPeek(1), &vm.mStack[vm.mCount - 1]);
    vm.stackPopN(3);
    vm.FlushIfQuiet();
  }
  static void With(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 4);
    // The operand is the address of the block's end, not a distance as in Branch.
    const uint8_t* end = MEMHostFromWord<const uint8_t>(ReadBE32(o));
    VizoValue* v = vm.stackTop();
    if (v == nullptr || !v->IsDefined()) {
      // With nothing to work on the body is skipped whole, and the previous with object stays in
      // force.
      cx.pc = end;
      vm.stackPop();
      return;
    }
    VizoValue* object = nullptr;
    vm.valueToObject(cx.target, nullptr, v, &object);
    SetWith(cx, object, end);
    // The object may be v itself. SetWith has taken its own reference by now, so this pop cannot
    // free it.
    vm.stackPop();
  }

  // --- calls ---
  static void CallFunctionOp(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    VizoValue* name = vm.stackPeek(0);
    int argc = 0;
    if (!IntOf(vm.stackRaw(1), &argc)) argc = vm.stackPeek(1)->toInteger();
    VizoValue* self = cx.target;
    VizoValue* function = name;
    if (name->GetKind() == VizoValue::kArray) {
      function = static_cast<VizoArray*>(name)->GetAt(0);
      if (function == nullptr) function = gpUndefinedValue;
    }
    if (function->IsDefined() && function->GetKind() == VizoValue::kString && cx.withObject == nullptr &&
        !VM::IsPath(static_cast<VizoString*>(function)->GetText().c_str())) {
      // A plain name is looked up on the target as it is: no path to take apart.
      function = vm.getVariable(cx.target, nullptr, static_cast<VizoString*>(function)->GetText(), true, true);
    } else if (function->IsDefined() && function->isString()) {
      VornStringC text, last;
      NameOf(function, text);
      VizoValue* object = nullptr;
      // Splits a path at its last part: for "a.b.f" the object is a.b, which also becomes this for
      // the call, and f is looked up on it. If no object is found, the whole text is tried on the
      // current target.
      vm.getContext(cx.target, cx.withObject, text, &object, &last);
      if (object != nullptr) {
        self = object;
        function = vm.getVariable(object, cx.withObject, last, true, true);
      } else {
        function = vm.getVariable(cx.target, cx.withObject, text, true, false);
      }
    }
    // The function can be the very value popped next, so both it and this are held before the pop
    // and let go after the call.
    function->Retain();
    self->Retain();
    vm.stackPopN(2);
    if (argc < 0) argc = 0;
    // A script can claim more arguments than it pushed. With a count of 5 and three values above
    // the base, three are passed, and values below the base are left alone.
    if (argc > vm.mCount - vm.mStackBase) argc = vm.mCount - vm.mStackBase;
    vm.invokeFunction(self, function, argc);
    self->Drop();
    function->Drop();
  }
  static void CallMethodOp(VM& vm, CX& cx) {
    // CallScriptMethod answers true when it has dealt with the call itself. On false the name,
    // object and count must still be on the stack, as the general way reads them again.
    if (vm.mCount < 3 || vm.CallScriptMethod(cx)) return;
    CallMethodGeneral(vm, cx);
  }
  // Kept out of line, so that the script-method check adds no set-up of its own
  // to a native method's call.
  [[gnu::noinline]] static void CallMethodGeneral(VM& vm, CX& cx) {
    VizoValue* name = vm.stackPeek(0);
    VizoValue* object = vm.stackPeek(1);
    VizoValue* count = vm.stackPeek(2);
    int argc;
    if (!IntOf(count, &argc)) argc = count->toInteger();
    if (argc < 0) argc = 0;
    if (argc > vm.mCount - 3) argc = vm.mCount - 3;
    if (!object->IsDefined()) {
      // A call on undefined still consumes its input and leaves one result, as a real call does:
      // with two arguments, five values go and one undefined comes.
      vm.stackPopNPush(argc + 3, gpUndefinedValue);
      return;
    }
    // The name's value stays on the stack, and with it its text, until the
    // method is found.
    VornStringC scratch;
    const VornStringC& method = name->IsDefined() ? NameRef(name, scratch) : StringPool::saConstant[StringPool::kSuper];
    VizoValue* function = nullptr;
    // An undefined name means that the object itself is called, as in super(...). If that object
    // is a prototype, the function is the super constructor that Extends recorded in it.
    if (!name->IsDefined()) {
      function = object;
      if (object->isPrototype()) {
        function = static_cast<VizoPrototype*>(object)->GetSuperConstructor();
        if (function == nullptr) function = gpUndefinedValue;
      }
    }
    // Pushed before the look-up and balanced by the Pop after the call. Each path below has to
    // reach that Pop.
    if (!vm.mThis.Push(cx.target)) {
      vm.Fault("calls nested too deeply");
      return;
    }
    if (VizoNativeHash* h = function == nullptr ? PlainMembers(object, name) : nullptr) {
      // The scope chain first, as the general look-up does; then a plain
      // object's own method is at its slot.
      for (VizoFrameStack* f = vm.NameScope(); f != nullptr && function == nullptr; f = f->GetParentScope())
        function = f->GetHash().Lookup(&method);
      const int at = function == nullptr ? PlainSlot(h, name) : -1;
      if (at >= 0) function = h->ValueAt(at);
    }
    if (function == nullptr) {
      // A string value's look-up is the general one, with what the value knows of its text.
      function = name->GetKind() == VizoValue::kString
                     ? vm.getVariable(object, nullptr, *static_cast<const VizoString*>(name))
                     : vm.getVariable(object, nullptr, method, true, false);
    }
    // The names are compared only when the object has no such method of its own.
    const bool missing = function == nullptr || !function->IsDefined();
    // When the missing method is named apply or call, the object is itself the function to run,
    // and its first argument becomes this.
    const bool isApply = missing && strcasecmp(method.c_str(), "apply") == 0;
    const bool isCall = missing && !isApply && strcasecmp(method.c_str(), "call") == 0;
    // The object and the count leave the stack with the stack's references,
    // held until the call is over; the name is let go here.
    VizoValue** const top = vm.mStack + vm.mCount;
    // If the slots still hold what was read at the start, their references are taken over and no
    // count changes. If not, the object and count are counted before the pop, so the two Drops at
    // the end are right in both cases.
    if (vm.mCount >= 3 && top[-2] == object && top[-3] == count) {
      VizoValue* const n = top[-1];
      top[-1] = top[-2] = top[-3] = nullptr;
      vm.mCount -= 3;
      VizoValue::DropSlot(n);
    } else {
      object->Retain();
      count->Retain();
      vm.stackPopN(3);
    }
    VizoValue* self = object;
    VizoValue* heldThis = nullptr;
    if (isApply || isCall) {
      function = object;
      if (IsNumber(count)) {
        VizoValue* first = argc > 0 ? vm.stackTop() : gpUndefinedValue;
        self = first->IsDefined() ? first : gpUndefinedValue;
        heldThis = self;
        heldThis->AddRef();
        if (argc > 0) {
          vm.stackPop();
          --argc;
        }
        VizoValue* list = argc > 0 ? vm.stackTop() : nullptr;
        if (isApply && list != nullptr && list->GetKind() == VizoValue::kArray) {
          auto* a = static_cast<VizoArray*>(list);
          a->AddRef();
          vm.stackPop();
          --argc;
          // The first argument must end up on top, so the list is pushed from its end. For
          // f.apply(o, [1, 2]) the count goes from 2 to 1 as o leaves and to 0 as the list leaves;
          // then 2 and 1 are pushed and the count is 2 again.
          for (int i = a->GetCount() - 1; i >= 0; --i) {
            VizoValue* e = a->GetAt(i);
            vm.stackPush(e != nullptr ? e : gpUndefinedValue);
          }
          argc += a->GetCount();
          a->Release();
        }
      } else {
        // When the count's place holds something other than a number, that value is taken as this
        // and the real count is read from the value below it. If that count is above 1 and the
        // next value is defined, that one becomes this instead and the count drops by one.
        self = count;
        VizoValue* n = vm.stackTop();
        argc = n != nullptr ? n->toInteger() : 0;
        if (argc > 1 && vm.stackPeek(1) != nullptr && vm.stackPeek(1)->IsDefined()) {
          self = vm.stackPeek(1);
          heldThis = self;
          heldThis->AddRef();
          vm.stackPop();
          --argc;
        }
        vm.stackPop();
        if (argc < 0) argc = 0;
        if (argc > vm.mCount - vm.mStackBase) argc = vm.mCount - vm.mStackBase;
      }
    }
    // What super refers to inside the method.
    VizoValue* context = nullptr;
    if (self->GetHasClass() != 0) {
      if (vm.mClassContext.count == 0 && self == cx.super) {
        context = vm.getVariable(cx.target, nullptr, StringPool::saConstant[StringPool::kThis], true, false);
      } else if (vm.mClassContext.count > 0) {
        VizoValue* top = vm.mClassContext.Top();
        // If this is found on the prototype chain of the context already on top, the call is
        // climbing that object's own classes. The context is then kept, so super goes on from
        // where it is and does not start over.
        const bool onChain = top != nullptr && VizoWalkProtoChain(top, [self](VizoValue* p) { return p == self; });
        if (!onChain) context = self;
      }
      // A push that fails clears context, so the Pop after the call is skipped and the two stay
      // balanced.
      if (context != nullptr && !vm.mClassContext.Push(context)) context = nullptr;
    }
    // A value with a single reference could lose it while the method runs, so a second one is
    // held. This comes before self may be exchanged on the next line but one, so that the Release
    // matches the value counted here.
    VizoValue* extra = self->GetRefCount() == 1 ? self : nullptr;
    if (extra != nullptr) extra->AddRef();
    if (self == gpGlobalMovieclipPrototype && vm.ContextBelowTop() != nullptr) self = vm.ContextBelowTop();
    vm.invokeFunction(self, function, argc);
    if (context != nullptr) vm.mClassContext.Pop();
    if (extra != nullptr) extra->Release();
    if (heldThis != nullptr) heldThis->Release();
    vm.mThis.Pop();
    object->Drop();
    count->Drop();
  }
  static void NewObject(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    VornStringC name;
    NameOf(vm.stackPeek(0), name);
    int argc = vm.stackPeek(1)->toInteger();
    vm.stackPopN(2);
    // The name and count are gone by now, so the constructor's arguments are on top of the stack
    // when the object is created.
    VizoValue* o = vm._createObject(cx.target, cx.withObject, name, argc, true);
    vm.stackPush(o != nullptr ? o : gpUndefinedValue);
    // The creation hands back a reference of its own. The stack holds another after the push, so
    // this one is given up.
    if (o != nullptr) o->Release();
  }
  static void NewMethod(VM& vm, CX& cx) {
    if (vm.mCount < 3) return;
    VornStringC name;
    NameOf(vm.stackPeek(0), name);
    VizoValue* object = vm.stackPeek(1);
    int argc = vm.stackPeek(2)->toInteger();
    // Popping could free the object whose member is the constructor, so it is held until the new
    // object exists.
    object->AddRef();
    vm.stackPopN(3);
    VizoValue* o = vm._createObject(object, cx.withObject, name, argc, true);
    vm.stackPush(o != nullptr ? o : gpUndefinedValue);
    if (o != nullptr) o->Release();
    object->Release();
  }
  // The count is on top and element 0 directly below it: pushing c, b, a and then 3 builds [a, b,
  // c]. The count is held between 0 and the number of values really there.
  static void InitArray(VM& vm, CX&) {
    if (vm.mCount < 1) return;
    int n = vm.stackTop()->toInteger();
    if (n < 0) n = 0;
    if (n > vm.mCount - 1) n = vm.mCount - 1;
    VizoArray* a = VizoArray::Create();
    if (a != nullptr) {
      for (int i = 0; i < n; ++i) a->set(i, vm.stackPeek(1 + i));
    }
    vm.stackPopNPush(n + 1, a);
  }
  static void InitObject(VM& vm, CX& cx) {
    if (vm.mCount < 1) return;
    int n;
    if (!IntOf(vm.stackRaw(0), &n)) n = vm.stackTop()->toInteger();
    if (n < 0) n = 0;
    // Each member takes two values, so with 6 on the stack, one of them the count, at most 5 / 2 =
    // 2 pairs are read.
    if (n > (vm.mCount - 1) / 2) n = (vm.mCount - 1) / 2;
    VizoValue* o = vm._createObject(cx.target, cx.withObject, StringPool::saConstant[StringPool::kObject], 0, true);
    if (o != nullptr) {
      if (VizoNativeHash* h = TableOf(o)) {
        for (int k = 0; k < n; ++k) {
          // The name's value stays on the stack while its text is the key's.
          VornStringC scratch;
          const VornStringC& name = NameRef(vm.stackPeek(2 + 2 * k), scratch);
          // Within a pair the value lies above its name: pair 0 has its value at index 1 and its
          // name at index 2, pair 1 at 3 and 4.
          h->Set(&name, vm.stackPeek(1 + 2 * k));
        }
      }
    }
    vm.stackPopNPush(2 * n + 1, o);
    if (o != nullptr) o->Release();
  }
  static void DefineFunctionOp(VM& vm, CX& cx, bool two) {
    const uint8_t* o = Operand(cx, two ? 28 : 24);
    // Steps over the function's body, which follows the operand, so defining a function does not
    // run it.
    cx.pc += ReadBE32(o + (two ? 16 : 12));
    // The current pool is written into the last eight bytes of the operand, at 16 or 20, as well
    // as into the record below. This changes the action code itself, so that memory has to be
    // writable. The function thus keeps the pool it was defined under when the script later
    // switches to another.
    uint8_t* slot = const_cast<uint8_t*>(o + (two ? 20 : 16));
    WriteBE32(slot, vm.mPool.count);
    WriteBE32(slot + 4, MEMHostToWord(vm.mPool.entries));
    VizoScriptFunctionBase* parent =
        vm.mpRunningFunction != nullptr && IsScriptFunction(vm.mpRunningFunction)
            ? static_cast<VizoScriptFunctionBase*>(vm.mpRunningFunction)
            : nullptr;
    VizoValue* f = nullptr;
    const char* name = "";
    if (two) {
      VizoDefineFunction2Record* r = vm.FunctionRecord2(o);
      if (r == nullptr) return;
      r->pool = vm.mPool;
      name = r->name;
      f = VizoScriptFunction2::Create(parent, r, cx.target);
    } else {
      VizoDefineFunctionRecord* r = vm.FunctionRecord1(o);
      if (r == nullptr) return;
      r->pool = vm.mPool;
      name = r->name;
      f = VizoScriptFunction1::Create(parent, r, cx.target);
    }
    if (f == nullptr) return;
    f->AddRef();
    // A function without a name is an expression and goes on the stack; a named one is stored as a
    // variable and leaves the stack as it was.
    if (*name == 0) {
      vm.stackPush(f);
    } else {
      vm.setVariable(cx.target, cx.withObject, VornStringC(name), f, true, true, false);
    }
    f->Release();
  }
  static void DefineFunction(VM& vm, CX& cx) { DefineFunctionOp(vm, cx, false); }
  static void DefineFunction2(VM& vm, CX& cx) { DefineFunctionOp(vm, cx, true); }
  static void StoreRegister(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 4);
    // The operand is read before this test, so cx.pc has passed it even when there is nothing to
    // store.
    if (vm.mCount == 0) return;
    const int r = static_cast<int>(ReadBE32(o));
    VizoValue* v = vm.stackRaw(0);
    VizoValue** slot = VizoScriptFunctionBase::RegisterSlot(r);
    // The direct way is kept to registers of the current frame: with a frame of 4, registers 0 to
    // 3 take it. Others go through SetRegisterSlot, and the value stays on the stack.
    if (slot == nullptr || r + 1 > VizoScriptFunctionBase::snRegBlockCurrentFrameCount) {
      VizoScriptFunctionBase::SetRegisterSlot(r, v);
      return;
    }
    // The Pop that mostly follows runs here: the value moves from the stack into
    // the register without being counted and dropped.
    const bool pops = vm.mCount > vm.mStackBase && TakesNext(vm, cx, kPop);
    // If the value stays on the stack as well, the register needs a reference of its own. If it is
    // popped, the stack's reference moves over, which is why the slot is cleared below without a
    // drop.
    if (!pops && !VizoValue::IsImmediate(v)) v->Retain();
    VizoValue* old = *slot;
    *slot = v;
    // The old value goes only after the new one is in place. Storing the same value again is fine,
    // since the new reference already exists.
    if (old != nullptr) VizoValue::DropSlot(old);
    if (pops) {
      vm.mStack[--vm.mCount] = nullptr;
      if (vm.mCount == 0) Flush();
    }
  }

  // --- classes, exceptions, enumeration ---
  static void Extends(VM& vm, CX&) {
    if (vm.mCount < 2) return;
    VizoValue* super = vm.stackPeek(0);
    VizoValue* sub = vm.stackPeek(1);
    VizoNativeHash* superHash = super->IsDefined() ? TableOf(super) : nullptr;
    if (superHash != nullptr && IsScriptFunction(sub)) {
      VizoNativeHash* subHash = TableOf(sub);
      if (superHash->GetPrototype() == nullptr) superHash->SetPrototype(VizoPrototype::Create());
      if (subHash->GetPrototype() == nullptr) subHash->SetPrototype(VizoPrototype::Create());
      VizoValue* subProto = subHash->GetPrototype();
      if (subProto != nullptr && subProto->isPrototype()) static_cast<VizoPrototype*>(subProto)->SetSuperConstructor(super);
      sub->SetHasClass(1);
      super->SetHasClass(1);
      if (VizoNativeHash* ph = TableOf(subProto)) ph->Set__Proto__(superHash->GetPrototype());
    }
    vm.stackPopN(2);
  }
  // The class is on top, then the number of interfaces, then the interfaces. The class is given
  // the list of their prototypes, with undefined in the place of a value that has no table, so
  // positions still match the count. All n + 2 values are popped even if the class is not a
  // function.
  static void ImplementsOp(VM& vm, CX&) {
    if (vm.mCount < 2) return;
    VizoValue* cls = vm.stackPeek(0);
    int n = vm.stackPeek(1)->toInteger();
    if (n < 0) n = 0;
    if (n > vm.mCount - 2) n = vm.mCount - 2;
    if (IsFunction(cls)) {
      if (VizoArray* list = VizoArray::Create()) {
        list->AddRef();
        for (int i = 0; i < n; ++i) {
          VizoValue* iface = vm.stackPeek(2 + i);
          VizoNativeHash* h = iface->IsDefined() ? TableOf(iface) : nullptr;
          if (h != nullptr && h->GetPrototype() == nullptr) h->SetPrototype(VizoPrototype::Create());
          VizoValue* p = h != nullptr ? h->GetPrototype() : nullptr;
          list->set(i, p != nullptr ? p : gpUndefinedValue);
        }
        static_cast<VizoObject*>(cls)->SetImplementedObjects(list, n);
        list->Release();
      }
    }
    vm.stackPopN(n + 2);
  }
  static void InstanceOf(VM& vm, CX&) {
    if (vm.mCount < 2) {
      // Replaces whatever there is, one value or none, with a single undefined, so that later
      // opcodes still find a result.
      vm.stackPopNPush(vm.mCount, gpUndefinedValue);
      return;
    }
    vm.stackPopNPush(2, VizoBoolean::Get(vm.isObjectOfType(vm.stackPeek(1), vm.stackPeek(0))));
  }
  static void CastOp(VM& vm, CX&) {
    if (vm.mCount < 2) {
      vm.stackPopNPush(vm.mCount, gpUndefinedValue);
      return;
    }
    // The order is the reverse of InstanceOf: here the object is on top and the type below it. The
    // object itself is the result when the test holds.
    VizoValue* object = vm.stackPeek(0);
    vm.stackPopNPush(2, vm.isObjectOfType(object, vm.stackPeek(1)) ? object : gpUndefinedValue);
  }
  // A value other than a name enumerates its own members and then its
  // prototypes', each table's names from the lists kept for it.
  static void Enumerate(VM& vm, CX& cx) {
    VizoValue* const object = vm.mCount > 0 ? vm.mStack[vm.mCount - 1] : nullptr;
    if (object == nullptr || VizoValue::IsImmediate(object) || (object->IsDefined() && object->isString())) {
      vm._doEnumerate(cx.target, cx.withObject);
      return;
    }
    // The pop may take the last reference, and the object is read until the walk is over.
    object->AddRef();
    vm.stackPop();
    // Goes under all the names, so a loop that pops names until it meets undefined ends exactly
    // after the last one.
    vm.stackPush(gpUndefinedValue);
    if (object->IsDefined()) {
      if (const VizoNativeHash* h = TableOf(object)) vm.mNameLists.Push(vm, *h);
      VizoWalkProtoChain(object, [&vm](VizoValue* p) {
        if (const VizoNativeHash* h = TableOf(p)) vm.mNameLists.Push(vm, *h);
        // Ends the walk up the chain once the VM has stopped, for instance through a fault while
        // names were being pushed.
        return vm.Stopped();
      });
    }
    object->Release();
  }
  static void Throw(VM& vm, CX&) {
    VizoValue* t = vm.stackTop();
    if (t == nullptr) return;
    t->AddRef();
    if (vm.mpException != nullptr) vm.mpException->Release();
    // The reference taken above now belongs to the pending exception; Try releases it when it has
    // handled it. One exception is pending at a time, so an earlier one was released first.
    vm.SetException(t);
    vm.stackPop();
  }
  // The three blocks lie end to end behind the operand. With sizes 30, 12 and 8 the try block
  // starts at 0, catch at 30 and finally at 42, and the script goes on at 50. Flag 1 means there
  // is a catch block, flag 2 a finally block, and flag 4 that the exception goes to a register and
  // not to a named variable.
  static void Try(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 20);
    const uint32_t trySize = ReadBE32(o), catchSize = ReadBE32(o + 4), finallySize = ReadBE32(o + 8);
    const uint8_t flags = o[12];
    const uint8_t* tryStart = cx.pc;
    // Set before the nested runs, so the outer block goes on behind all three blocks however they
    // end.
    cx.pc += trySize + catchSize + finallySize;
    const int height = vm.mCount;
    vm.runStream(tryStart, cx.target, static_cast<int>(trySize), cx.rootInstance);
    if (vm.mpException != nullptr && (flags & 1) != 0 && !vm.mAbort) {
      VizoValue* e = vm.mpException;
      // Cleared before the catch block runs, so that an exception pending afterwards is one thrown
      // in the catch block itself.
      vm.SetException(nullptr);
      if (flags & 4) {
        VizoScriptFunctionBase::SetRegisterValue(o[15], e);
      } else {
        vm.setVariable(cx.target, nullptr, VornStringC(Text(o + 16)), e, vm.mpRunningFunction == nullptr, false, true);
      }
      e->Release();
      vm.runStream(tryStart + trySize, cx.target, static_cast<int>(catchSize), cx.rootInstance);
    }
    if ((flags & 2) != 0 && !vm.mAbort) {
      // The finally block runs with no exception pending, and the one set aside is put back
      // afterwards. If the finally block throws, its exception wins and the older one is released.
      VizoValue* aside = vm.mpException;
      vm.SetException(nullptr);
      vm.runStream(tryStart + trySize + catchSize, cx.target, static_cast<int>(finallySize), cx.rootInstance);
      if (aside != nullptr) {
        if (vm.mpException != nullptr) {
          aside->Release();
        } else {
          vm.SetException(aside);
        }
      }
    }
    // A block broken off by an exception can leave half-finished expressions behind. The stack is
    // cut back to its height before the try.
    if (vm.mCount > height) vm.stackPopN(vm.mCount - height);
  }

  // --- clips, properties, host ---
  static void NextFrame(VM&, CX& cx) { Step(cx, 1); }
  static void PrevFrame(VM&, CX& cx) { Step(cx, -1); }
  static void Step(CX& cx, int by) {
    if (gVizoClipOps.currentFrame == nullptr || gVizoClipOps.jumpToFrame == nullptr || !cx.target->isCIH()) return;
    const int f = gVizoClipOps.currentFrame(cx.target);
    if (f >= 0) gVizoClipOps.jumpToFrame(cx.target, f + by, false);
  }
  static void Play(VM&, CX& cx) {
    const VizoCIH* t = AsClip(cx.target);
    if (!cx.target->IsDefined() || (t != nullptr && t->IsLevelInst())) return;
    if (VizoValue* c = TellClip(cx); c != nullptr && gVizoClipOps.setPlaying != nullptr) gVizoClipOps.setPlaying(c, true);
  }
  static void Stop(VM&, CX& cx) {
    const VizoCIH* t = AsClip(cx.target);
    if (t == nullptr || t->IsLevelInst() || gVizoClipOps.setPlaying == nullptr) return;
    gVizoClipOps.setPlaying(cx.target, false);
  }
  static void GotoFrame(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 4);
    VizoValue* c = TellClip(cx);
    if (c != nullptr && gVizoClipOps.jumpToFrame != nullptr)
      gVizoClipOps.jumpToFrame(c, static_cast<int>(ReadBE32(o)), false);
    vm.FlushIfQuiet();
  }
  static void GotoLabel(VM&, CX& cx) {
    const uint8_t* o = Operand(cx, 4);
    VizoValue* c = TellClip(cx);
    if (c == nullptr || gVizoClipOps.labelToFrame == nullptr || gVizoClipOps.jumpToFrame == nullptr) return;
    // A negative frame means that the label was not found, and the clip stays where it is.
    const int f = gVizoClipOps.labelToFrame(c, Text(o));
    if (f >= 0) gVizoClipOps.jumpToFrame(c, f, false);
  }
  // The frame a value names on a clip: a path with a label, or an index.
  static int FrameOf(VM& vm, CX& cx, VizoValue* v, VizoValue** clip, bool sprites) {
    if (v->IsDefined() && v->isString()) {
      VornStringC text, label;
      v->toString(text);
      VizoValue* object = nullptr;
      vm.getContext(cx.target, cx.withObject, text, &object, &label);
      const VizoCIH* c = AsClip(object);
      if (c == nullptr || gVizoClipOps.labelToFrame == nullptr) return -1;
      if (sprites && c->GetInstanceKind() != 5 && c->GetInstanceKind() != 9) return -1;
      // Written only when the path leads to another clip, so the caller must fill *clip with its
      // default first, as CallFrame does.
      if (clip != nullptr && object != cx.target) *clip = object;
      return gVizoClipOps.labelToFrame(object, label.c_str());
    }
    // A value that is neither text nor an integer names no frame and gives -1.
    return v->isInteger() ? v->toInteger() : -1;
  }
  static void GotoFrame2(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 4);
    VizoValue* v = vm.stackTop();
    if (v == nullptr) return;
    VizoValue* c = TellClip(cx);
    const int f = FrameOf(vm, cx, v, nullptr, true);
    if (f >= 0 && c != nullptr && gVizoClipOps.jumpToFrame != nullptr)
      gVizoClipOps.jumpToFrame(c, f, ReadBE32(o) != 0);
    vm.stackPop();
  }
  static void CallFrame(VM& vm, CX& cx) {
    VizoValue* v = vm.stackTop();
    if (v == nullptr) return;
    // The value leaves the stack before the frame's actions run, so it needs a reference of its
    // own while FrameOf reads it.
    v->AddRef();
    vm.stackPop();
    VizoValue* clip = cx.target;
    const int f = FrameOf(vm, cx, v, &clip, false);
    v->Release();
    if (f >= 0 && gVizoClipOps.runFrameActions != nullptr) gVizoClipOps.runFrameActions(clip, f);
  }
  static void SetTarget(VM& vm, CX& cx) {
    const uint8_t* o = Operand(cx, 4);
    const char* text = Text(o);
    // An empty name ends the tell-target. SetWith gets no end address in this handler, so unlike a
    // with block the new target lasts until it is set again.
    if (*text == 0) {
      SetWith(cx, nullptr, nullptr);
      return;
    }
    VizoValue* found = nullptr;
    if (*text == '.' || *text == '/') {
      VizoCIH* c = AsClip(cx.target);
      for (const char* p = text; c != nullptr && p[0] == '.' && p[1] == '.'; p += 2) {
        if (c->GetParent() == nullptr) break;
        c = c->GetParent();
      }
      found = c != nullptr ? c : cx.target;
    } else {
      VornStringC path(text);
      // A trailing slash is cut, so "menu/" finds the same clip as "menu".
      path.TrimRight("/");
      found = vm.getObject(cx.target, nullptr, path);
    }
    SetWith(cx, found, nullptr);
  }
  static void SetTarget2(VM& vm, CX& cx) {
    VizoValue* v = vm.stackTop();
    if (v == nullptr) return;
    VornStringC text;
    v->toString(text);
    SetWith(cx, text.IsEmpty() ? nullptr : vm.getObject(cx.target, cx.withObject, text), nullptr);
    vm.stackPop();
  }
  static void GetProperty(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    const int index = vm.stackPeek(0)->toInteger();
    VizoValue* clip = nullptr;
    vm.valueToObject(cx.target, cx.withObject, vm.stackPeek(1), &clip);
    VizoValue* r = gpUndefinedValue;
    // The index is on top and the clip below it. Index 6 reads _alpha; a number outside 0 to 21,
    // or a value that leads to no object, gives undefined.
    if (clip != nullptr && index >= 0 && index < 22)
      r = vm.getVariable(clip, cx.withObject, VornStringC(kPropertyNames[index]), true, false);
    vm.stackPopNPush(2, r);
  }
  // The value is on top, then the property number, then the clip. A number out of range sets
  // nothing, but the three values are popped all the same.
  static void SetProperty(VM& vm, CX& cx) {
    if (vm.mCount < 3) return;
    const int index = vm.stackPeek(1)->toInteger();
    VizoValue* clip = nullptr;
    vm.valueToObject(cx.target, cx.withObject, vm.stackPeek(2), &clip);
    if (clip != nullptr && index >= 0 && index < 22)
      vm.setVariable(clip, cx.withObject, VornStringC(kPropertyNames[index]), vm.stackPeek(0), true, true, false);
    vm.stackPopN(3);
  }
  static void CloneSprite(VM& vm, CX& cx) {
    if (vm.mCount < 3) return;
    VizoValue* source = nullptr;
    vm.valueToObject(cx.target, cx.withObject, vm.stackPeek(2), &source);
    VornStringC name;
    vm.stackPeek(1)->toString(name);
    const int depth = vm.stackPeek(0)->toInteger();
    const VizoCIH* s = AsClip(source);
    // A clip without a parent is not cloned. The depth is on top of the stack, the new name below
    // it and the source below that.
    if (s != nullptr && s->GetParent() != nullptr && gVizoClipOps.cloneSprite != nullptr)
      gVizoClipOps.cloneSprite(source, name.c_str(), depth);
    vm.stackPopN(3);
  }
  static void RemoveSprite(VM& vm, CX& cx) {
    VizoValue* v = vm.stackTop();
    if (v == nullptr) return;
    VizoValue* clip = nullptr;
    if (v->IsDefined()) vm.valueToObject(cx.target, cx.withObject, v, &clip);
    if (clip != nullptr && clip->isCIH() && gVizoClipOps.removeClone != nullptr) gVizoClipOps.removeClone(clip);
    vm.stackPop();
  }
  static void StartDragMovie(VM& vm, CX& cx) {
    if (vm.mCount < 3) return;
    VizoValue* clip = vm.stackPeek(0);
    if (clip->IsDefined() && clip->isString()) {
      VornStringC path;
      clip->toString(path);
      clip = vm.getVariable(cx.target, cx.withObject, path, true, false);
    }
    VizoValue* lock = vm.stackPeek(1);
    VizoValue* constrain = vm.stackPeek(2);
    // Counted before the old drag is released, so starting a drag again on the same clip cannot
    // free it.
    clip->AddRef();
    if (gVizoDrag.clip != nullptr) gVizoDrag.clip->Release();
    // Clears the offsets and the rectangle of the former drag, which would otherwise apply to the
    // new one.
    gVizoDrag = VizoDragState{};
    gVizoDrag.clip = clip;
    if (!lock->isInteger() && clip->isCIH() && gVizoClipOps.translation != nullptr) {
      float x = 0, y = 0;
      gVizoClipOps.translation(clip, &x, &y);
      // Keeps the distance between pointer and clip: with the mouse at 120 and the clip at 100 the
      // offset is 20, so the clip need not jump to the pointer.
      gVizoDrag.offsetX = gVizoMouseX - x;
      gVizoDrag.offsetY = gVizoMouseY - y;
    }
    if (constrain->isInteger() && vm.mCount >= 7) {
      // The rectangle lies below the first three values, bottom nearest the top, so it was pushed
      // as left, top, right, bottom. That makes seven values to read and pop.
      gVizoDrag.bottom = vm.stackPeek(3)->toFloat();
      gVizoDrag.right = vm.stackPeek(4)->toFloat();
      gVizoDrag.top = vm.stackPeek(5)->toFloat();
      gVizoDrag.left = vm.stackPeek(6)->toFloat();
      vm.stackPopN(7);
    } else {
      vm.stackPopN(3);
    }
  }
  static void StopDragMovie(VM&, CX&) {
    if (gVizoDrag.clip != nullptr) gVizoDrag.clip->Release();
    gVizoDrag.clip = nullptr;
  }
  static void TargetPath(VM& vm, CX& cx) {
    VizoValue* v = vm.stackTop();
    if (v == nullptr) return;
    VizoValue* object = nullptr;
    vm.valueToObject(cx.target, cx.withObject, v, &object);
    // Three results are possible: a clip gives its path, another object the empty text, and a
    // value that leads to no object undefined.
    VizoValue* r = gpUndefinedValue;
    if (object != nullptr && object->isCIH()) {
      VornStringC path;
      VM::getName(object, &path);
      r = NewString(path.c_str());
    } else if (object != nullptr) {
      r = NewString("");
    }
    vm.stackPopNPush(1, r);
  }
  // Movie loads go to the current target's linker unless the entry is filled.
  static void LoadInto(const char* movie, const char* target) {
    if (gVizoClipOps.load != nullptr) {
      gVizoClipOps.load(movie, target);
    } else if (VizoTarget* t = VizoTarget::GetTarget()) {
      t->GetLinker().Load(VornStringC(movie), VornStringC(target));
    }
  }
  static bool Load(const char* url, const char* target) {
    VornStringC movie(url);
    // The test also cuts the ending off, so "menu.SWF" is loaded as "menu". An empty address is
    // let through as it is; any other address loads nothing and gives false.
    if (!movie.IsEmpty() && !movie.EndWithRemoveIgnoreCase(".swf")) return false;
    LoadInto(movie.c_str(), target);
    return true;
  }
  static void GetUrl(VM&, CX& cx) {
    const uint8_t* o = Operand(cx, 8);
    const char* url = Text(o);
    const char* target = Text(o + 4);
    if (VM::isFSCommand(url)) {
      // Skips the ten characters of the "fscommand:" prefix: "fscommand:quit" sends "quit", with
      // the target text as its argument.
      if (gVizoFuncs.pCommand != nullptr) gVizoFuncs.pCommand(url + 10, target);
      return;
    }
    Load(url, target);
  }
  static void GetUrl2(VM& vm, CX& cx) {
    if (vm.mCount < 2) return;
    VornStringC url, target;
    vm.stackPeek(1)->toString(url);
    VizoValue* t = vm.stackPeek(0);
    t->toString(target);
    if (VM::isFSCommand(url.c_str())) {
      if (gVizoFuncs.pCommand != nullptr) gVizoFuncs.pCommand(url.c_str() + 10, target.c_str());
    } else {
      // The test below shortens the text it is asked about, so it works on a copy.
      VornStringC movie = url;
      if (movie.IsEmpty() || movie.EndWithRemoveIgnoreCase(".swf")) {
        VizoValue* clip = target.IsEmpty() ? nullptr : vm.getVariable(cx.target, cx.withObject, target, true, false);
        // A target that names a clip is replaced with the clip's own path, so the loader gets a
        // name that does not depend on the current target.
        if (clip != nullptr && clip->isCIH()) VM::getName(clip, &target);
        LoadInto(movie.c_str(), target.c_str());
      } else {
        VizoValue* into = t;
        // A text target is looked up as a variable, while any other value is itself the object the
        // variables are loaded into.
        if (t->IsDefined() && t->isString()) into = vm.getVariable(cx.target, cx.withObject, target, true, false);
        if (into != nullptr && into->IsDefined()) vm.loadVariables(into, cx.withObject, url.c_str());
      }
    }
    vm.stackPopN(2);
  }
  static void Trace(VM& vm, CX&) {
    VizoValue* t = vm.stackTop();
    if (t == nullptr) return;
    VornStringC text("VizoTrace: ");
    VornStringC value;
    t->toString(value);
    text += value;
    text += "\n";
    // The text is passed as an argument and not as the format, so a percent sign in a script's
    // string is printed as it is.
    if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint("%s", text.c_str());
    vm.stackPop();
  }
  static void GetTimer(VM& vm, CX&) { vm.stackPush(Int(static_cast<int>(gnCurTick))); }
  static void Random(VM& vm, CX&) {
    VizoValue* t = vm.stackTop();
    if (t == nullptr) return;
    const uint32_t n = t->IsDefined() ? static_cast<uint32_t>(t->toInteger()) : 0;
    // The zero case is split off because a remainder by zero is undefined. Otherwise the result
    // lies below n: a draw of 20 with n = 6 gives 2.
    vm.stackPopNPush(1, Int(n == 0 ? 0 : static_cast<int>(VizoRand() % n)));
  }

  // --- compact forms ---
  static void PushText(VM& vm, const char* text) { vm.stackPush(NewString(text)); }
  // Pushes the word "this" as text, for a look-up that follows; PushThisVariable does the look-up
  // and pushes the value.
  static void PushThis(VM& vm, CX&) { PushText(vm, "this"); }
  static void PushGlobal(VM& vm, CX&) { PushText(vm, "_global"); }
  static void Push0(VM& vm, CX&) { vm.stackPushImmediate(0); }
  static void Push1(VM& vm, CX&) { vm.stackPushImmediate(1); }
  static void PopResult(VM& vm) {
    vm.stackPop();
    vm.FlushIfQuiet();
  }
  static void CallFuncAndPop(VM& vm, CX& cx) {
    CallFunctionOp(vm, cx);
    // The second half of a joined opcode must not run once the VM has stopped, since the call may
    // have left no result to work on. The other joined call forms make the same test.
    if (!vm.Stopped()) PopResult(vm);
  }
  static void CallFuncSetVar(VM& vm, CX& cx) {
    CallFunctionOp(vm, cx);
    if (!vm.Stopped()) SetVariable(vm, cx);
  }
  static void CallMethodPop(VM& vm, CX& cx) {
    CallMethodOp(vm, cx);
    if (!vm.Stopped()) PopResult(vm);
  }
  static void CallMethodSetVar(VM& vm, CX& cx) {
    CallMethodOp(vm, cx);
    if (!vm.Stopped()) SetVariable(vm, cx);
  }
  static void PushThisVariable(VM& vm, CX& cx) {
    GetVariableNamed(vm, cx, StringPool::saConstant[StringPool::kThis]);
  }
  static void PushGlobalVariable(VM& vm, CX&) { vm.stackPush(gpGlobalGlobalObject); }
  static void PushZeroSetVar(VM& vm, CX& cx) {
    vm.stackPush(Int(0));
    SetVariable(vm, cx);
  }
  static void PushTrue(VM& vm, CX&) { vm.stackPush(VizoBoolean::spBooleanTrue); }
  static void PushFalse(VM& vm, CX&) { vm.stackPush(VizoBoolean::spBooleanFalse); }
  static void PushUndefined(VM& vm, CX&) { vm.stackPush(gpUndefinedValue); }
  static void PushString(VM& vm, CX& cx) { PushText(vm, Text(Operand(cx, 4))); }
  // A one-byte index reaches entries 0 to 255; PushStringDictWord reads two bytes for the ones
  // beyond.
  static VizoValue* DictByte(VM& vm, CX& cx) { return PoolEntry(vm.mPool, *cx.pc++); }
  static void PushStringDictByte(VM& vm, CX& cx) { vm.stackPush(DictByte(vm, cx)); }
  static void PushStringDictWord(VM& vm, CX& cx) {
    const uint16_t i = ReadBE16(cx.pc);
    cx.pc += 2;
    vm.stackPush(PoolEntry(vm.mPool, i));
  }
  static void PushStringGetVar(VM& vm, CX& cx) { GetVariableNamed(vm, cx, vm.OperandName(Text(Operand(cx, 4)))); }
  // GetMember with the name pushed, without a string value made for the name.
  static void PushStringGetMember(VM& vm, CX& cx) {
    const char* text = Text(Operand(cx, 4));
    if (vm.mCount < 1) {
      PushText(vm, text);  // nothing to read the member of: the name stays
      return;
    }
    VizoValue* object = vm.stackPeek(0);
    vm.stackPopNPush(1, object->IsDefined() ? NamedMemberOf(vm, object, vm.OperandName(text)) : gpUndefinedValue);
  }
  // The operand is the value and not the name: it is pushed last, and SetVariable takes the name
  // from the slot below. PushStringSetMember works the same way, with object and name already on
  // the stack.
  static void PushStringSetVar(VM& vm, CX& cx) {
    PushText(vm, Text(Operand(cx, 4)));
    SetVariable(vm, cx);
  }
  static void PushStringSetMember(VM& vm, CX& cx) {
    PushText(vm, Text(Operand(cx, 4)));
    SetMember(vm, cx);
  }
  static void StringDictByteGetVar(VM& vm, CX& cx) {
    VizoValue* e = DictByte(vm, cx);
    vm.stackPush(e);
    GetVariable(vm, cx);
  }
  static void StringDictByteGetMember(VM& vm, CX& cx) {
    vm.stackPush(DictByte(vm, cx));
    GetMember(vm, cx);
  }
  // The pool entry is the function's name, and pushing it last puts it on top, where
  // CallFunctionOp expects it above the count.
  static void DictCallFuncPop(VM& vm, CX& cx) {
    vm.stackPush(DictByte(vm, cx));
    CallFuncAndPop(vm, cx);
  }
  static void DictCallFuncSetVar(VM& vm, CX& cx) {
    vm.stackPush(DictByte(vm, cx));
    CallFuncSetVar(vm, cx);
  }
  static void DictCallMethodPop(VM& vm, CX& cx) {
    vm.stackPush(DictByte(vm, cx));
    CallMethodPop(vm, cx);
  }
  static void DictCallMethodSetVar(VM& vm, CX& cx) {
    vm.stackPush(DictByte(vm, cx));
    CallMethodSetVar(vm, cx);
  }
  static void PushFloat(VM& vm, CX& cx) {
    const uint32_t bits = ReadBE32(cx.pc);
    cx.pc += 4;
    float f;
    // The bits are put in host order first and then copied unchanged, so the bytes 3F 80 00 00
    // give 1.0.
    std::memcpy(&f, &bits, 4);
    VizoValue* v = VizoFloat::Create(f);
    vm.stackPush(v != nullptr ? v : gpUndefinedValue);
  }
  // The byte is signed: 0xFF pushes -1, not 255. PushWord extends the sign of its two bytes
  // likewise.
  static void PushByte(VM& vm, CX& cx) { vm.stackPushImmediate(static_cast<int8_t>(*cx.pc++)); }
  static void PushWord(VM& vm, CX& cx) {
    const int16_t w = static_cast<int16_t>(ReadBE16(cx.pc));
    cx.pc += 2;
    vm.stackPushImmediate(w);
  }
  static void PushDWord(VM& vm, CX& cx) {
    const int32_t w = static_cast<int32_t>(ReadBE32(cx.pc));
    cx.pc += 4;
    vm.stackPushImmediate(w);
  }

  static const VizoActionHandler* Build() {
    // Static storage starts out as null, so an opcode that is not assigned below has a null
    // handler.
    static VizoActionHandler t[kOpcodeCount] = {};
    t[kEnd] = End;
    t[kNextFrame] = NextFrame;
    t[kPrevFrame] = PrevFrame;
    t[kPlay] = Play;
    t[kStop] = Stop;
    t[kToggleQuality] = t[kStopSounds] = t[kWaitForFrame] = Nop;
    t[kStringLessThan] = t[kMBLength] = t[kCharToAscii] = t[kMBSubString] = t[kMBCharToAscii] = Nop;
    t[kMBAsciiToChar] = t[kBitURShift] = Nop;
    // The operator function and the opcode of an entry must belong together: the opcode picks the
    // rule for two numbers and the function serves everything else, so a mismatch would make the
    // result depend on the operand types.
    t[kAdd] = NumArith<VizoOp_Add, kAdd>;
    t[kSubtract] = NumArith<VizoOp_Subtract, kSubtract>;
    t[kMultiply] = NumArith<VizoOp_Multiply, kMultiply>;
    t[kDivide] = NumArith<VizoOp_Divide, kDivide>;
    t[kEquals] = NumCompare<VizoOp_Equals, kEquals>;
    t[kLessThan] = NumCompare<VizoOp_LessThan, kLessThan>;
    t[kAnd] = Binary<VizoOp_And>;
    t[kOr] = Binary<VizoOp_Or>;
    t[kNot] = Unary<VizoOp_Not>;
    t[kStringEquals] = Binary<VizoOp_StringEquals>;
    t[kStringLength] = Unary<VizoOp_StringLength>;
    t[kSubString] = SubString;
    t[kPop] = Pop;
    t[kToInteger] = Unary<VizoOp_ToInteger>;
    t[kGetVariable] = GetVariable;
    t[kSetVariable] = SetVariable;
    t[kSetTarget2] = SetTarget2;
    t[kStringAdd] = Binary<VizoOp_StringAdd>;
    t[kGetProperty] = GetProperty;
    t[kSetProperty] = SetProperty;
    t[kCloneSprite] = CloneSprite;
    t[kRemoveSprite] = RemoveSprite;
    t[kTrace] = Trace;
    t[kStartDragMovie] = StartDragMovie;
    t[kStopDragMovie] = StopDragMovie;
    t[kThrow] = Throw;
    t[kCastOp] = CastOp;
    t[kImplementsOp] = ImplementsOp;
    t[kRandom] = Random;
    t[kAsciiToChar] = Unary<VizoOp_AsciiToChar>;
    t[kGetTimer] = GetTimer;
    t[kDelete] = Delete;
    t[kDelete2] = Delete2;
    t[kDefineLocal] = DefineLocal;
    t[kCallFunction] = CallFunctionOp;
    t[kReturn] = End;
    t[kModulo] = NumArith<VizoOp_Modulo, kModulo>;
    t[kNewObject] = NewObject;
    t[kDefineLocal2] = DefineLocal2;
    t[kInitArray] = InitArray;
    t[kInitObject] = InitObject;
    t[kTypeOf] = Unary<VizoOp_TypeOf>;
    t[kTargetPath] = TargetPath;
    t[kEnumerate] = t[kEnumerate2] = Enumerate;
    t[kAdd2] = NumArith<VizoOp_Add2, kAdd2>;
    t[kLessThan2] = NumCompare<VizoOp_LessThan2, kLessThan2>;
    t[kEquals2] = NumCompare<VizoOp_Equals2, kEquals2>;
    t[kToNumber] = Unary<VizoOp_ToNumber>;
    t[kToString] = Unary<VizoOp_ToString>;
    t[kPushDuplicate] = PushDuplicate;
    t[kStackSwap] = StackSwap;
    t[kGetMember] = GetMember;
    t[kSetMember] = SetMember;
    t[kIncrement] = NumStep<VizoOp_Increment, 1>;
    t[kDecrement] = NumStep<VizoOp_Decrement, -1>;
    t[kCallMethod] = CallMethodOp;
    t[kNewMethod] = NewMethod;
    t[kInstanceOf] = InstanceOf;
    t[kPushThis] = PushThis;
    t[kPushGlobal] = PushGlobal;
    t[kPush0] = Push0;
    t[kPush1] = Push1;
    t[kCallFuncAndPop] = CallFuncAndPop;
    t[kCallFuncSetVar] = CallFuncSetVar;
    t[kCallMethodPop] = CallMethodPop;
    t[kCallMethodSetVar] = CallMethodSetVar;
    t[kBitAnd] = Binary<VizoOp_BitAnd>;
    t[kBitOr] = Binary<VizoOp_BitOr>;
    t[kBitXor] = Binary<VizoOp_BitXor>;
    t[kBitLShift] = Binary<VizoOp_BitLShift>;
    t[kBitRShift] = Binary<VizoOp_BitRShift>;
    t[kStrictEquals] = NumCompare<VizoOp_StrictEquals, kStrictEquals>;
    t[kGreater] = NumCompare<VizoOp_Greater, kGreater>;
    t[kExtends] = Extends;
    t[kPushThisVariable] = PushThisVariable;
    t[kPushGlobalVariable] = PushGlobalVariable;
    t[kPushZeroSetVar] = PushZeroSetVar;
    t[kPushTrue] = PushTrue;
    t[kPushFalse] = PushFalse;
    t[kPushNULL] = t[kPushUndefined] = PushUndefined;
    t[kGotoFrame] = GotoFrame;
    t[kGetUrl] = GetUrl;
    t[kStoreRegister] = StoreRegister;
    t[kDefineDictionary] = DefineDictionary;
    t[kSetTarget] = SetTarget;
    t[kGotoLabel] = GotoLabel;
    t[kDefineFunction2] = DefineFunction2;
    t[kTry] = Try;
    t[kWith] = With;
    t[kPush] = Push;
    t[kBranchAlways] = BranchAlways;
    t[kGetUrl2] = GetUrl2;
    t[kDefineFunction] = DefineFunction;
    t[kBranchIfTrue] = BranchIfTrue;
    t[kCallFrame] = CallFrame;
    t[kGotoFrame2] = GotoFrame2;
    t[kPushString] = PushString;
    t[kPushStringDictByte] = PushStringDictByte;
    t[kPushStringDictWord] = PushStringDictWord;
    t[kPushStringGetVar] = PushStringGetVar;
    t[kPushStringGetMember] = PushStringGetMember;
    t[kPushStringSetVar] = PushStringSetVar;
    t[kPushStringSetMember] = PushStringSetMember;
    t[kStringDictByteGetVar] = StringDictByteGetVar;
    t[kStringDictByteGetMember] = StringDictByteGetMember;
    t[kDictCallFuncPop] = DictCallFuncPop;
    t[kDictCallFuncSetVar] = DictCallFuncSetVar;
    t[kDictCallMethodPop] = DictCallMethodPop;
    t[kDictCallMethodSetVar] = DictCallMethodSetVar;
    t[kPushFloat] = PushFloat;
    t[kPushByte] = PushByte;
    t[kPushWord] = PushWord;
    t[kPushDWord] = PushDWord;
    t[kBranchIfFalse] = BranchIfFalse;
    return t;
  }
};

const VizoActionHandler* vizo_code::VizoActionTable() {
  // Built on the first call and shared from then on. The language runs the initialisation of a
  // local static once, even if several threads arrive together.
  static const VizoActionHandler* table = VizoActionOps::Build();
  return table;
}
