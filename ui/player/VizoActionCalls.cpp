// Calls of script and native functions, object construction by class name,
// the type test of the class opcodes and member enumeration.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <type_traits>

#include "ui/player/StringPool.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoClassLookups.h"
#include "ui/player/VizoFusedForms.h"
#include "ui/player/VizoFusedOps.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptClasses.h"
#include "ui/player/VizoString.h"

namespace {

VizoNativeHash* TableOf(VizoValue* v) {
  return (v != nullptr && v->ContainsNativeHashVirtual()) ? v->GetNativeHashVirtual() : nullptr;
}
bool IsScriptFunction(const VizoValue* v) {
  if (v == nullptr || !v->IsDefined()) return false;
  const int k = v->GetKind();
  return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kByteCodeBlock;
}

// Whether an integer record can be made now without asking the host.
bool IntegerRecordAtHand() {
  return VizoInteger::spFirstFree != nullptr ||
         (gpNonGCPoolManager != nullptr && gpNonGCPoolManager->HasBlockAtHand(sizeof(VizoInteger)));
}

struct Factory {
  char name[24];
  VizoClassFactory make;
};
constexpr int kFactoryMax = 16;
Factory gFactories[kFactoryMax] = {};

VizoClassFactory FactoryFor(const char* name) {
  for (const Factory& f : gFactories) {
    if (f.make != nullptr && strcasecmp(f.name, name) == 0) return f.make;
  }
  return nullptr;
}

// What a class name builds (names compare without regard to case): a registered
// factory first, then a built-in class other than Array; failing those, an
// Array, a MovieClip or a LoadVars of its own kind, else a plain object.
struct ClassRule {
  VizoClassFactory factory;  // null: none registered
  int builtin;               // in kVizoScriptClassFactories, or -1
  enum Kind : uint8_t { kPlain, kArray, kMovieClip, kLoadVars } kind;
};

ClassRule RuleOf(const char* name) {
  ClassRule r{FactoryFor(name), -1, ClassRule::kPlain};
  const bool array = strcasecmp(name, "Array") == 0;
  for (int i = 0; i < kVizoScriptClassCount && !array; ++i) {
    if (strcasecmp(kVizoScriptClassFactories[i].name, name) == 0) {
      r.builtin = i;
      break;
    }
  }
  if (array) {
    r.kind = ClassRule::kArray;
  } else if (strcasecmp(name, "MovieClip") == 0) {
    r.kind = ClassRule::kMovieClip;
  } else if (strcasecmp(name, "LoadVars") == 0) {
    r.kind = ClassRule::kLoadVars;
  }
  return r;
}

// The rules of the last few names asked, by their exact text, so that every
// object literal does not compare its class name with each class's; forgotten
// whenever a factory is registered.
struct RememberedRule {
  char name[24];
  ClassRule rule;
};
constexpr int kRememberedRules = 4;
RememberedRule gRememberedRules[kRememberedRules] = {};
int gRememberedUsed = 0;  // entries filled
int gFactoryGeneration = 0;  // moves whenever a factory is registered
int gRememberedNext = 0;  // the entry a new name takes

ClassRule RuleFor(const VornStringC& className) {
  const char* name = className.c_str();
  const size_t n = className.GetLength();
  const bool keep = n < sizeof RememberedRule::name && std::strlen(name) == n;
  if (keep) {
    for (int i = 0; i < gRememberedUsed; ++i) {
      if (std::memcmp(gRememberedRules[i].name, name, n + 1) == 0) return gRememberedRules[i].rule;
    }
  }
  const ClassRule rule = RuleOf(name);
  if (keep) {
    RememberedRule& slot = gRememberedRules[gRememberedNext];
    gRememberedNext = (gRememberedNext + 1) % kRememberedRules;
    if (gRememberedUsed < kRememberedRules) ++gRememberedUsed;
    std::memcpy(slot.name, name, n + 1);
    slot.rule = rule;
  }
  return rule;
}

}  // namespace

