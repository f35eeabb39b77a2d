// The byte-code interpreter of movie scripts: its value stack and pointer stacks,
// the load-time preparation of byte code in place (strings and value lists become
// addresses, constants become shared values), the dispatch loop over the 185-entry
// opcode table, name resolution with paths and the scope chain, calls, object
// construction, classes and exceptions. One object, driven only by the thread that
// updates the player.
#pragma once

#include <cstdint>

#include "ui/player/VizoNameLists.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoValue.h"

class VizoString;
class VornStringC;
class VizoActionInterpreter;
class VizoFrameStack;
struct VizoInitParmsT;
struct VizoFusedForm;
class VizoFusedTable;

// The movie clock: milliseconds of movie time, advanced by whole frames.
extern uint32_t gnCurTick;

// The state of one running block.
struct LocalContextT {
  const uint8_t* pc = nullptr;
  VizoValue* target = nullptr;
  VizoValue* withObject = nullptr;  // counted
  const uint8_t* withEnd = nullptr;
  VizoValue* super = nullptr;
  VizoValue* rootInstance = nullptr;
  const uint8_t* end = nullptr;  // a bounded block's end; null runs until End
  // Where the loop stops: the block's end (none: the top of memory), or null
  // once End has run, so that both are one comparison.
  const uint8_t* limit = nullptr;
};

using VizoActionHandler = void (*)(VizoActionInterpreter& vm, LocalContextT& cx);

// A fixed-capacity stack of value pointers; it holds no references itself.
struct VizoPointerStack {
  static constexpr int kMax = 256;
  VizoValue* entries[kMax] = {};
  int count = 0;
  int capacity = 32;
  bool Push(VizoValue* v) {
    if (count >= capacity) return false;
    entries[count++] = v;
    return true;
  }
  void Pop() {
    if (count > 0) entries[--count] = nullptr;
  }
  VizoValue* Top() const { return count > 0 ? entries[count - 1] : nullptr; }
};

// One setInterval slot.
struct VizoIntervalTimer {
  static constexpr int kMaxParams = 6;
  uint32_t inUse = 0;
  VizoValue* function = nullptr;  // counted
  float interval = 0;
  float remaining = 0;
  VizoValue* object = nullptr;  // counted; undefined for plain functions
  VizoValue* params[kMaxParams] = {};
  int paramCount = 0;
  void CleanParams();
};

// Makes an object of a built-in class for `new`; the script object classes
// register theirs by class name. Null: nothing made.
using VizoClassFactory = VizoValue* (*)(VizoValue* target, int argc);

class VizoActionInterpreter {
 public:
  static constexpr int kMaxValueStack = 4096;
  static constexpr int kMaxIntervalTimers = 256;
  static constexpr int kMaxDepth = 96;  // nested blocks on the C stack
  static constexpr uint32_t kDefaultBudget = 2000000;

  VizoActionInterpreter();
  ~VizoActionInterpreter();
  VizoActionInterpreter(const VizoActionInterpreter&) = delete;
  VizoActionInterpreter& operator=(const VizoActionInterpreter&) = delete;

  bool initialize(const VizoInitParmsT& parameters);
  void shutdown();

  // Load-time preparation of one stream in place, from its first byte to the first
  // End. The stream must lie in [image, image + imageSize); every reference,
  // index and branch is checked first and a bad stream is refused (false, one line
  // on the print channel) with nothing changed. counter counts list entries.
  bool resolveStream(uint8_t* stream, uint8_t* image, uint32_t imageSize, const uint8_t* constants,
                     uint32_t constantsSize, uint32_t* counter);
  // The check of resolveStream alone, for the image check: every word the stream
  // covers is reported with region set, every word outside it that preparation
  // rewrites with region clear; a false answer from report refuses the stream.
  using WordReport = bool (*)(uint32_t offset, bool region, void* context);
  static bool checkStream(const uint8_t* image, uint32_t imageSize, uint32_t streamOffset, const uint8_t* constants,
                          uint32_t constantsSize, WordReport report, void* context);
  // The walk backwards: offsets again, values released, list entries numbered
  // from *counter on, function constant-pool slots marked.
  void unresolveStream(uint8_t* stream, const uint8_t* image, uint32_t* counter);
  // The opcodes the fused form starting at pc stands for; 0 when none starts there.
  int FusedFormAt(const uint8_t* pc) const;
  // Runs one block; length -1 runs until End. Returns the pc where it stopped.
  // held: values already on the stack that belong to the block (the forms a body
  // began with left them there).
  const uint8_t* runStream(const uint8_t* stream, VizoValue* target, int length, VizoValue* rootInstance,
                           int held = 0);
  // runStream for a function's bounded body, with a lean path for the bodies it can take.
  const uint8_t* runBody(const uint8_t* stream, VizoValue* target, int length, VizoValue* rootInstance);

