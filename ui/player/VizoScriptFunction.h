// Functions that movie scripts define, and clip-event code blocks. Each remembers
// its clip, that clip's root movie and the activation record it was defined
// inside; a call gets an activation record only when something needs one, and a
// DefineFunction2 call a window of the one register block.
#pragma once

#include <cstdint>

#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoObject.h"

class VizoCIH;

// A dictionary: count entries, each a 32-bit word holding the address of a shared
// value (the resolved value list of a DefineDictionary).
struct VizoConstantPool {
  uint32_t count;
  const uint8_t* entries;
};
// The functions' records, as the interpreter builds them from the loaded byte code.
struct VizoDefineFunctionRecord {
  const char* name;
  uint32_t parameterCount;
  const char* const* parameterNames;
  uint32_t codeSize;
  VizoConstantPool pool;
  const uint8_t* code;
};
struct VizoFunction2Parameter {
  uint32_t reg;
  const char* name;
};
struct VizoDefineFunction2Record {
  const char* name;
  uint32_t parameterCount;
  uint16_t registerCount;  // not read by the function value
  uint16_t flags;
  const VizoFunction2Parameter* parameters;
  uint32_t codeSize;
  VizoConstantPool pool;
  const uint8_t* code;
  // Worked out once when the record is made: how many leading parameters have
  // a register, and one past the highest register among those.
  uint32_t registeredParameters;
  uint32_t registeredEnd;
};

// One activation: locals and parameters, and the defining function's scope.
class VizoFrameStack : public VizoValueWithHash {
 public:
  static VizoFrameStack* Create(int buckets, VizoFrameStack* parent);
  VizoFrameStack(int buckets, VizoFrameStack* parent);
  VizoFrameStack* GetParentScope() const { return static_cast<VizoFrameStack*>(mpParent); }
  void RegisterReferences() override;
  void DestroyGCPointers() override;

 private:
  VizoValue* mpParent;  // counted
};

// What a call saves and restores.
struct _VizoScriptFunctionState {
  VizoFrameStack* savedFrameStack;
  int savedFrameBase;
};

class VizoScriptFunctionBase : public VizoObject {
 public:
  enum Function2Flags : uint16_t {
    kPreloadThis = 1u << 0,
    kSuppressThis = 1u << 1,
    kPreloadArguments = 1u << 2,
    kSuppressArguments = 1u << 3,
    kPreloadSuper = 1u << 4,
    kSuppressSuper = 1u << 5,
    kPreloadRoot = 1u << 6,
    kPreloadParent = 1u << 7,
    kPreloadGlobal = 1u << 8,
  };

  virtual VizoScriptFunctionBase* Duplicate(VizoValue* clip) = 0;
  virtual const char* GetName() const = 0;
  virtual int GetNumArguments() const = 0;
  virtual const uint8_t* GetByteCodeBase() const = 0;
  virtual uint32_t GetByteCodeSize() const = 0;
  virtual VizoConstantPool GetConstantPool() const = 0;
  // In line: calls of the final function classes reach them without the virtual call.
  virtual void SetupBeforeExecution(_VizoScriptFunctionState* state, VizoValue*) {
    state->savedFrameStack = spFrameStack;
    state->savedFrameBase = snRegBlockCurrentFrameBase;
    spFrameStack = nullptr;
  }
  virtual void SetArgument(VizoValue* value, int index);
  virtual void CleanupAfterExecution(_VizoScriptFunctionState* state) {
    if (spFrameStack != nullptr) ReleaseActivation();
    spFrameStack = state->savedFrameStack;
  }
  virtual void CreatingNestedFunction();

  void CreateFrameStack();
  // The activation record of the call ending goes; its table's size is kept for the next.
  void ReleaseActivation();
  VizoValue* GetOwningClip() const { return mpOwningClip; }
  VizoValue* GetRoot() const { return mpRoot; }
  VizoFrameStack* GetScope() const { return static_cast<VizoFrameStack*>(mpScope); }
  int GetLocalTableSize() const { return mLocalTableSize; }
  void RegisterReferences() override;
  void DestroyGCPointers() override;

