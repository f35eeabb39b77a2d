// Floats and integers, made in great numbers and recycled through free lists, and
// the shared values that stand for a constant-pool entry or a register in prepared
// byte code. This player has no doubles: a number is an int32 or a float32.
#pragma once

#include "ui/player/VizoHost.h"
#include "ui/player/VizoValue.h"

// A number kind with its own free list: a released record waits there for the
// next Create of its kind instead of going back to the pool.
template <typename Derived, typename T, int KindNumber> class VizoPooledNumber : public VizoValueNoGC {
 public:
  // Count 0, on the deferred-release list; null when the pool is exhausted.
  static Derived* Create(T value) {
    Derived* d = spFirstFree;
    if (d == nullptr) return new Derived(value);
    spFirstFree = d->mpNextFree;
    d->mpNextFree = nullptr;
    d->setRefCount(0);
    d->mValue = value;
    if (gpValuesToRelease != nullptr && gpValuesToRelease->HasRoom()) {
      d->SetReleaseAtEnd();
      gpValuesToRelease->PushValue(d);
    }
    return d;
  }
  // Frees every record on the free list.
  static void ClearPool() {
    while (Derived* d = spFirstFree) {
      spFirstFree = d->mpNextFree;
      d->DestroyGCPointers();
      delete d;
    }
  }
  void ForceDelete() override { DeleteThis(); }
  void DeleteThis() override {
    mpNextFree = spFirstFree;
    spFirstFree = static_cast<Derived*>(this);
  }
  T GetValue() const { return mValue; }
  // Only for a record no one but its one holder can see (VizoOverwriteNumber).
  void Overwrite(T value) { mValue = value; }

  static inline Derived* spFirstFree = nullptr;

 protected:
  explicit VizoPooledNumber(T value) : VizoValueNoGC(KindNumber), mValue(value) {}

 private:
  T mValue;
  Derived* mpNextFree = nullptr;
};

class VizoFloat final : public VizoPooledNumber<VizoFloat, float, VizoValue::kFloat> {
  friend class VizoPooledNumber<VizoFloat, float, VizoValue::kFloat>;
  explicit VizoFloat(float value) : VizoPooledNumber(value) {}
};

class VizoInteger final : public VizoPooledNumber<VizoInteger, int, VizoValue::kInteger> {
  friend class VizoPooledNumber<VizoInteger, int, VizoValue::kInteger>;
  explicit VizoInteger(int value) : VizoPooledNumber(value) {}
};

// An immediate number written into a number record of its kind that exactly one
// counted reference holds, so the holder alone sees the new number: a store
// over a member's number then makes and frees no record. False, with nothing
// done, for anything else (shared, sticky, rooted, uncounted, another kind).
inline bool VizoOverwriteNumber(VizoValue* record, const VizoValue* immediate) {
  if (record == nullptr || VizoValue::IsImmediate(record) || !VizoValue::IsImmediate(immediate)) return false;
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined | VizoValue::kUncounted |
                             VizoValue::kSticky | VizoValue::kRootMask | VizoValue::kRefMask;
  const bool isFloat = VizoValue::IsImmediateFloat(immediate);
  const uint32_t kind = isFloat ? VizoValue::kFloat : VizoValue::kInteger;
  if ((record->HeaderWord() & kMask) != (kind | VizoValue::kDefined | (1u << VizoValue::kRefShift))) return false;
  if (isFloat) {
    static_cast<VizoFloat*>(record)->Overwrite(VizoValue::ImmediateFloat(immediate));
  } else {
    static_cast<VizoInteger*>(record)->Overwrite(VizoValue::ImmediateValue(immediate));
  }
  return true;
}

// The int32 a slot holds, immediate or a defined integer record; false for any
// other value (the interpreter's short ways for two integers).
inline bool VizoIntegerOf(const VizoValue* v, int* out) {
  if (VizoValue::IsImmediate(v)) {
    if (VizoValue::IsImmediateFloat(v)) return false;
    *out = VizoValue::ImmediateValue(v);
    return true;
  }
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  if ((v->HeaderWord() & kMask) != (VizoValue::kInteger | VizoValue::kDefined)) return false;
  *out = static_cast<const VizoInteger*>(v)->GetValue();
  return true;
}

// The number a slot holds, immediate or a defined integer or float record:
// false for any other value (the interpreter's short ways for two numbers).
struct VizoSlotNumber {
  bool isFloat;
  int i;    // the integer, when not a float
  float f;  // the value as a float either way
};
[[gnu::always_inline]] inline bool VizoNumberOf(const VizoValue* v, VizoSlotNumber* out) {
  if (VizoValue::IsImmediate(v)) {
    out->isFloat = VizoValue::IsImmediateFloat(v);
    if (out->isFloat) {
      out->f = VizoValue::ImmediateFloat(v);
    } else {
      out->i = VizoValue::ImmediateValue(v);
      out->f = static_cast<float>(out->i);
    }
    return true;
  }
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  const uint32_t h = v->HeaderWord() & kMask;
  if (h == (VizoValue::kInteger | VizoValue::kDefined)) {
    out->isFloat = false;
    out->i = static_cast<const VizoInteger*>(v)->GetValue();
    out->f = static_cast<float>(out->i);
    return true;
  }
  if (h == (VizoValue::kFloat | VizoValue::kDefined)) {
    out->isFloat = true;
    out->f = static_cast<const VizoFloat*>(v)->GetValue();
    return true;
  }
  return false;
}

// A fixed table of shared index values, one per index, built as one block that
// remembers its own size. Every entry is defined, has the count 4095 and is never
// counted or freed one by one.
template <typename Derived, int KindNumber, int SizeLimit> class VizoIndexTable : public VizoValueNoGC {
 public:
  // Builds the table with the start-up size unless it exists.
  static bool Initialize();
  // The entry for 0 .. size - 1; null for any other index or without a table.
  static Derived* Create(int index) {
    return (sTable != nullptr && index >= 0 && index < sCount) ? &sTable[index] : nullptr;
  }
  static void Shutdown();
  void AddRef() override {}
  void Release() override {}
  int GetIndex() const { return mIndex; }

  static inline Derived* sTable = nullptr;
  static inline int sCount = 0;

  explicit VizoIndexTable(int index) : VizoValueNoGC(KindNumber, CIHOnlyT{}), mIndex(index) {
    setRefCount(kMaxRefCount);
    MarkUncounted();
  }

 private:
  int mIndex;
};

class VizoLookup final : public VizoIndexTable<VizoLookup, VizoValue::kLookup, VizoInitParmsT::kLookupTableSize> {
 public:
  using VizoIndexTable::VizoIndexTable;
  static inline VizoLookup*& s_LookupArray = sTable;
  static inline int& s_nMaxLookups = sCount;
};

class VizoRegister final
    : public VizoIndexTable<VizoRegister, VizoValue::kRegister, VizoInitParmsT::kRegisterBlockSize> {
 public:
  using VizoIndexTable::VizoIndexTable;
  static inline VizoRegister*& s_RegisterArray = sTable;
  static inline int& s_nMaxRegisters = sCount;
};