  int PrepareForExecution();
  void CleanupAfterExecution(int state);
  // The frame cycle's mark: a fresh instruction budget.
  void StartFrame();
  void SetInstructionBudget(uint32_t n) {
    mBudget = n;
    mBudgetLimit = n != 0 ? n : UINT32_MAX;
  }
  uint32_t GetInstructionsExecuted() const { return mExecuted; }

  // Stack helpers (the first native argument is on top).
  // Inline for the dispatch loop; a null value stands for undefined.
  bool stackPush(VizoValue* value) {
    if (value == nullptr || mCount >= mCapacity) return stackPushSlow(value, true);
    value->Retain();
    mStack[mCount++] = value;
    return true;
  }
  // The stack takes over a reference the caller holds.
  // A slot's content as it is: an immediate stays one.
  bool stackPushRaw(VizoValue* value) {
    if (!VizoValue::IsImmediate(value)) return stackPush(value);
    if (mCount >= mCapacity) {
      Fault("value stack full");
      return false;
    }
    mStack[mCount++] = value;
    return true;
  }
  bool stackPushNoRef(VizoValue* value) {
    if (value == nullptr || mCount >= mCapacity) return stackPushSlow(value, false);
    mStack[mCount++] = value;
    return true;
  }
  // Always in line: every opcode handler pops, and a call costs more than the pop.
  __attribute__((always_inline)) void stackPop() {
    if (mCount == 0) return;
    VizoValue* v = mStack[--mCount];
    mStack[mCount] = nullptr;
    VizoValue::DropSlot(v);
  }
  __attribute__((always_inline)) void stackPopN(int n) {
    if (n <= 0 || n > mCount) return;
    while (n-- > 0) stackPop();
  }
  // In line as well, with stackPopN: the member and operator handlers end with
  // them, and whether the compiler would put them in line depends on the size
  // of the whole file.
  __attribute__((always_inline)) void stackPopNPush(int n, VizoValue* value) {
    if (value == nullptr) value = UndefinedValue();
    if (n < 0 || n > mCount) return;
    value->Retain();
    stackPopN(n);
    // The reference taken above becomes the stack's.
    if (mCount < mCapacity) {
      mStack[mCount++] = value;
      return;
    }
    Fault("value stack full");
    value->Drop();
  }
  void stackSafePopN(int n) {
    if (n > 0) stackPopN(n);
  }
  // A stack entry as a real value (an immediate integer is made into one).
  VizoValue* stackTop() { return mCount > 0 ? SlotValue(mCount - 1) : nullptr; }
  VizoValue* stackPeek(int depth) {
    return (depth >= 0 && depth < mCount) ? SlotValue(mCount - 1 - depth) : nullptr;
  }
  // The fast paths' view: the entry as it is, possibly an immediate.
  VizoValue* stackRaw(int depth) const { return mStack[mCount - 1 - depth]; }
  bool stackPushImmediate(int n) {
    if (mCount >= mCapacity) {
      Fault("value stack full");
      return false;
    }
    mStack[mCount++] = VizoValue::MakeImmediate(n);
    return true;
  }
  void stackPushIndirect(VizoValue* entry);
  int GetStackCount() const { return mCount; }
  int GetStackBase() const { return mStackBase; }

  // The this-stack (its top is the current clip) and the class-context stack.
  void PushContext(VizoValue* v) {
    if (!mThis.Push(v)) Fault("this-stack full");
  }
  void PopContext() { mThis.Pop(); }
  VizoValue* TopContext() const { return mThis.Top(); }
  VizoValue* ContextBelowTop() const { return mThis.count > 1 ? mThis.entries[mThis.count - 2] : nullptr; }
  void PushCallTarget(VizoValue* v) {
    if (!mClassContext.Push(v)) Fault("class-context stack full");
  }
  void PopCallTarget() { mClassContext.Pop(); }
  VizoValue* TopCallTarget() const { return mClassContext.Top(); }
  int GetCallTargetCount() const { return mClassContext.count; }