  // The register block.
  static bool InitializeStaticData(int registerBlockSize);
  static void ShutdownStaticData();
  // Inline: every script call pushes and pops a frame.
  // A frame that would start past the block's end starts at its end instead and
  // has no slots: its register writes are refused.
  static int PushStaticData() {
    const int saved = snRegBlockCurrentFrameBase;
    int base = snRegBlockCurrentFrameBase + snRegBlockCurrentFrameCount;
    if (base > snRegisterBlockSize) base = snRegisterBlockSize;
    snRegBlockCurrentFrameBase = base;
    snRegBlockCurrentFrameCount = 0;
    return saved;
  }
  static void PopStaticData(int saved) {
    if (spRegBlockBase == nullptr) return;
    const int popped = snRegBlockCurrentFrameBase;
    const int count = snRegBlockCurrentFrameCount;
    ReleaseSlots(spRegBlockBase + popped, count < snRegisterBlockSize - popped ? count : snRegisterBlockSize - popped);
    if (saved < 0 || saved > popped) saved = popped;
    snRegBlockCurrentFrameBase = saved;
    snRegBlockCurrentFrameCount = popped - saved;
  }
  // Slot i of the current frame; the undefined value outside the block.
  static VizoValue* GetRegisterValue(int i);
  // False (nothing stored) when i lies outside the block.
  static bool SetRegisterValue(int i, VizoValue* value);
  // Slot i of the current frame as it is (it may hold an immediate integer);
  // null outside the block.
  static VizoValue** RegisterSlot(int i) {
    const int at = snRegBlockCurrentFrameBase + i;
    if (spRegBlockBase == nullptr || i < 0 || at >= snRegisterBlockSize) return nullptr;
    return &spRegBlockBase[at];
  }
  // SetRegisterValue for a slot's content, an immediate kept as it is
  // (SetRegisterValue forwards here). Inline: calls store their arguments here.
  static bool SetRegisterSlot(int i, VizoValue* value) {
    VizoValue** slot = RegisterSlot(i);
    if (slot == nullptr) return false;
    if (i + 1 > snRegBlockCurrentFrameCount) snRegBlockCurrentFrameCount = i + 1;
    // An immediate is kept as it is; anything else is counted (null stands for undefined).
    if (value == nullptr) {
      value = CountedForRegister(value);
    } else if (!VizoValue::IsImmediate(value)) {
      value->Retain();
    }
    VizoValue* old = *slot;
    *slot = value;
    if (old != nullptr) VizoValue::DropSlot(old);
    return true;
  }

  static VizoFrameStack* spFrameStack;
  static VizoValue** spRegBlockBase;
  static int snRegisterBlockSize;
  static int snRegBlockCurrentFrameBase;  // index of the current frame's first slot
  static int snRegBlockCurrentFrameCount;

 protected:
  VizoScriptFunctionBase(int kind, VizoScriptFunctionBase* parent, VizoValue* clip, bool withPrototype);
  // Shares another function's scope and links, with its own clip and root.
  VizoScriptFunctionBase(int kind, const VizoScriptFunctionBase& source, VizoValue* clip);
  void BindClip(VizoValue* clip);
  static void ReleaseFrame(int base, int count);
  // The first n slots of a frame back to undefined, what they held let go of. In
  // line: every call's frame goes, and most hold two or three slots.
  static void ReleaseSlots(VizoValue** frame, int n) {
    VizoValue* const undefined = gpUndefinedValue;
    for (int i = 0; i < n; ++i) {
      VizoValue* const old = frame[i];
      frame[i] = undefined;
      if (!VizoValue::IsImmediate(old) && old != nullptr) old->Drop();
    }
  }
  // A real value as a register holds it: the undefined value for null, counted.
  static VizoValue* CountedForRegister(VizoValue* value);

  VizoValue* mpOwningClip = nullptr;  // counted, never null
  VizoValue* mpRoot = nullptr;        // counted, and a function root of that clip
  VizoValue* mpScope = nullptr;       // counted: the activation record defined in
  uint16_t mLocalTableSize = 0;
};

