// The dispatch loop. Across opcodes it keeps only the program counter, the
// value stack's top, the loop's stop and the register frame in locals; the
// common opcodes run in line, and every other one goes to its handler with
// that state written back first and read again after.
#include <cstdint>
#include <type_traits>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoFusedForms.h"
#include "ui/player/VizoFusedOps.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoPushList.h"

using namespace vizo_code;

namespace {

void Unassigned(VizoActionInterpreter& vm, LocalContextT&) { vm.Fault("unassigned opcode"); }

// The handler table over every byte value: an opcode without a handler faults
// through its entry, so the loop needs no test of its own.
const VizoActionHandler* FullTable() {
  static const VizoActionHandler* const table = [] {
    static VizoActionHandler t[256];
    const VizoActionHandler* assigned = VizoActionTable();
    for (int op = 0; op < 256; ++op) {
      t[op] = (op < kOpcodeCount && assigned[op] != nullptr) ? assigned[op] : Unassigned;
    }
    return static_cast<const VizoActionHandler*>(t);
  }();
  return table;
}

template <uint8_t Op> using OpTag = std::integral_constant<uint8_t, Op>;

}  // namespace

const uint8_t* VizoActionInterpreter::runStream(const uint8_t* stream, VizoValue* target, int length,
                                                VizoValue* rootInstance, int held) {
  if (stream == nullptr || target == nullptr) {
    if (length >= 0) stackPush(gpUndefinedValue);
    return stream;
  }
  if (mDepth >= kMaxDepth) {
    Fault("scripts nested too deeply");
    if (length >= 0) stackPush(gpUndefinedValue);
    return stream;
  }
  ++mDepth;
  const bool pushedThis = length == -1 && mThis.Push(target);
  if (length == -1 && !pushedThis) Fault("this-stack full");

  LocalContextT cx;
  cx.pc = stream;
  cx.target = target;
  cx.rootInstance = rootInstance;
  cx.end = length >= 0 ? stream + length : nullptr;
  uint32_t epoch = mFusedEpoch;
  const VizoFusedTable* fused = FindFused(stream);
  // Only method calls read the super value; its look-up is skipped when the
  // block has none and no host hook would see the look-up.
  if (fused == nullptr || gVizoFuncs.pVariableNotFound != nullptr || fused->BlockCallsMethod(stream, length)) {
    cx.super = getVariable(target, nullptr, StringPool::saConstant[StringPool::kSuper], true, false);
  }
  const uint16_t* fusedIndex = nullptr;
  const uint8_t* fusedBegin = nullptr;
  size_t fusedSize = 0;
  auto SelectFused = [&](const VizoFusedTable* t) {
    fused = t != nullptr && t->HasForms() ? t : nullptr;
    fusedIndex = fused != nullptr ? fused->Index() : nullptr;
    fusedBegin = fused != nullptr ? fused->Begin() : nullptr;
    fusedSize = fused != nullptr ? static_cast<size_t>(fused->Limit() - fused->Begin()) : 0;
  };
  SelectFused(fused);

  const VizoActionHandler* const table = FullTable();
  const int savedBase = mStackBase;
  mStackBase = mCount - held;
  // A bounded block's end, End and the budget are each one comparison: the
  // stop is the block's end (none: the top of memory), a with block's end when
  // that comes first, or null once End has run.
  const uint8_t* const end = cx.end != nullptr ? cx.end : reinterpret_cast<const uint8_t*>(UINTPTR_MAX);
  cx.limit = end;
  uint8_t lastOp = 0;

  const uint8_t* pc = cx.pc;
  const uint8_t* limit = end;
  VizoValue** sp = mStack + mCount;  // the first free slot
  VizoValue** frame = nullptr;       // the register frame's first slot
  unsigned frameSlots = 0;           // slots from there to the register block's end
  auto LoadFrame = [&] {
    VizoValue** const block = VizoScriptFunctionBase::spRegBlockBase;
    const int base = VizoScriptFunctionBase::snRegBlockCurrentFrameBase;
    frame = block != nullptr ? block + base : nullptr;
    frameSlots = block != nullptr ? static_cast<unsigned>(VizoScriptFunctionBase::snRegisterBlockSize - base) : 0;
  };
  LoadFrame();
  auto Save = [&] {
    mCount = static_cast<int>(sp - mStack);
    cx.pc = pc;
  };
  auto Reload = [&] {
    sp = mStack + mCount;
    pc = cx.pc;
    limit = cx.limit;
    LoadFrame();
  };
  // DropSlot, with the stack's count written back before anything is released.
  auto Drop = [&](VizoValue* v) __attribute__((always_inline)) {
    if (VizoValue::IsImmediate(v)) return;
    if (v->HeldElsewhere()) {
      v->Drop();
      return;
    }
    mCount = static_cast<int>(sp - mStack);
    v->Release();
  };
  auto PopDrop = [&]() __attribute__((always_inline)) {
    VizoValue* const v = *--sp;
    *sp = nullptr;
    Drop(v);
  };
  auto Flush = [&]() __attribute__((always_inline)) {
    if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) {
      mCount = static_cast<int>(sp - mStack);
      gpValuesToRelease->ReleaseValues();
    }
  };
  auto FlushIfQuiet = [&]() __attribute__((always_inline)) {
    if (sp == mStack) Flush();
  };
  // Whether the opcode at pc is op and may run now, as the loop would run it
  // next; it is then counted and stepped over.
  auto TakesNext = [&](uint8_t op) __attribute__((always_inline)) {
    if (*pc != op || pc == cx.withEnd || pc >= end || mExecuted >= mBudgetLimit) return false;
    ++mExecuted;
    ++pc;
    return true;
  };
  // A branch's operand at pc: taken or stepped over.
  auto Branch = [&](bool take) __attribute__((always_inline)) {
    const uint8_t* const o = AlignUp(pc);
    pc = o + 4;
    if (take) pc += static_cast<int32_t>(ReadBE32(o));
    FlushIfQuiet();
  };
  // Two numbers on top take the opcode's rule, unless it declines.
  auto Arith = [&](auto tag) __attribute__((always_inline)) {
    VizoSlotNumber a, b;
    if (sp - mStack < 2 || !VizoNumberOf(sp[-2], &a) || !VizoNumberOf(sp[-1], &b)) return false;
    VizoValue* const result = ArithImmediate(decltype(tag)::value, a, b);
    if (result == nullptr) return false;
    ++pc;
    PopDrop();
    VizoValue* const second = sp[-1];
    sp[-1] = result;
    Drop(second);
    return true;
  };
  // A branch right after takes the result as it is, without the boolean pushed and popped.
  // Equals2 takes a value record against undefined as well (EqualsUndefined).
  auto Compare = [&](auto tag) __attribute__((always_inline)) {
    constexpr uint8_t kOp = decltype(tag)::value;
    VizoSlotNumber a, b;
    bool r;
    if (sp - mStack < 2) return false;
    if (VizoNumberOf(sp[-2], &a) && VizoNumberOf(sp[-1], &b)) {
      r = CompareNumbers(kOp, a, b);
    } else if (kOp != kEquals2 || !EqualsUndefined(sp[-2], sp[-1], &r)) {
      return false;
    }
    ++pc;
    PopDrop();
    const bool ifTrue = TakesNext(kBranchIfTrue);
    if (ifTrue || TakesNext(kBranchIfFalse)) {
      PopDrop();
      Branch(ifTrue ? r : !r);
      return true;
    }
    VizoValue* const second = sp[-1];
    sp[-1] = VizoBoolean::Get(r);  // the booleans are uncounted
    Drop(second);
    return true;
  };
  auto Step = [&](int by) __attribute__((always_inline)) {
    VizoSlotNumber a;
    if (sp == mStack || !VizoNumberOf(sp[-1], &a)) return false;
    VizoValue* const old = sp[-1];
    sp[-1] = StepImmediate(a, by);
    ++pc;
    Drop(old);
    return true;
  };

  if (!mStopped) {
    for (;;) {
      // The stop is also a with block's end, when that comes first: it is let
      // go there, and the stop goes back to the block's end.
      if (pc >= limit) [[unlikely]] {
        if (cx.withEnd == pc) {
          VizoValue* w = cx.withObject;
          cx.withObject = nullptr;
          cx.withEnd = nullptr;
          if (cx.limit != nullptr) cx.limit = end;
          limit = cx.limit;
          if (w != nullptr) {
            Save();
            w->Release();
          }
        }
        if (limit == nullptr || pc >= end) {
          if (limit != nullptr || (lastOp == kEnd && cx.end != nullptr)) {
            Save();
            stackPush(gpUndefinedValue);
            sp = mStack + mCount;
          }
          break;
        }
      }
      const uint8_t op = *pc;
      // Every form starts with a Push: no other opcode looks in the table. Its
      // index is read before the epoch is asked (a table dropped meanwhile is
      // kept until no block runs); a form is taken only from a table still there.
      if (op == kPush) {
        const size_t at = reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(fusedBegin);
        if (at < fusedSize) {
          if (const uint16_t e = fusedIndex[at]) {
            if (epoch != mFusedEpoch) {
              // Tables were made or dropped meanwhile: look again.
              epoch = mFusedEpoch;
              SelectFused(FindFused(pc));
              continue;
            }
            // A form runs only when all its opcodes fit in the budget and the block;
            // otherwise the plain opcodes stop where they would.
            const VizoFusedForm& f = fused->Form(e);
            mCount = static_cast<int>(sp - mStack);
            if (f.registers != VizoFusedForm::kNotRegisters) {
              // Loops are made of register forms back to back, or joined by a
              // BranchAlways: such a run goes through as one, its set-up paid
              // once. A form alone reads and stores registers in the frame as
              // the loop holds it, when the stack has room for what its opcodes
              // would push.
              if (f.runs) {
                uint8_t formsLast = lastOp;
                const uint8_t* const to =
                    VizoFusedOps::RunRegisterForms(*this, *fused, &f, pc, end, cx.withEnd, &formsLast);
                if (to != pc) {
                  pc = to;
                  lastOp = formsLast;
                  continue;
                }
              } else if (const int count = static_cast<int>(sp - mStack);
                         frame != nullptr && count + 2 <= mCapacity && count >= mStackBase &&
                         (mBudget == 0 || mExecuted + f.count <= mBudget) && f.next <= end) {
                VizoFusedOps::Frame fr{frame, frameSlots,
                                       static_cast<unsigned>(VizoScriptFunctionBase::snRegBlockCurrentFrameCount),
                                       static_cast<unsigned>(mCapacity - count)};
                bool dropped = false;
                if (const uint8_t* const next = VizoFusedOps::RunRegisterForm(fr, f, &dropped)) {
                  mExecuted += f.count;
                  lastOp = f.lastOp;
                  pc = next;
                  if (count == 0) Flush();
                  continue;
                }
              }
            } else {
              cx.pc = pc;
              // A call form's callee may drop the table: what the loop needs is read first.
              const uint32_t counted = f.countsItself ? 0u : f.count;
              const uint8_t formLast = f.lastOp;
              if ((mBudget == 0 || mExecuted + f.count <= mBudget) && f.next <= end && f.run(*this, cx, f)) {
                mExecuted += counted;
                lastOp = formLast;
                Reload();
                if (mStopped) break;
                continue;
              }
            }
            // A form that declines has done nothing: the plain opcodes run.
          }
        }
      }
      if (++mExecuted > mBudgetLimit) [[unlikely]] {
        --mExecuted;
        if (!CountInstruction()) break;
      }
      switch (op) {
        case kPush: {
          const uint8_t* const o = AlignUp(pc + 1);
          const uint32_t count = ReadBE32(o);
          // A list that does not fit goes to the handler, which pushes what fits and faults.
          if (count > static_cast<uint32_t>(mCapacity - (sp - mStack))) break;
          pc = o + 8;
          const uint8_t* const list = MEMHostFromWord<const uint8_t>(ReadBE32(o + 4));
          for (uint32_t i = 0; i < count; ++i) {
            const uint32_t w = vizo_push::Load(list, i);
            VizoValue* v;
            const uint32_t tag = w & vizo_push::kTagMask;
            if (tag == vizo_push::kValue) {
              v = MEMHostFromWord<VizoValue>(w);
            } else if (tag == vizo_push::kRegister) {
              // Unsigned, so an index outside the frame either way reads undefined.
              const unsigned r = w >> 2;
              v = r < frameSlots && frame[r] != nullptr ? frame[r] : gpUndefinedValue;
            } else {
              v = tag == vizo_push::kLookup ? PoolEntry(mPool, w >> 2) : gpUndefinedValue;
            }
            if (!VizoValue::IsImmediate(v)) v->Retain();
            *sp++ = v;
          }
          continue;
        }
        case kStoreRegister: {
          const uint8_t* const o = AlignUp(pc + 1);
          if (sp == mStack) {
            pc = o + 4;
            continue;
          }
          const unsigned r = ReadBE32(o);
          // A register outside the frame in use is made by the handler.
          if (r >= frameSlots || static_cast<int>(r) >= VizoScriptFunctionBase::snRegBlockCurrentFrameCount) break;
          pc = o + 4;
          VizoValue* const v = sp[-1];
          // The Pop that mostly follows runs here: the value moves from the stack
          // into the register without being counted and dropped.
          const bool pops = sp > mStack + mStackBase && TakesNext(kPop);
          if (!pops && !VizoValue::IsImmediate(v)) v->Retain();
          VizoValue* const old = frame[r];
          frame[r] = v;
          if (old != nullptr) Drop(old);
          if (pops) {
            *--sp = nullptr;
            if (sp == mStack) Flush();
          }
          continue;
        }
        case kPop: {
          ++pc;
          if (sp <= mStack + mStackBase) continue;
          const bool last = sp == mStack + 1;
          PopDrop();
          if (last) Flush();
          continue;
        }
        case kBranchAlways:
          ++pc;
          Branch(true);
          continue;
        case kBranchIfTrue:
        case kBranchIfFalse: {
          bool b = false;
          if (sp != mStack) {
            VizoValue* const t = sp[-1];
            if (VizoValue::IsImmediate(t)) {
              b = VizoValue::IsImmediateFloat(t) ? VizoValue::ImmediateFloat(t) != 0.0f
                                                 : VizoValue::ImmediateValue(t) != 0;
            } else if (t == VizoBoolean::spBooleanTrue || t == VizoBoolean::spBooleanFalse) {
              b = t == VizoBoolean::spBooleanTrue;
            } else {
              break;  // any other value converts through the handler
            }
            // Neither an immediate nor a boolean is counted.
            *--sp = nullptr;
          }
          ++pc;
          Branch(op == kBranchIfTrue ? b : !b);
          continue;
        }
        case kAdd: if (Arith(OpTag<kAdd>{})) continue; break;
        case kAdd2: if (Arith(OpTag<kAdd2>{})) continue; break;
        case kSubtract: if (Arith(OpTag<kSubtract>{})) continue; break;
        case kMultiply: if (Arith(OpTag<kMultiply>{})) continue; break;
        case kDivide: if (Arith(OpTag<kDivide>{})) continue; break;
        case kModulo: if (Arith(OpTag<kModulo>{})) continue; break;
        case kEquals: if (Compare(OpTag<kEquals>{})) continue; break;
        case kEquals2: if (Compare(OpTag<kEquals2>{})) continue; break;
        case kStrictEquals: if (Compare(OpTag<kStrictEquals>{})) continue; break;
        case kLessThan: if (Compare(OpTag<kLessThan>{})) continue; break;
        case kLessThan2: if (Compare(OpTag<kLessThan2>{})) continue; break;
        case kGreater: if (Compare(OpTag<kGreater>{})) continue; break;
        case kIncrement: if (Step(1)) continue; break;
        case kDecrement: if (Step(-1)) continue; break;
        case kPushDuplicate: {
          if (sp == mStack) {
            ++pc;
            continue;
          }
          if (sp >= mStack + mCapacity) break;  // the handler reports the full stack
          VizoValue* const v = sp[-1];
          if (!VizoValue::IsImmediate(v)) v->Retain();
          *sp++ = v;
          ++pc;
          continue;
        }
        case kGetMember: {
          // A plain object's own member by a plain name, an array's element or
          // length, a string's length; anything else through the handler.
          if (sp - mStack < 2) break;
          VizoValue* const object = sp[-2];
          VizoValue* const name = sp[-1];
          VizoValue* v;
          if (VizoNativeHash* const h = PlainMembers(object, name)) {
            const int at = PlainSlot(h, name);
            if (at < 0 || h->ValueAt(at) == nullptr) break;
            v = h->ValueAt(at);
            v->Retain();
          } else if ((v = CountedMember(object, name)) != nullptr) {
            if (!VizoValue::IsImmediate(v)) v->Retain();
          } else {
            break;
          }
          ++pc;
          PopDrop();
          PopDrop();
          *sp++ = v;
          continue;
        }
        case kGetVariable: {
          // A plain name found in the scope chain; anything else through the handler.
          if (sp == mStack || cx.withObject != nullptr) break;
          VizoValue* const name = sp[-1];
          constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
          if (VizoValue::IsImmediate(name) || (name->HeaderWord() & kMask) != (VizoValue::kString | VizoValue::kDefined))
            break;
          VizoValue* const v = ScopeVariable(cx.target, *static_cast<const VizoString*>(name));
          if (v == nullptr) break;
          v->Retain();
          ++pc;
          sp[-1] = v;
          Drop(name);
          continue;
        }
        case kSetVariable: {
          // A string name; the store may run a setter, so the loop's state is
          // written back around it and a stop is obeyed after the two pops.
          if (sp - mStack < 2) break;
          VizoValue* const name = sp[-2];
          if (VizoValue::IsImmediate(name) || name->GetKind() != VizoValue::kString) break;
          ++pc;
          Save();
          setVariable(cx.target, cx.withObject, *static_cast<const VizoString*>(name), &mStack[mCount - 1]);
          // A setter the store runs leaves the block's frame, pc and stop as they were.
          sp = mStack + mCount;
          PopDrop();
          PopDrop();
          FlushIfQuiet();
          if (mStopped) goto stopped;
          continue;
        }
        case kSetMember: {
          if (sp - mStack < 3) break;
          VizoNativeHash* const h = PlainMembers(sp[-3], sp[-2]);
          if (h == nullptr) break;
          const int at = PlainSlot(h, sp[-2]);
          if (at < 0) break;
          ++pc;
          Save();
          h->StoreSlot(at, &sp[-1]);
          PopDrop();
          PopDrop();
          PopDrop();
          FlushIfQuiet();
          continue;
        }
        case kEnd:
        case kReturn:
          ++pc;
          lastOp = op;
          limit = nullptr;
          cx.limit = nullptr;
          continue;
        default: break;
      }
      // The rest, and the cases above that decline: through the handler.
      Save();
      cx.pc = pc + 1;
      lastOp = op;
      table[op](*this, cx);
      Reload();
      if (mStopped) break;
    }
  }
stopped:
  cx.pc = pc;
  mCount = static_cast<int>(sp - mStack);
  if (VizoValue* w = cx.withObject) {
    cx.withObject = nullptr;
    w->Release();
  }

  int above = mCount - mStackBase;
  if (cx.end != nullptr) {
    if (above > 1) {
      VizoValue* keep = mStack[mStackBase];
      if (!VizoValue::IsImmediate(keep)) keep->AddRef();
      stackPopN(above);
      stackPushRaw(keep);
      if (!VizoValue::IsImmediate(keep)) keep->Release();
    } else if (above <= 0 && mCount < mCapacity) {
      stackPush(gpUndefinedValue);
    }
  } else if (above > 0) {
    stackPopN(above);
  }
  mStackBase = savedBase;
  if (pushedThis) mThis.Pop();
  if (mDepth == 1) mNameLists.Clear();
  FlushAfterBlock();
  if (--mDepth == 0 && mAnyRetired) FreeRetiredTables();
  return cx.pc;
}