  // Names.
  // Whether a name is a path ('.', '/' or ':' in it), taken apart before a look-up.
  static bool IsPath(const char* name);
  // The scope chain a look-up by name starts with; none outside a running function.
  // In line: every call site's cache and every method look-up asks.
  VizoFrameStack* NameScope() const {
    if (mpRunningFunction == nullptr) return nullptr;
    if (VizoScriptFunctionBase::spFrameStack != nullptr) return VizoScriptFunctionBase::spFrameStack;
    const int k = mpRunningFunction->GetKind();
    const bool script =
        k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kByteCodeBlock;
    return script ? static_cast<VizoScriptFunctionBase*>(mpRunningFunction)->GetScope() : nullptr;
  }
  VizoValue* getVariable(VizoValue* target, VizoValue* with, const VornStringC& name, bool scopeChain = true,
                         bool noPath = false);
  // getVariable of a string value's text. A plain name (VizoString::IsPlainMemberName)
  // looked up in the scope chain first tries the slot where it was last found.
  VizoValue* getVariable(VizoValue* target, VizoValue* with, const VizoString& name);
  // Where that look-up without a with block ends in the scope chain: the value, or
  // null when it goes on past the chain (or the name is not plain).
  VizoValue* ScopeVariable(VizoValue* target, const VizoString& name);
  // slotHint, when given, is where name was last found in a scope-chain table
  // (VizoString::mSlotHint): tried first, and moved to where it is found.
  int setVariable(VizoValue* target, VizoValue* with, const VornStringC& name, VizoValue* value, bool global = true,
                  bool scopeChain = true, bool noPath = false, int* slotHint = nullptr);
  // The store of SetVariable: the value is what a value-stack slot holds. A plain
  // name found in the scope chain takes an immediate number over the local's own
  // number record (VizoOverwriteNumber); anything else makes the slot a real value
  // and takes the general way.
  int setVariable(VizoValue* target, VizoValue* with, const VizoString& name, VizoValue** slot);
  // A plain name read and stored again stepped by one (by: +1 or -1), no with
  // block: where the innermost scope table holds a number at the read's hint and
  // the store (of the same text) would go to that slot, the opcodes are counted
  // and the number stored there. False, with nothing done, otherwise.
  bool StepScopeNumber(VizoValue* target, const VizoString& read, const VizoString& stored, int by, uint32_t count);
  int getContext(VizoValue* start, VizoValue* with, const VornStringC& path, VizoValue** object, VornStringC* name);
  VizoValue* getObject(VizoValue* start, VizoValue* with, const VornStringC& path);
  void valueToObject(VizoValue* target, VizoValue* with, VizoValue* value, VizoValue** object);
  void loadVariables(VizoValue* target, VizoValue* with, const char* url);
  static const char* urlDecode(const char* text, VornStringC* name, VornStringC* value);

  // Calls and construction. callFunction leaves one result in place of the
  // arguments and returns it.
  VizoValue* callFunction(VizoValue* thisObject, VizoValue* function, int argc);
  // callFunction without handing out the result (it stays on the stack as it
  // is); false when the scripts stopped.
  bool invokeFunction(VizoValue* thisObject, VizoValue* function, int argc);
  VizoValue* _createObject(VizoValue* target, VizoValue* with, const VornStringC& className, int argc,
                           bool runConstructor);
  static void RegisterClassFactory(const char* className, VizoClassFactory factory);
  bool isObjectOfType(VizoValue* object, VizoValue* classValue);
  void _doEnumerate(VizoValue* target, VizoValue* with);

  // Clip names and paths.
  static void getName(VizoValue* clip, VornStringC* text);
  static void getName2(VizoValue* clip, VornStringC* text);
  static bool isFSCommand(const char* text);

  // Interval timers (the stage runtime fires them).
  VizoIntervalTimer* GetIntervalTimers() { return mTimers; }
  int GetIntervalTimerCount() const { return mTimerCount; }
  int GetActiveIntervalTimers() const { return mActiveTimers; }
  VizoValue* setInterval(int argc);
  void clearInterval(int argc);
  // Frees an in-use timer slot: callback and context released, parameters popped.
  void EndIntervalTimer(int slot);

  // The host-side records of a prepared DefineFunction or DefineFunction2 operand
  // block (null when the block was not prepared).
  VizoDefineFunctionRecord* FunctionRecord1(const uint8_t* operand);
  VizoDefineFunction2Record* FunctionRecord2(const uint8_t* operand);