// A function made by a DefineFunction or DefineFunction2 action over its loaded record.
template <typename Derived, typename Record, int KindNumber> class VizoRecordFunction : public VizoScriptFunctionBase {
 public:
  // Null when the record is missing or the pool is exhausted.
  static Derived* Create(VizoScriptFunctionBase* parent, const Record* record, VizoValue* clip) {
    return record != nullptr ? new Derived(parent, record, clip) : nullptr;
  }
  VizoScriptFunctionBase* Duplicate(VizoValue* clip) override {
    return new Derived(static_cast<const Derived&>(*this), clip);
  }
  const char* GetName() const override { return mpRecord->name; }
  int GetNumArguments() const override { return static_cast<int>(mpRecord->parameterCount); }
  const uint8_t* GetByteCodeBase() const override { return mpRecord->code; }
  uint32_t GetByteCodeSize() const override { return mpRecord->codeSize; }
  VizoConstantPool GetConstantPool() const override { return mpRecord->pool; }

  VizoRecordFunction(VizoScriptFunctionBase* parent, const Record* record, VizoValue* clip)
      : VizoScriptFunctionBase(KindNumber, parent, clip, true), mpRecord(record) {}
  // Bound to another clip: the source's scope, record and links.
  VizoRecordFunction(const VizoRecordFunction& source, VizoValue* clip)
      : VizoScriptFunctionBase(KindNumber, source, clip), mpRecord(source.mpRecord) {}

 protected:
  const Record* mpRecord;
};

class VizoScriptFunction1 final
    : public VizoRecordFunction<VizoScriptFunction1, VizoDefineFunctionRecord, VizoValue::kScriptFunction1> {
 public:
  using VizoRecordFunction::VizoRecordFunction;
  void SetArgument(VizoValue* value, int index) override;
};