// The constructors found by class name, the constructor's cast, and the rule of
// the last class name asked, by the name's text block (kept).
struct VizoActionInterpreter::ClassLookups {
  VizoClassLookups constructors;
  VizoObjectCast constructorCast;
  VornStringC ruleName;
  int ruleGeneration = -1;
  ClassRule rule{};
  ClassRule RuleOf(const VornStringC& className) {
    if (ruleName.GetData() != className.GetData() || ruleGeneration != gFactoryGeneration) {
      rule = RuleFor(className);
      ruleName = className;
      ruleGeneration = gFactoryGeneration;
    }
    return rule;
  }
};

void VizoActionInterpreter::ForgetClassLookups() {
  delete mpClasses;
  mpClasses = nullptr;
}

VizoValue* VizoActionInterpreter::ClassConstructor(VizoValue* target, VizoValue* with, const VornStringC& className) {
  if (mpClasses == nullptr) mpClasses = new ClassLookups();
  if (with != nullptr || !VizoClassLookups::TableOnlyClip(target)) return getVariable(target, with, className, true, false);
  if (VizoValue* c = mpClasses->constructors.Find(target, NameScope(), className)) return c;
  return RememberClass(target, className);
}

// The look-up a cache entry stands for, remembered when it may be.
[[gnu::noinline]] VizoValue* VizoActionInterpreter::RememberClass(VizoValue* target, const VornStringC& className) {
  VizoValue* found = getVariable(target, nullptr, className, true, false);
  if (found != nullptr && found->IsDefined() && found->CanCreateScriptObject() &&
      VizoClassLookups::TableOnlyName(className)) {
    mpClasses->constructors.Remember(target, NameScope(), className, found);
  }
  return found;
}

void VizoActionInterpreter::RegisterClassFactory(const char* className, VizoClassFactory factory) {
  gRememberedUsed = 0;
  ++gFactoryGeneration;
  for (Factory& f : gFactories) {
    if (f.make == nullptr || strcasecmp(f.name, className) == 0) {
      std::snprintf(f.name, sizeof f.name, "%s", className);
      f.make = factory;
      return;
    }
  }
}

// The last body looked up, whether or not it was one such form; good while no
// table was made or dropped.
[[gnu::always_inline]] inline const VizoFusedForm* VizoActionInterpreter::CachedBody(const uint8_t* stream,
                                                                                     int length) {
  if (mBodyStream != stream || mBodyLength != length || mBodyEpoch != mFusedEpoch) {
    mpBodyForm = FormBody(stream, length);
    mBodyStream = stream;
    mBodyLength = length;
    mBodyEpoch = mFusedEpoch;
  }
  return mpBodyForm;
}