  // Drops every use of a dictionary whose byte code is put back: the current
  // pool, the pools functions took when they were defined, and pools saved by
  // calls in flight.
  void ForgetDictionary(const uint8_t* entries);

  // The name an operand text of prepared byte code stands for, its text and hash
  // made once and shared by later uses of the same text.
  VornStringC OperandName(const char* text);

  // The four words the value start-up clears.
  void ClearState();
  // Releases whatever the stacks still hold.
  void Reset();

  // Reports a fault of the running scripts once and stops every running block.
  void Fault(const char* what);
  bool Stopped() const { return mStopped; }
  // The deferred releases once nothing is on the stack.
  void FlushIfQuiet() {
    if (mCount == 0 && gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) {
      gpValuesToRelease->ReleaseValues();
    }
  }

  // The deferred releases at a block's end, once at most an undefined value is left.
  void FlushAfterBlock() {
    if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0 &&
        (mCount == 0 || (mCount == 1 && !VizoValue::IsImmediate(mStack[0]) && !mStack[0]->IsDefined()))) {
      gpValuesToRelease->ReleaseValues();
    }
  }

  VizoValue* mpRunningFunction = nullptr;  // the script function whose code runs
  VizoConstantPool mPool = {0, nullptr};
  VizoValue* mpException = nullptr;  // counted
  bool mbShuttingDown = false;

 private:
  friend struct VizoActionOps;
  friend struct VizoFusedOps;
  bool CountInstruction();
  static VizoValue* UndefinedValue();
  VizoValue* SlotValue(int i) {
    VizoValue* v = mStack[i];
    return VizoValue::IsImmediate(v) ? VizoValue::Materialize(&mStack[i]) : v;
  }
  bool stackPushSlow(VizoValue* value, bool count);
  // The script-function part of invokeFunction, per function class. plainBody:
  // the callee's body is known to be no form runBody runs itself, so it would
  // only pass it on to runStream.
  // held: the caller holds the function for the call, so the call need not.
  template <typename F>
  void invokeScript(F* f, VizoValue* thisObject, int argc, bool plainBody = false, bool held = false);
  // CallMethod of its two common shapes (VizoActionCalls.cpp): a script function
  // that is a plain object's own method by a plain name, or a script function
  // value called as it is. False, with nothing done, for any other call. The
  // object's kind is asked in line, so that every other call pays only for that.
  bool CallScriptMethod(const LocalContextT& cx) {
    const VizoValue* const object = mStack[mCount - 2];
    if (VizoValue::IsImmediate(object)) return false;
    constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
    const uint32_t kind = object->HeaderWord() & kMask;
    return (kind == (VizoValue::kObject | VizoValue::kDefined) ||
            kind == (VizoValue::kScriptFunction2 | VizoValue::kDefined) ||
            kind == (VizoValue::kScriptFunction1 | VizoValue::kDefined)) &&
           CallScriptMethodOn(cx);
  }
  bool CallScriptMethodOn(const LocalContextT& cx);
  // The script function CallScriptMethodOn calls for the name (a string, or
  // undefined for the object itself) on a defined object: null for a call
  // that takes the general way. Nothing is changed.
  VizoValue* ScriptMethod(const LocalContextT& cx, VizoValue* object, const VizoValue* name);
  // That call, with its arguments on top of the stack; the object holds one
  // reference for the call, let go of when it is over.
  void RunScriptMethod(const LocalContextT& cx, VizoValue* function, VizoValue* object, int argc);
  // The fused form push values.. n object name; CallMethod (and its Pop) for a
  // call CallScriptMethod would take; false, with nothing done, otherwise.
  bool CallMethodForm(LocalContextT& cx, const VizoFusedForm& f);
  // A function2 method whose body is one push-and-return form or one returning
  // program, and whose entry only preloads this and stores the arguments in
  // registers, runs no code that could see more of the call: the entry, the body
  // and the exit are done as invokeScript and runBody do them, less the call
  // depths, the method held and the activation record put aside. False, with
  // nothing done, for any other call or a program that declines.
  bool CallReturningMethod(VizoScriptFunction2* f, VizoValue* object, int argc);
  // FormBody of the last body asked, remembered until the fused-form epoch moves.
  const VizoFusedForm* CachedBody(const uint8_t* stream, int length);
  // The pool a call saved, unless its dictionary was put back meanwhile.
  VizoConstantPool PoolAfterCall(const VizoConstantPool& saved) {
    return mAnyForgotten ? PoolAfterForgetting(saved) : saved;
  }
  VizoConstantPool PoolAfterForgetting(const VizoConstantPool& saved);

  VizoValue* mStack[kMaxValueStack] = {};
  int mCount = 0;
  int mCapacity = 384;
  int mStackBase = 0;
  VizoPointerStack mClassContext;
  VizoPointerStack mSpare;
  VizoPointerStack mThis;
  int mDepth = 0;
  int mCallDepth = 0;  // invokeFunction calls in flight
  bool mAbort = false;
  // An exception in flight or the abort, as one flag for the loop to read; both
  // are set through these.
  bool mStopped = false;
  void SetException(VizoValue* e) {
    mpException = e;
    mStopped = e != nullptr || mAbort;
  }
  void SetAbort(bool abort) {
    mAbort = abort;
    mStopped = abort || mpException != nullptr;
  }
  bool mBudgetOut = false;
  bool mFaultReported = false;
  uint32_t mBudget = kDefaultBudget;
  // The budget as a bound the count is compared with alone: no budget is no bound.
  uint32_t mBudgetLimit = kDefaultBudget;
  uint32_t mExecuted = 0;
  VizoIntervalTimer mTimers[kMaxIntervalTimers];
  int mTimerCount = 64;
  int mActiveTimers = 0;
  struct FunctionRecords;
  FunctionRecords* mpRecords = nullptr;
  struct NameCache;
  NameCache* mpNames = nullptr;
  // The fused-form tables of prepared streams. The epoch moves whenever a table
  // is made or dropped, so a running block never reads one that is gone.
  struct FusedTables;
  FusedTables* mpFused = nullptr;
  // The table covering pc; null when none does. In line where the last table
  // found covers it (VizoFusedForms.h): every call's body asks.
  const VizoFusedTable* FindFused(const uint8_t* pc);
  const VizoFusedTable* FindFusedTable(const uint8_t* pc);
  mutable const VizoFusedTable* mpLastFused = nullptr;
  uint32_t mFusedEpoch = 0;
  // The first form of a function body made of forms only, each going on with
  // the next (VizoFusedForm::then) up to one that returns (null otherwise).
  const VizoFusedForm* FormBody(const uint8_t* stream, int length) const;
  // FormBody when the body is one push-and-return or one returning program.
  // Both are good until the fused-form epoch moves.
  const VizoFusedForm* ReturnBody(const uint8_t* stream, int length) const;
  // runBody's last body looked up (see there).
  const uint8_t* mBodyStream = nullptr;
  int mBodyLength = 0;
  uint32_t mBodyEpoch = 0;
  const VizoFusedForm* mpBodyForm = nullptr;
  // Whether a dictionary may have been put back during a call (PoolAfterCall).
  bool mAnyForgotten = false;
  // The constructors `new` and object literals found by class name, each with
  // the member tables its look-up read (VizoActionCalls.cpp).
  struct ClassLookups;
  ClassLookups* mpClasses = nullptr;
  VizoValue* ClassConstructor(VizoValue* target, VizoValue* with, const VornStringC& className);
  VizoValue* RememberClass(VizoValue* target, const VornStringC& className);
  void ForgetClassLookups();
  void DropFusedTables(const uint8_t* from, const uint8_t* to);
  // Frees the tables dropped while blocks ran, once none runs.
  void FreeRetiredTables();
  bool mAnyRetired = false;
  // The names for-in pushes, kept while the outermost block runs.
  VizoNameLists mNameLists;
};

extern VizoActionInterpreter gVizoActionInterpreter;

// Global functions the start-up wraps into native function values (isNaN, escape,
// unescape, Boolean and the property-flags function live in VizoGlobalFunctions).
VizoValue* cbCallMethod_setInterval(VizoValue* self, int argc);
VizoValue* cbCallMethod_clearInterval(VizoValue* self, int argc);
VizoValue* cbCallMethod_isNaN(VizoValue* self, int argc);
VizoValue* cbCallMethod_unescape(VizoValue* self, int argc);
VizoValue* cbCallMethod_escape(VizoValue* self, int argc);
VizoValue* cbCallMethod_boolean(VizoValue* self, int argc);
VizoValue* cbCallMethod_ASSetPropFlags(VizoValue* self, int argc);
