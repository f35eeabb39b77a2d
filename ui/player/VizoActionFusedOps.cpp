// The fused forms that look names up and make calls, and the table's entry points.
#include "ui/player/VizoFusedOps.h"

#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoString.h"

bool VizoFusedOps::MemberStep(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
  // The lookup is free of side effects only without the host's not-found hook.
  if (vm.mCount + 3 > vm.mCapacity || gVizoFuncs.pVariableNotFound != nullptr) return false;
  VizoValue* o = ReadRegister(f.regA);
  if (VizoValue::IsImmediate(o) || o->GetKind() != VizoValue::kObject || !o->IsDefined()) return false;
  // The pushed name's own text, as SetMember reads it (the same text as the operand's).
  const VornStringC& name = static_cast<const VizoString*>(f.constant)->GetText();
  int n;
  // An own member of a plain name: the look-up and the store both end at its slot.
  if (VizoNativeHash* h = vizo_code::PlainMembers(o, f.constant)) {
    const int at = vizo_code::PlainSlot(h, f.constant);
    if (at >= 0) {
      if (!IntOf(h->ValueAt(at), &n)) return false;
      VizoValue* slot = VizoValue::MakeImmediate(Step(f.op, n));
      h->StoreSlot(at, &slot);
      VizoValue::DropSlot(slot);
      cx.pc = f.next;
      vm.FlushIfQuiet();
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
  cx.pc = f.next;
  vm.FlushIfQuiet();
  return true;
}

bool VizoFusedOps::VariableStep(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
  // A look-up that misses would tell the host's not-found hook, and again when the opcodes run.
  if (cx.withObject != nullptr || vm.mCount + 2 > vm.mCapacity || gVizoFuncs.pVariableNotFound != nullptr)
    return false;
  const int by = f.op == vizo_code::kIncrement ? 1 : -1;
  if (vm.StepScopeNumber(cx.target, *static_cast<const VizoString*>(f.constantB),
                         *static_cast<const VizoString*>(f.constant), by, f.count)) {
    cx.pc = f.next;
    vm.FlushIfQuiet();
    return true;
  }
  VizoSlotNumber a;
  const VizoValue* const v = vm.ScopeVariable(cx.target, *static_cast<const VizoString*>(f.constantB));
  if (v == nullptr || !VizoNumberOf(v, &a)) return false;
  // The store sees the stack as SetVariable does, the name under the stepped value,
  // with the opcodes counted before any setter it runs.
  vm.mExecuted += f.count;
  f.constant->Retain();
  vm.mStack[vm.mCount++] = f.constant;
  vm.mStack[vm.mCount++] = vizo_code::StepImmediate(a, by);
  cx.pc = f.next;
  vm.setVariable(cx.target, nullptr, *static_cast<const VizoString*>(f.constant), &vm.mStack[vm.mCount - 1]);
  vm.stackPop();
  vm.stackPop();
  vm.FlushIfQuiet();
  return true;
}

bool VizoFusedOps::VariableReturn(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
  if (cx.withObject != nullptr || vm.mCount >= vm.mCapacity || gVizoFuncs.pVariableNotFound != nullptr) return false;
  const VizoString& name = *static_cast<const VizoString*>(f.constant);
  // ScopeVariable's first try in line: the innermost table holding the name at its hint.
  VizoFrameStack* const scope = cx.target != nullptr && cx.target != gpUndefinedCIH ? vm.NameScope() : nullptr;
  VizoValue* v = scope != nullptr ? scope->GetHash().ValueAtHint(name.mSlotHint, name.GetText()) : nullptr;
  if (v == nullptr || !name.IsPlainMemberName()) v = vm.ScopeVariable(cx.target, name);
  if (v == nullptr) return false;
  v->Retain();
  vm.mStack[vm.mCount++] = v;
  cx.limit = nullptr;  // Return ends the block as End does
  cx.pc = f.next;
  return true;
}

bool VizoFusedOps::PlainTarget(VizoValue* t) {
  if (t == gpUndefinedCIH || t->GetKind() != VizoValue::kCIH || !t->IsDefined()) return false;
  const VizoCharacterInst* inst = static_cast<VizoCIH*>(t)->GetInstance();
  return inst == nullptr || inst->GetTextInst() == nullptr;
}

bool VizoFusedOps::IsFunction(const VizoValue* v) {
  if (VizoValue::IsImmediate(v) || !v->IsDefined()) return false;
  const int k = v->GetKind();
  return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kNativeFunction;
}

VizoValue* VizoFusedOps::Callee(VM& vm, const VizoFusedForm& f, VizoValue* target) {
  VizoCallCache& c = f.call;
  const void* scope = vm.NameScope();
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

inline const VizoFusedForm* VizoFusedOps::CachedReturnBody(VM& vm, VizoCallCache& c, VizoScriptFunction2* callee) {
  if (c.function != callee) return nullptr;
  if (!c.bodyKnown || c.bodyEpoch != vm.mFusedEpoch) {
    const uint8_t* const stream = callee->GetByteCodeBase();
    const int length = static_cast<int>(callee->GetByteCodeSize());
    // A returning program's stores go to the fresh frame, over nothing or an
    // argument held elsewhere too: none lets a value go.
    c.body = vm.ReturnBody(stream, length);
    c.bodyKnown = true;
    c.bodyEpoch = vm.mFusedEpoch;
  }
  return c.body;
}

bool VizoFusedOps::CallReturnBody(VM& vm, const VizoFusedForm* body, VizoScriptFunction2* callee, int argc) {
  // The conditions under which invokeScript would run the body through runBody's form.
  if (vm.mThis.count >= vm.mThis.capacity || vm.mDepth >= VM::kMaxDepth || vm.Stopped() ||
      gVizoFuncs.pVariableNotFound != nullptr || vm.mCount - argc >= vm.mCapacity ||
      (vm.mBudget != 0 && vm.mExecuted + body->count + 1u > vm.mBudget) || !VizoRunnable(callee) ||
      !callee->EntersThroughRegisters(argc)) {
    return false;
  }
  // No release may run inside (it could see what is left out): every argument is
  // an immediate or held by more than the stack.
  for (int i = 0; i < argc; ++i) {
    const VizoValue* v = vm.stackRaw(i);
    if (!VizoValue::IsImmediate(v) && !v->HeldElsewhere()) return false;
  }
  const VizoConstantPool pool = vm.mPool;
  vm.mPool = callee->GetConstantPool();
  const int saved = Base::PushStaticData();
  if (argc > 0) callee->SetArgumentSlots(&vm.mStack[vm.mCount - 1], argc);
  VizoValue* v = nullptr;
  if (body->program != nullptr) {
    // The program reads the arguments in the callee's frame, on a stack without
    // them; one that declines leaves the frame as it found it, to invokeScript.
    Frame fr;
    bool dropped = false;
    const bool framed = CurrentFrame(vm, &fr);
    fr.room += static_cast<unsigned>(argc);
    if (!framed || (body->readsMembers ? Program<true>(fr, *body, &dropped, &v)
                                        : Program<false>(fr, *body, &dropped, &v)) == nullptr) {
      Base::PopStaticData(saved);
      vm.mPool = pool;
      return false;
    }
    for (int i = 0; i < argc; ++i) vm.stackPop();
  } else {
    for (int i = 0; i < argc; ++i) vm.stackPop();
    v = EntryValue(vm, body->list, 0);
    if (!VizoValue::IsImmediate(v)) v->Retain();
  }
  vm.mStack[vm.mCount++] = v;
  vm.mExecuted += body->countsItself ? 0u : body->count;
  vm.FlushAfterBlock();
  Base::PopStaticData(saved);
  vm.mPool = vm.PoolAfterCall(pool);
  return true;
}

bool VizoFusedOps::Call(VM& vm, LocalContextT& cx, const VizoFusedForm& f) {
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
  int argc = f.regB < 0 ? 0 : f.regB;
  if (argc > vm.mCount - vm.mStackBase) argc = vm.mCount - vm.mStackBase;
  // The callee may drop this stream's table: nothing of the form is read after it.
  const uint8_t* const pop = f.target;
  const bool pops = f.lastOp == vizo_code::kPop;
  const uint8_t* const next = f.next;
  if (function->IsDefined() && function->GetKind() == VizoValue::kScriptFunction2) {
    auto* callee = static_cast<VizoScriptFunction2*>(function);
    const VizoFusedForm* body = CachedReturnBody(vm, f.call, callee);
    if (body == nullptr || !CallReturnBody(vm, body, callee, argc)) {
      // invokeFunction's function2 path, without its dispatch on the kind; the
      // function is held by invokeScript for the call, so not here as well.
      self->Retain();
      const int base = vm.mCount - argc;
      // A callee the site has cached and found no push-and-return body for runs its body plainly.
      vm.invokeScript(callee, self, argc, body == nullptr && f.call.function == callee);
      if (vm.Stopped()) {
        while (vm.mCount > base && vm.mCount > 0) vm.stackPop();
      }
      self->Drop();
    }
  } else {
    self->Retain();
    function->Retain();
    vm.invokeFunction(self, function, argc);
    function->Drop();
    self->Drop();
  }
  return AfterCall(vm, cx, pop, next, pops);
}

VizoValue* VizoFusedOps::ArithNumbers(uint8_t op, const VizoValue* x, const VizoValue* y) {
  VizoSlotNumber a, b;
  if (!VizoNumberOf(x, &a) || !VizoNumberOf(y, &b)) return nullptr;
  return vizo_code::ArithImmediate(op, a, b);
}

VizoValue* VizoFusedOps::ReadCountedMember(VizoValue* object, const VizoValue* name) {
  return vizo_code::CountedMember(object, name);
}

namespace vizo_fused {
// The interpreter's loop runs the register forms itself (RunRegisterForms and
// RunRegisterForm); RegisterForm runs one alone, as every form's runner does.
bool RegisterForm(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::RunOneRegisterForm(vm, cx, form);
}
bool ReturnProgram(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::ReturnProgram(vm, cx, form);
}
bool MemberProgram(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::MemberProgram(vm, cx, form);
}
bool MemberStep(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::MemberStep(vm, cx, form);
}
bool Call(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::Call(vm, cx, form);
}
bool MethodCall(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::MethodCall(vm, cx, form);
}
bool VariableStep(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::VariableStep(vm, cx, form);
}
bool VariableReturn(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::VariableReturn(vm, cx, form);
}
bool PushReturn(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form) {
  return VizoFusedOps::PushReturn(vm, cx, form);
}
}  // namespace vizo_fused
