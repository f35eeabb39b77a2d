// The member table of every script object: names to values, compared without
// regard to ASCII case through the names' cached hashes. "__proto__" and
// "prototype" never enter the table; each has a slot of its own. Probing stays
// within a 17-slot window around a name's home slot; the table doubles only when
// a window has no free slot.
#pragma once

#include <cstdint>

#include "ui/player/VornString.h"

class VizoValue;

// Moves on every change that could alter what a name resolves to through member
// tables: any store (but a number written over a member's own number record,
// which leaves every name bound to the record it was), removal or relink in any
// table, a table cleared or gone, and the collector's rewrites. Caches of
// resolved names hold while it stays.
extern uint64_t gVizoBindingEpoch;
// Moves when the collector rewrites table slots in place, past the tables' stamps.
extern uint64_t gVizoRewriteEpoch;

struct VizoHashItem {
  // Null: never used since the array was made; the shared empty block: removed.
  VornStringC::StringDataC* mpKey;
  VizoValue* mpValue;
  VornStringC GetName() const;
  VizoValue* GetValue() const { return mpValue; }
};

class VizoNativeHash {
 public:
  // The slot count is rounded up to a power of two; no storage until the first insert.
  explicit VizoNativeHash(int slotCount);
  ~VizoNativeHash();
  VizoNativeHash(const VizoNativeHash&) = delete;
  VizoNativeHash& operator=(const VizoNativeHash&) = delete;
  // A table on its own, from the small-block pool (null when exhausted).
  static VizoNativeHash* Create(int slotCount);
  static void Destroy(VizoNativeHash* table);

  VizoValue* Lookup(const VornStringC* name) const;
  // The slot of a member that Set would overwrite in place, or -1; with
  // ValueAt and SetAt a read and a store of one member find it once.
  int FindLive(const VornStringC& name) const { return FindSlot(name); }
  // FindLive that first tries a slot where the name was found before: a slot
  // whose key is the name's own text is the member, whatever moved since.
  int FindLiveFrom(int hint, const VornStringC& name) const {
    if (static_cast<unsigned>(hint) < static_cast<unsigned>(mSlotCount) && mpSlots != nullptr &&
        mpSlots[hint].mpKey == name.GetData() && name.GetData() != VornStringC::EmptyData())
      return hint;
    return FindSlot(name);
  }
  VizoValue* ValueAt(int slot) const { return mpSlots[slot].mpValue; }
  // The value at the hint when its key is the name's own text (what FindLiveFrom
  // and ValueAt find there); null otherwise.
  VizoValue* ValueAtHint(int hint, const VornStringC& name) const {
    return static_cast<unsigned>(hint) < static_cast<unsigned>(mSlotCount) && mpSlots != nullptr &&
                   mpSlots[hint].mpKey == name.GetData() && name.GetData() != VornStringC::EmptyData()
               ? mpSlots[hint].mpValue
               : nullptr;
  }
  // A null value unsets; an empty name stores nothing.
  void Set(const VornStringC* name, VizoValue* value);
  void SetIfNotExists(const VornStringC* name, VizoValue* value);
  void Unset(const VornStringC* name);
  void SetAt(int slot, VizoValue* value);
  // SetAt of what a value-stack slot holds: an immediate number goes over the
  // member's own number record where it can (VizoOverwriteNumber), moving neither
  // the stamp nor the binding epoch; else the slot is made a real value and stored.
  void StoreSlot(int slot, VizoValue** from);
  void SetPrototype(VizoValue* value);
  void Set__Proto__(VizoValue* value);
  void UnsetPrototype() { SetPrototype(nullptr); }
  void Unset__Proto__() { Set__Proto__(nullptr); }
  VizoValue* GetPrototype() const { return mpPrototype; }
  VizoValue* Get__Proto__() const { return mp__proto__; }

  // Live slots in slot order (not insertion order); the dedicated slots are not visited.
  VizoHashItem* GetFirstItem() const;
  VizoHashItem* GetNextItem(const VizoHashItem* item) const;

  // Keeps the clip-event flags in step when a member of the object is set.
  static void UpdateObjectMethods(VizoValue* object, const VornStringC* name, bool removing);
  uint32_t GetMethodFlags() const { return mMethodFlags; }
  void SetMethodFlags(uint32_t flags) { mMethodFlags = flags; }

  void ClearData();
  void DestroyGCPointers() { ClearData(); }
  void RegisterReferences(VizoValue* owner);
  int GetSlotCount() const { return mSlotCount; }
  bool HasStorage() const { return mpSlots != nullptr; }
  // The binding epoch as it stood at this table's making or at the last change of
  // what a name in it is bound to (a number overwritten in its own record is no
  // such change): no other table at the same address, nor this one after such a
  // change, has the same stamp.
  uint64_t Stamp() const { return mStamp; }
  // The collector's rewrites of slots in place: every epoch moves.
  static void SlotsRewritten() {
    ++gVizoBindingEpoch;
    ++gVizoRewriteEpoch;
  }

  static bool IsPrototypeName(const VornStringC& name);
  static bool Is__Proto__Name(const VornStringC& name);

 private:
  int FindSlot(const VornStringC& name) const;
  bool FirstAllocation();
  bool HashSet(const VornStringC& name, VizoValue* value);
  bool Expand();
  void Window(int home, int* lo, int* hi) const;
  static void StoreKey(VizoHashItem& item, const VornStringC& name, VizoValue* value);

  void Changed() { mStamp = ++gVizoBindingEpoch; }

  int mSlotCount;
  uint32_t mMethodFlags = 0;
  VizoHashItem* mpSlots = nullptr;
  VizoValue* mp__proto__ = nullptr;
  VizoValue* mpPrototype = nullptr;
  uint64_t mStamp = gVizoBindingEpoch;
};