// In line: every script function's call that takes no fused call form comes through here.
[[gnu::always_inline]] inline const uint8_t* VizoActionInterpreter::runBody(const uint8_t* stream, VizoValue* target,
                                                                            int length, VizoValue* rootInstance) {
  // A body made of forms up to a return runs them without the loop: no with
  // block, try or other opcode can be reached, and nothing in it reads super.
  // A first form that declines has done nothing: the loop then runs the body
  // from its start. Past a later form that declines (or any stop, a budget
  // the next does not fit in, tables made or dropped) the loop goes on from
  // where the forms left the body, with what they left on the stack.
  // Anything else, or any condition runStream would act on, goes to runStream.
  if (mpFused != nullptr && mDepth < kMaxDepth && !Stopped() && gVizoFuncs.pVariableNotFound == nullptr) {
    const VizoFusedForm* f = CachedBody(stream, length);
    if (f != nullptr && (mBudget == 0 || mExecuted + f->count <= mBudget)) {
      const uint32_t epoch = mFusedEpoch;
      LocalContextT cx;
      cx.pc = stream;
      cx.target = target;
      cx.rootInstance = rootInstance;
      cx.end = stream + length;
      cx.limit = cx.end;
      ++mDepth;
      const int savedBase = mStackBase;
      mStackBase = mCount;
      uint32_t counted = f->countsItself ? 0u : f->count;
      bool ran = f->run(*this, cx, *f);
      while (ran) {
        mExecuted += counted;
        // A returning form run on an empty block leaves exactly one value above
        // the base: runStream's clean-up for it.
        if (cx.limit == nullptr) {
          FlushAfterBlock();
          break;
        }
        const VizoFusedForm* const g = f->then;
        if (g != nullptr && cx.pc == g->at && mCount == mStackBase && !Stopped() && epoch == mFusedEpoch &&
            (mBudget == 0 || mExecuted + g->count <= mBudget)) {
          f = g;
          counted = f->countsItself ? 0u : f->count;
          if (f->run(*this, cx, *f)) continue;
        }
        const int held = mCount - mStackBase;
        mStackBase = savedBase;
        --mDepth;
        return runStream(cx.pc, target, static_cast<int>(cx.end - cx.pc), rootInstance, held);
      }
      mStackBase = savedBase;
      --mDepth;
      if (ran) return cx.pc;
    }
  }
  return runStream(stream, target, length, rootInstance);
}

template <typename F>
void VizoActionInterpreter::invokeScript(F* f, VizoValue* thisObject, int argc, bool plainBody, bool held) {
  const VizoConstantPool pool = mPool;
  VizoValue* savedFunction = mpRunningFunction;
  mpRunningFunction = f;
  mPool = f->GetConstantPool();
  if (!VizoRunnable(f)) {
    stackPopN(argc);
    stackPush(gpUndefinedValue);
  } else if (!mThis.Push(thisObject)) {
    Fault("calls nested too deeply");
    stackPopN(argc);
  } else {
    if (!held) f->Retain();
    _VizoScriptFunctionState state = {};
    f->SetupBeforeExecution(&state, thisObject);
    const int n = f->GetNumArguments();
    int passed = argc < n ? argc : n;
    if (passed > mCount) passed = mCount;
    if constexpr (std::is_same_v<F, VizoScriptFunction2>) {
      // One argument is moved alone: the loop's set-up would cost more than it saves.
      if (passed == 1) {
        if (!f->MoveArgument(&mStack[mCount - 1], 0)) f->SetArgument(stackPeek(0), 0);
      } else if (passed > 1) {
        f->MoveArguments(&mStack[mCount - 1], passed);
      }
    } else {
      for (int i = 0; i < passed; ++i) f->SetArgument(stackPeek(i), i);
    }
    for (int i = passed; i < n; ++i) f->SetArgument(gpUndefinedValue, i);
    stackPopN(argc);
    ++mCallDepth;
    if constexpr (std::is_same_v<F, VizoScriptFunction2>) {
      if (plainBody) {
        runStream(f->GetByteCodeBase(), f->GetOwningClip(), static_cast<int>(f->GetByteCodeSize()), f->GetRoot());
      } else {
        runBody(f->GetByteCodeBase(), f->GetOwningClip(), static_cast<int>(f->GetByteCodeSize()), f->GetRoot());
      }
    } else {
      runBody(f->GetByteCodeBase(), f->GetOwningClip(), static_cast<int>(f->GetByteCodeSize()), f->GetRoot());
    }
    --mCallDepth;
    f->CleanupAfterExecution(&state);
    mThis.Pop();
    if (!held) f->Drop();
  }
  mpRunningFunction = savedFunction;
  mPool = PoolAfterCall(pool);
}

// The fused call form enters function2 calls here directly.
template void VizoActionInterpreter::invokeScript<VizoScriptFunction2>(VizoScriptFunction2*, VizoValue*, int, bool,
                                                                     bool);