class VizoScriptFunction2 final
    : public VizoRecordFunction<VizoScriptFunction2, VizoDefineFunction2Record, VizoValue::kScriptFunction2> {
 public:
  using VizoRecordFunction::VizoRecordFunction;
  static constexpr uint16_t kAnyPreload =
      kPreloadThis | kPreloadArguments | kPreloadSuper | kPreloadRoot | kPreloadParent | kPreloadGlobal;
  // Inline for calls: the preloads run only when the flags ask for one.
  [[gnu::always_inline]] void SetupBeforeExecution(_VizoScriptFunctionState* state, VizoValue* thisObject) override {
    state->savedFrameStack = spFrameStack;
    spFrameStack = nullptr;
    state->savedFrameBase = PushStaticData();
    // Most functions that preload anything preload this alone.
    const uint16_t preload = mpRecord->flags & kAnyPreload;
    if (preload == kPreloadThis) {
      SetRegisterSlot(1, mpOwningClip != nullptr ? mpOwningClip->findThis() : nullptr);
    } else if (preload != 0) {
      Preload(thisObject);
    }
  }
  void SetArgument(VizoValue* value, int index) override;
  // SetArgument for a stack slot's content: an immediate integer bound to a
  // register stays immediate; false when the argument needs a real value.
  bool SetArgumentSlot(VizoValue* slot, int index) {
    if (index < 0 || static_cast<uint32_t>(index) >= mpRecord->parameterCount || mpRecord->parameters == nullptr)
      return true;  // an argument past the parameters is dropped
    const int reg = static_cast<int>(mpRecord->parameters[index].reg);
    if (reg == 0) return false;
    SetRegisterSlot(reg, slot);
    return true;
  }
  // SetArgumentSlot for arguments 0 to argc - 1 of a call that enters through
  // registers (EntersThroughRegisters), the first at top and the rest below it:
  // the frame is read once for them all.
  void SetArgumentSlots(VizoValue* const* top, int argc) {
    const VizoFunction2Parameter* const params = mpRecord->parameters;
    VizoValue** const block = spRegBlockBase;
    const int base = snRegBlockCurrentFrameBase;
    const unsigned slots = block != nullptr ? static_cast<unsigned>(snRegisterBlockSize - base) : 0;
    if (static_cast<uint32_t>(argc) == mpRecord->registeredParameters && mpRecord->registeredEnd <= slots) {
      // Every register inside the block: the frame grows once.
      if (static_cast<int>(mpRecord->registeredEnd) > snRegBlockCurrentFrameCount)
        snRegBlockCurrentFrameCount = static_cast<int>(mpRecord->registeredEnd);
      for (int i = 0; i < argc; ++i) {
        VizoValue* value = top[-i];
        if (value == nullptr) {
          value = CountedForRegister(value);
        } else if (!VizoValue::IsImmediate(value)) {
          value->Retain();
        }
        VizoValue** const slot = block + base + params[i].reg;
        VizoValue* const old = *slot;
        *slot = value;
        if (old != nullptr) VizoValue::DropSlot(old);
      }
      return;
    }
    for (int i = 0; i < argc; ++i) {
      const uint32_t reg = params[i].reg;
      if (reg >= slots) continue;  // outside the block: the store is refused
      if (static_cast<int>(reg) + 1 > snRegBlockCurrentFrameCount) snRegBlockCurrentFrameCount = static_cast<int>(reg) + 1;
      VizoValue* value = top[-i];
      if (value == nullptr) {
        value = CountedForRegister(value);
      } else if (!VizoValue::IsImmediate(value)) {
        value->Retain();
      }
      VizoValue** const slot = block + base + reg;
      VizoValue* const old = *slot;
      *slot = value;
      if (old != nullptr) VizoValue::DropSlot(old);
    }
  }
  // SetArgument for the value stack's slot of argument index, moving what it holds
  // into the parameter's register: the stack's count becomes the register's and the
  // slot keeps an immediate, which nothing lets go of. False when the parameter has
  // no register; an argument past the parameters, or a register outside the
  // block, leaves the slot as it is for the stack's pop to let go of.
  bool MoveArgument(VizoValue** slot, int index) {
    if (index < 0 || static_cast<uint32_t>(index) >= mpRecord->parameterCount || mpRecord->parameters == nullptr)
      return true;
    const int reg = static_cast<int>(mpRecord->parameters[index].reg);
    if (reg == 0) return false;
    VizoValue** r = RegisterSlot(reg);
    if (r == nullptr || *slot == nullptr) return true;
    if (reg + 1 > snRegBlockCurrentFrameCount) snRegBlockCurrentFrameCount = reg + 1;
    VizoValue* old = *r;
    *r = *slot;
    *slot = VizoValue::MakeImmediate(0);
    if (old != nullptr) VizoValue::DropSlot(old);
    return true;
  }
  // MoveArgument for arguments 0 to passed - 1 in turn, the first at top and the
  // rest below it; an argument whose parameter has no register goes to SetArgument
  // at its turn, as a real value.
  void MoveArguments(VizoValue** top, int passed) {
    const VizoFunction2Parameter* const params = mpRecord->parameters;
    const int known = static_cast<int>(mpRecord->parameterCount);
    if (passed > known) passed = known;
    if (params == nullptr || spRegBlockBase == nullptr) {
      for (int i = 0; i < passed; ++i) {
        if (!MoveArgument(top - i, i)) SetArgument(VizoValue::Materialize(top - i), i);
      }
      return;
    }
    VizoValue** const frame = spRegBlockBase + snRegBlockCurrentFrameBase;
    const unsigned slots = static_cast<unsigned>(snRegisterBlockSize - snRegBlockCurrentFrameBase);
    for (int i = 0; i < passed; ++i) {
      VizoValue** const slot = top - i;
      const uint32_t reg = params[i].reg;
      if (reg == 0) {
        SetArgument(VizoValue::Materialize(slot), i);
        continue;
      }
      // A register outside the block, or an empty slot, stays for the stack's pop.
      if (reg >= slots || *slot == nullptr) continue;
      if (static_cast<int>(reg) + 1 > snRegBlockCurrentFrameCount) snRegBlockCurrentFrameCount = static_cast<int>(reg) + 1;
      VizoValue* const old = frame[reg];
      frame[reg] = *slot;
      *slot = VizoValue::MakeImmediate(0);
      if (old != nullptr) VizoValue::DropSlot(old);
    }
  }
  // Whether a call with argc arguments binds exactly the parameters, each to a
  // register (BindsInRegisters), and preloads nothing: its entry then only
  // stores registers.
  bool EntersThroughRegisters(int argc) const { return (mpRecord->flags & kAnyPreload) == 0 && BindsInRegisters(argc); }
  bool BindsInRegisters(int argc) const {
    return static_cast<uint32_t>(argc) == mpRecord->parameterCount &&
           static_cast<uint32_t>(argc) <= mpRecord->registeredParameters;
  }
  // The entry of a call that EntersWithThis(argc) with the block in place, as
  // SetupBeforeExecution and SetArgumentSlots make it but with the block read
  // once: a fresh frame holding this (the preload's, when asked) and the
  // arguments in their registers, the first at above[-1] and the rest below it.
  // Returns the frame base to give back (PopStaticData); state keeps the
  // activation record put aside.
  int EnterFrame(_VizoScriptFunctionState* state, VizoValue* const* above, int argc) {
    state->savedFrameStack = spFrameStack;
    spFrameStack = nullptr;
    VizoValue* const self =
        (mpRecord->flags & kPreloadThis) != 0 && mpOwningClip != nullptr ? mpOwningClip->findThis() : nullptr;
    const int saved = snRegBlockCurrentFrameBase;
    int base = saved + snRegBlockCurrentFrameCount;
    if (base > snRegisterBlockSize) base = snRegisterBlockSize;
    const unsigned slots = static_cast<unsigned>(snRegisterBlockSize - base);
    VizoValue** const frame = spRegBlockBase + base;
    unsigned used = 0;
    auto Store = [&](uint32_t reg, VizoValue* value) {
      // A register outside the block takes nothing.
      if (reg >= slots) return;
      if (reg + 1 > used) used = reg + 1;
      if (value == nullptr) {
        value = CountedForRegister(value);
      } else if (!VizoValue::IsImmediate(value)) {
        value->Retain();
      }
      VizoValue* const old = frame[reg];
      frame[reg] = value;
      if (old != nullptr) VizoValue::DropSlot(old);
    };
    snRegBlockCurrentFrameBase = base;
    if ((mpRecord->flags & kPreloadThis) != 0) Store(1, self);
    const VizoFunction2Parameter* const params = mpRecord->parameters;
    for (int i = 0; i < argc; ++i) Store(params[i].reg, above[-1 - i]);
    snRegBlockCurrentFrameCount = static_cast<int>(used);
    state->savedFrameBase = saved;
    return saved;
  }
  // The exit of a call EnterFrame began, as CleanupAfterExecution makes it:
  // EnterFrame made the frame inside the block, past the one it saved.
  void LeaveFrame(_VizoScriptFunctionState* state) {
    if (spFrameStack != nullptr) ReleaseActivation();
    spFrameStack = state->savedFrameStack;
    const int popped = snRegBlockCurrentFrameBase;
    const int saved = state->savedFrameBase;
    ReleaseSlots(spRegBlockBase + popped, snRegBlockCurrentFrameCount);
    snRegBlockCurrentFrameBase = saved;
    snRegBlockCurrentFrameCount = popped - saved;
  }
  // EntersThroughRegisters, with this preloaded as well.
  bool EntersWithThis(int argc) const {
    return (mpRecord->flags & kAnyPreload & ~kPreloadThis) == 0 && BindsInRegisters(argc);
  }
  void CleanupAfterExecution(_VizoScriptFunctionState* state) override {
    // Without an activation record only the saved one comes back.
    if (spFrameStack != nullptr) {
      VizoScriptFunctionBase::CleanupAfterExecution(state);
    } else {
      spFrameStack = state->savedFrameStack;
    }
    PopStaticData(state->savedFrameBase);
  }

 private:
  // The registers the flags ask for, from register 1 on.
  void Preload(VizoValue* thisObject);
};

