// The script object: a collected value with a member table, on which every
// built-in class, script function and scripted object rests; the prototype a
// constructor's `prototype` points at; and the native function value that carries
// a built-in method.
#pragma once

#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoValue.h"

// A collected value holding its member table inline.
class VizoValueWithHash : public VizoValueGC {
 public:
  VizoValueWithHash(int kind, int buckets) : VizoValueGC(kind), mHash(buckets) {}
  VizoValueWithHash(int kind, int buckets, CIHOnlyT t) : VizoValueGC(kind, t), mHash(buckets) {}
  VizoNativeHash* GetNativeHashVirtual() override { return &mHash; }
  bool ContainsNativeHashVirtual() const override { return true; }
  void DestroyGCPointers() override { mHash.DestroyGCPointers(); }
  void RegisterReferences() override { mHash.RegisterReferences(this); }
  VizoNativeHash& GetHash() { return mHash; }

 protected:
  VizoNativeHash mHash;
};

class VizoArray;

class VizoObject : public VizoValueWithHash {
 public:
  static constexpr uint32_t kInterfaceCountShift = 24;
  static constexpr uint32_t kHasClass = 1u << 23;
  static constexpr uint32_t kSecondClassFlag = 1u << 22;

  // Null when the collected-value pool is exhausted.
  static VizoObject* Create(int kind = kObject, int buckets = 8);
  VizoObject(int kind, int buckets) : VizoValueWithHash(kind, buckets) {}
  VizoObject(int kind, int buckets, CIHOnlyT t) : VizoValueWithHash(kind, buckets, t) {}

  int GetHasClass() const override { return (mFlags & kHasClass) ? 1 : 0; }
  void SetHasClass(int on) override { mFlags = on ? (mFlags | kHasClass) : (mFlags & ~kHasClass); }
  bool GetSecondClassFlag() const { return (mFlags & kSecondClassFlag) != 0; }
  void SetSecondClassFlag(bool on) { mFlags = on ? (mFlags | kSecondClassFlag) : (mFlags & ~kSecondClassFlag); }
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;

  void SetImplementedObjects(VizoArray* list, int count);
  VizoArray* GetImplementedObjects(int* count);
  bool DoesImplementObject(const VizoValue* v);

 protected:
  uint32_t mFlags = 0;  // bits 24-31 interface count, 23 has-class, 22 second class flag
};

class VizoPrototype : public VizoValueWithHash {
 public:
  static VizoPrototype* Create();
  VizoPrototype();
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  void SetSuperConstructor(VizoValue* v);
  VizoValue* GetSuperConstructor() const { return mpSuperConstructor; }
  void RegisterReferences() override;
  void DestroyGCPointers() override;

 private:
  VizoValue* mpSuperConstructor = nullptr;
};

// Native entry point: this-object and argument count; the arguments are the top
// entries of the interpreter's value stack, the first on top.
using VizoNativeEntry = VizoValue* (*)(VizoValue* thisObject, int argumentCount);

class VizoNativeFunction : public VizoObject {
 public:
  // Deferred deletion off, never listed at creation; null when the pool is exhausted.
  static VizoNativeFunction* Create(VizoNativeEntry entry);
  explicit VizoNativeFunction(VizoNativeEntry entry);
  VizoNativeEntry GetEntry() const { return mEntry; }

 private:
  VizoNativeEntry mEntry;
};

// The next link of a prototype chain; null past its end. A value without a
// table answers null itself: one call a link.
inline VizoValue* VizoProtoLink(VizoValue* v) {
  VizoNativeHash* h = v != nullptr ? v->GetNativeHashVirtual() : nullptr;
  return h != nullptr ? h->Get__Proto__() : nullptr;
}

// Walks a value's prototype chain through the member tables' `__proto__` links,
// calling visit on each link until it returns true (then true). The walk ends at
// a null link, at a value without a member table, or when the chain loops.
template <typename Visit> bool VizoWalkProtoChain(VizoValue* start, Visit visit) {
  auto next = VizoProtoLink;
  VizoValue* slow = start;
  VizoValue* fast = start;
  for (bool step = false;;) {
    fast = next(fast);
    if (fast == nullptr) return false;
    if (visit(fast)) return true;
    if (step) slow = next(slow);
    step = !step;
    if (fast == slow) return false;
  }
}

// Whether link is on start's prototype chain (start itself only when the chain
// loops back to it). Each link is read once; a loop is found when the walk comes
// back to a marked link, moved to the walk's front at every power of two steps,
// so every link of the chain has been compared by then.
inline bool VizoOnProtoChain(VizoValue* start, const VizoValue* link) {
  const VizoValue* mark = start;
  unsigned steps = 0;
  unsigned power = 1;
  for (VizoValue* v = VizoProtoLink(start); v != nullptr; v = VizoProtoLink(v)) {
    if (v == link) return true;
    if (v == mark) return false;
    if (++steps == power) {
      mark = v;
      power *= 2;
      steps = 0;
    }
  }
  return false;
}

// A class's shared method object: made on first use as a collector root with one
// reference of its own, and the same object on every later lookup.
VizoNativeFunction* VizoSharedMethod(VizoNativeFunction*& slot, VizoNativeEntry entry);
void VizoCleanSharedMethod(VizoNativeFunction*& slot);

// Object.registerClass: linkage names to constructors.
extern VizoNativeHash* gpObjRegistrationHash;
extern VizoNativeFunction* gpObjRegistrationFunc;
VizoValue* _gObjRegistrationFunc(VizoValue* thisObject, int argumentCount);
void VizoDestroyRegistrationHash();