bool VizoActionInterpreter::CallReturningMethod(VizoScriptFunction2* f, VizoValue* object, int argc) {
  // The conditions under which invokeScript would run the body through runBody's form.
  if (mpFused == nullptr || mDepth >= kMaxDepth || Stopped() || gVizoFuncs.pVariableNotFound != nullptr ||
      mThis.count >= mThis.capacity || mCount - argc >= mCapacity ||
      VizoScriptFunctionBase::spRegBlockBase == nullptr || !VizoRunnable(f) || !f->EntersWithThis(argc))
    return false;
  const VizoFusedForm* const body = CachedBody(f->GetByteCodeBase(), static_cast<int>(f->GetByteCodeSize()));
  if (body == nullptr || (body->run != vizo_fused::PushReturn && body->run != vizo_fused::ReturnProgram) ||
      (mBudget != 0 && mExecuted + body->count > mBudget))
    return false;
  // No release may run inside (it could see what is left out): every argument is
  // an immediate or held by more than the stack.
  for (int i = 0; i < argc; ++i) {
    const VizoValue* v = stackRaw(i);
    if (!VizoValue::IsImmediate(v) && !v->HeldElsewhere()) return false;
  }
  const VizoConstantPool pool = mPool;
  mPool = f->GetConstantPool();
  // The this the preload finds is the method's.
  mThis.Push(object);
  _VizoScriptFunctionState state = {};
  f->EnterFrame(&state, mStack + mCount, argc);
  VizoValue* v = nullptr;
  if (body->program != nullptr) {
    // The program reads the arguments in the method's frame, on a stack still
    // holding them; one that declines leaves everything as it found it.
    VizoFusedOps::Frame fr;
    bool dropped = false;
    const bool framed = VizoFusedOps::CurrentFrame(*this, &fr);
    fr.room += static_cast<unsigned>(argc);
    if (!framed || (body->readsMembers ? VizoFusedOps::Program<true>(fr, *body, &dropped, &v)
                                        : VizoFusedOps::Program<false>(fr, *body, &dropped, &v)) == nullptr) {
      f->LeaveFrame(&state);
      mThis.Pop();
      mPool = pool;
      return false;
    }
    stackPopN(argc);
  } else {
    stackPopN(argc);
    v = VizoFusedOps::EntryValue(*this, body->list, 0);
    if (!VizoValue::IsImmediate(v)) v->Retain();
  }
  mStack[mCount++] = v;
  mExecuted += body->countsItself ? 0u : body->count;
  FlushAfterBlock();
  f->LeaveFrame(&state);
  mThis.Pop();
  mPool = PoolAfterCall(pool);
  return true;
}

[[gnu::always_inline]] inline VizoValue* VizoActionInterpreter::ScriptMethod(const LocalContextT& cx, VizoValue* object,
                                                                            const VizoValue* name) {
  if (mThis.count >= mThis.capacity) return nullptr;
  VizoValue* function = nullptr;
  if (!name->IsDefined()) {
    function = object;
  } else if (VizoNativeHash* const h = vizo_code::PlainMembers(object, name)) {
    // The scope chain first, as the general look-up does; then the object's own slot.
    const VornStringC& text = static_cast<const VizoString*>(name)->GetText();
    for (VizoFrameStack* f = NameScope(); f != nullptr && function == nullptr; f = f->GetParentScope()) {
      // A table with no storage yet (an activation with no locals) holds no such name.
      const VizoNativeHash& t = f->GetHash();
      if (!t.HasStorage()) continue;
      if (const int at = t.FindLive(text); at >= 0) function = t.ValueAt(at);
    }
    if (function == nullptr) {
      if (const int at = vizo_code::PlainSlot(h, name); at >= 0) function = h->ValueAt(at);
    }
  }
  // A script function; the movie clip prototype as this, apply and call take the
  // general way.
  if (function == nullptr || !function->IsDefined() || object == gpGlobalMovieclipPrototype) return nullptr;
  const int kind = function->GetKind();
  if (kind != VizoValue::kScriptFunction2 && kind != VizoValue::kScriptFunction1) return nullptr;
  // An object of a class gives super a context inside the method only within a
  // class's call or as the block's super.
  if (static_cast<VizoObject*>(object)->VizoObject::GetHasClass() != 0 &&
      (mClassContext.count != 0 || object == cx.super))
    return nullptr;
  return function;
}