// A function whose clip has gone runs no more, nor one whose movie was put back
// (its record emptied, or the block's code gone).
template <typename F> bool VizoRunnable(const F* f) {
  const VizoValue* clip = f->GetOwningClip();
  return clip != nullptr && clip->IsDefined() && clip->GetKind() != VizoValue::kCIHNone &&
         f->GetByteCodeBase() != nullptr;
}

class VizoScriptFunctionByteCodeBlock : public VizoScriptFunctionBase {
 public:
  static VizoScriptFunctionByteCodeBlock* Create(const uint8_t* code, uint32_t size, VizoConstantPool pool,
                                                 const char* name, VizoValue* clip, VizoScriptFunctionBase* parent);
  VizoScriptFunctionBase* Duplicate(VizoValue*) override { return nullptr; }
  const char* GetName() const override { return mpName; }
  int GetNumArguments() const override { return 0; }
  const uint8_t* GetByteCodeBase() const override { return mpCode; }
  uint32_t GetByteCodeSize() const override { return mCodeSize; }
  VizoConstantPool GetConstantPool() const override { return mPool; }
  void SetArgument(VizoValue*, int) override {}

  VizoScriptFunctionByteCodeBlock(const uint8_t* code, uint32_t size, VizoConstantPool pool, const char* name,
                                  VizoValue* clip, VizoScriptFunctionBase* parent);

 private:
  const uint8_t* mpCode;
  uint32_t mCodeSize;
  const char* mpName;
  VizoConstantPool mPool;
};