[[gnu::always_inline]] inline void VizoActionInterpreter::RunScriptMethod(const LocalContextT& cx, VizoValue* function,
                                                                         VizoValue* object, int argc) {
  mThis.Push(cx.target);
  VizoValue* const extra = object->GetRefCount() == 1 ? object : nullptr;
  if (extra != nullptr) extra->AddRef();
  const int base = mCount - argc;
  if (function->GetKind() == VizoValue::kScriptFunction2) {
    auto* const method = static_cast<VizoScriptFunction2*>(function);
    if (!CallReturningMethod(method, object, argc)) invokeScript(method, object, argc);
  } else {
    // A function value called as it is is the object, which the call holds.
    invokeScript(static_cast<VizoScriptFunction1*>(function), object, argc, false, function == object);
  }
  if (Stopped()) {
    while (mCount > base && mCount > 0) stackPop();
  }
  if (extra != nullptr) extra->Release();
  mThis.Pop();
  object->Drop();
}

bool VizoActionInterpreter::CallScriptMethodOn(const LocalContextT& cx) {
  VizoValue** const top = mStack + mCount;
  VizoValue* const count = top[-3];
  VizoValue* const object = top[-2];
  VizoValue* const name = top[-1];
  // A whole-number count; the general way reads an immediate one through a number
  // record, which gives the count itself only where the record can be made.
  int argc = 0;
  if (VizoValue::IsImmediate(name) || !VizoIntegerOf(count, &argc) ||
      (VizoValue::IsImmediate(count) && !IntegerRecordAtHand()) || argc < 0 || argc > mCount - 3)
    return false;
  VizoValue* const function = ScriptMethod(cx, object, name);
  if (function == nullptr) return false;
  // The object and the count leave the stack with the stack's references, held
  // until the call is over.
  top[-1] = top[-2] = top[-3] = nullptr;
  mCount -= 3;
  VizoValue::DropSlot(name);
  RunScriptMethod(cx, function, object, argc);
  VizoValue::DropSlot(count);
  return true;
}

bool VizoActionInterpreter::CallMethodForm(LocalContextT& cx, const VizoFusedForm& f) {
  const int pushed = f.regA;
  const int argc = f.regB;
  // What CallScriptMethod and CallScriptMethodOn take, read from the list: the
  // count, the object and the name are never pushed. The object's kind first:
  // a call on an array, a string or a clip declines at once.
  VizoValue* const object = VizoFusedOps::EntryValue(*this, f.list, pushed + 1);
  if (VizoValue::IsImmediate(object)) return false;
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  const uint32_t kind = object->HeaderWord() & kMask;
  if (kind != (VizoValue::kObject | VizoValue::kDefined) &&
      kind != (VizoValue::kScriptFunction2 | VizoValue::kDefined) &&
      kind != (VizoValue::kScriptFunction1 | VizoValue::kDefined))
    return false;
  // A list that does not fit is the Push's to fault on.
  if (mCount + pushed + 3 > mCapacity || argc < 0 || argc > mCount + pushed) return false;
  VizoFusedOps::Frame fr{};
  VizoFusedOps::CurrentFrame(*this, &fr);
  const VizoValue* const name = VizoFusedOps::EntryValue(*this, fr, f.list, pushed + 2);
  if (VizoValue::IsImmediate(name)) return false;
  VizoValue* const function = ScriptMethod(cx, object, name);
  if (function == nullptr) return false;
  // Push and CallMethod count before the method runs, as the plain opcodes do.
  mExecuted += 2;
  for (int i = 0; i < pushed; ++i) {
    VizoValue* v = VizoFusedOps::EntryValue(*this, fr, f.list, i);
    if (!VizoValue::IsImmediate(v)) v->Retain();
    mStack[mCount++] = v;
  }
  // The callee may drop this stream's table: nothing of the form is read after it.
  const uint8_t* const pop = f.target;
  const bool pops = f.lastOp == vizo_code::kPop;
  const uint8_t* const next = f.next;
  object->Retain();  // the Push's reference
  RunScriptMethod(cx, function, object, argc);
  return VizoFusedOps::AfterCall(*this, cx, pop, next, pops);
}

VizoValue* VizoActionInterpreter::callFunction(VizoValue* thisObject, VizoValue* function, int argc) {
  const int base = mCount - (argc < 0 ? 0 : (argc > mCount ? mCount : argc));
  if (!invokeFunction(thisObject, function, argc)) return gpUndefinedValue;
  return mCount > base ? stackTop() : gpUndefinedValue;
}

bool VizoActionInterpreter::invokeFunction(VizoValue* thisObject, VizoValue* function, int argc) {
  if (argc < 0) argc = 0;
  if (argc > mCount) argc = mCount;
  const int base = mCount - argc;
  if (thisObject == nullptr) thisObject = gpUndefinedValue;
  // The kind decides once; the final function classes are called without the virtual dispatch.
  const int kind = function != nullptr && function->IsDefined() ? function->GetKind() : VizoValue::kUndefined;
  if (kind == VizoValue::kNativeFunction) {
    const VizoConstantPool pool = mPool;
    ++mCallDepth;
    VizoValue* r = static_cast<VizoNativeFunction*>(function)->GetEntry()(thisObject, argc);
    --mCallDepth;
    if (r == nullptr) r = gpUndefinedValue;
    r->Retain();
    stackPopN(argc);
    stackPush(r);
    r->Drop();
    mPool = PoolAfterCall(pool);
  } else if (kind == VizoValue::kScriptFunction2) {
    invokeScript(static_cast<VizoScriptFunction2*>(function), thisObject, argc);
  } else if (kind == VizoValue::kScriptFunction1) {
    invokeScript(static_cast<VizoScriptFunction1*>(function), thisObject, argc);
  } else if (kind == VizoValue::kByteCodeBlock) {
    invokeScript(static_cast<VizoScriptFunctionBase*>(function), thisObject, argc);
  } else {
    stackPopN(argc);
    stackPush(gpUndefinedValue);
  }
  if (Stopped()) {
    while (mCount > base && mCount > 0) stackPop();
    return false;
  }
  return true;
}

VizoValue* VizoActionInterpreter::_createObject(VizoValue* target, VizoValue* with, const VornStringC& className,
                                                int argc, bool runConstructor) {
  if (argc < 0) argc = 0;
  if (argc > mCount) argc = mCount;
  VizoValue* constructor = ClassConstructor(target, with, className);
  if (constructor == nullptr || !constructor->IsDefined() || !constructor->CanCreateScriptObject()) {
    stackPopN(argc);
    return nullptr;
  }
  const ClassRule rule = mpClasses->RuleOf(className);
  VizoValue* object = nullptr;
  if (rule.factory != nullptr) object = rule.factory(target, argc);
  // The built-in classes (Array keeps the rule below).
  if (object == nullptr && rule.builtin >= 0) object = kVizoScriptClassFactories[rule.builtin].make(target, argc);
  if (object == nullptr) {
    if (rule.kind == ClassRule::kArray) {
      VizoArray* a = VizoArray::Create();
      if (a != nullptr) {
        VizoValue* first = argc > 0 ? stackPeek(0) : nullptr;
        const bool sized = argc == 1 && ((first->isInteger() && first->toInteger() >= 0) ||
                                         (first->isFloat() && first->toFloat() >= 0 &&
                                          static_cast<float>(static_cast<int>(first->toFloat())) == first->toFloat()));
        if (sized) {
          const int n = first->toInteger();
          if (n > 0) a->set(n - 1, gpUndefinedValue);
        } else {
          for (int i = 0; i < argc; ++i) a->set(i, stackPeek(i));
        }
      }
      object = a;
    } else if (rule.kind == ClassRule::kMovieClip) {
      object = VizoObject::Create(VizoValue::kMovieClipObject);
    } else if (rule.kind == ClassRule::kLoadVars) {
      object = VizoObject::Create(VizoValue::kLoadVars);
    } else {
      object = VizoObject::Create(VizoValue::kObject);
    }
  }
  if (object == nullptr) {
    stackPopN(argc);
    return nullptr;
  }
  object->AddRef();
  VizoNativeHash* ch = TableOf(constructor);
  VizoValue* prototype = ch != nullptr ? ch->GetPrototype() : nullptr;
  if (prototype == nullptr && ch != nullptr) {
    if (VizoPrototype* p = VizoPrototype::Create()) {
      p->SetSuperConstructor(constructor);
      ch->SetPrototype(p);
      prototype = p;
    }
  }
  object->SetHasClass(1);
  if (VizoNativeHash* oh = TableOf(object)) oh->Set__Proto__(prototype);
  if (auto* c = mpClasses->constructorCast(constructor)) {
    int count = 0;
    VizoArray* list = c->GetImplementedObjects(&count);
    if (count > 0) {
      if (auto* o = dynamic_cast<VizoObject*>(object)) o->SetImplementedObjects(list, count);
    }
  }
  if (runConstructor) {
    if (mThis.Push(object)) {
      invokeFunction(object, constructor, argc);
      stackPop();
      mThis.Pop();
    } else {
      Fault("calls nested too deeply");
      stackPopN(argc);
    }
  } else {
    stackPopN(argc);
  }
  return object;
}

bool VizoActionInterpreter::isObjectOfType(VizoValue* object, VizoValue* classValue) {
  if (object == nullptr || classValue == nullptr) return false;
  VizoNativeHash* ch = classValue->IsDefined() ? TableOf(classValue) : nullptr;
  VizoNativeHash* oh = object->IsDefined() ? TableOf(object) : nullptr;
  if (ch == nullptr || oh == nullptr) {
    const int k = object->GetKind();
    return k == classValue->GetKind() && k != VizoValue::kObject && !IsScriptFunction(object);
  }
  VizoValue* p = ch->GetPrototype();
  if (p == nullptr) return false;
  if (!object->isCIH()) {
    if (auto* o = dynamic_cast<VizoObject*>(object)) {
      int count = 0;
      o->GetImplementedObjects(&count);
      if (count > 0 && o->DoesImplementObject(p)) return true;
    }
  }
  return VizoOnProtoChain(object, p);
}

void VizoActionInterpreter::_doEnumerate(VizoValue* target, VizoValue* with) {
  VizoValue* v = stackTop();
  if (v == nullptr) return;
  VizoValue* object = v;
  if (v->IsDefined() && v->isString()) {
    VornStringC name;
    v->toString(name);
    object = getVariable(target, with, name, true, false);
  }
  object->AddRef();
  stackPop();
  stackPush(gpUndefinedValue);
  auto pushNames = [this](VizoNativeHash* h) {
    for (const VizoHashItem* it = h->GetFirstItem(); it != nullptr && !Stopped(); it = h->GetNextItem(it)) {
      const VornStringC name = it->GetName();
      if (VizoNativeHash::IsPrototypeName(name) || VizoNativeHash::Is__Proto__Name(name)) continue;
      stackPush(VizoString::Create(name));
    }
  };
  if (object->IsDefined()) {
    if (VizoNativeHash* h = TableOf(object)) pushNames(h);
    VizoWalkProtoChain(object, [&](VizoValue* p) {
      if (VizoNativeHash* h = TableOf(p)) pushNames(h);
      return Stopped();
    });
  }
  object->Release();
}
