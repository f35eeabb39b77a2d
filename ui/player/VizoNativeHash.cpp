/*
 * Stores a script object's members in an open-addressed array whose key pointer tells a slot's
 * state: null for never used, the empty block for removed, else live. Lookup, Set and Unset split
 * off the two dedicated names, while FindSlot and HashSet probe the same window in the same order:
 * home, upward, then downward. Changed stamps the table from a global epoch, so cached resolutions
 * lapse. A live slot holds one count on its key and one on its value, which Expand, Unset and
 * ClearData must balance.
 */
#include "ui/player/VizoNativeHash.h"

#include <cstring>
#include <new>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoValue.h"

namespace {

// The two dedicated names, recognised by their hashes before their letters.
constexpr uint16_t kPrototypeHash = 1689;
constexpr uint16_t k__proto__Hash = 27581;

using Data = VornStringC::StringDataC;

// The C locale's tolower without the library call.
inline unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

bool NoCaseEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
    if (*a == 0) return true;
  }
}

bool IsLive(const VizoHashItem& item) { return item.mpKey != nullptr && item.mpKey != VornStringC::EmptyData(); }

bool KeyEquals(const Data* key, const VornStringC& name, uint16_t hash) {
  if (key == name.GetData()) return true;
  return key->hash == hash && key->length == name.GetLength() && NoCaseEqual(key->Text(), name.c_str());
}

// Slot counts must be powers of two because a home slot is hash & (count - 1): 5 becomes 8, 16
// stays 16.
int RoundUpPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

VornStringC VizoHashItem::GetName() const {
  return (mpKey != nullptr && mpKey != VornStringC::EmptyData()) ? VornStringC::Share(mpKey) : VornStringC();
}

VizoNativeHash::VizoNativeHash(int slotCount) : mSlotCount(RoundUpPowerOfTwo(slotCount < 1 ? 1 : slotCount)) {}

uint64_t gVizoBindingEpoch = 0;
uint64_t gVizoRewriteEpoch = 0;

VizoNativeHash::~VizoNativeHash() {
  // Moved even for an empty table, so a cache keyed on this address cannot match a table made here
  // later.
  ++gVizoBindingEpoch;
  if (mpSlots != nullptr || mp__proto__ != nullptr || mpPrototype != nullptr) DestroyGCPointers();
}

VizoNativeHash* VizoNativeHash::Create(int slotCount) {
  if (gpNonGCPoolManager == nullptr) return nullptr;
  void* record = gpNonGCPoolManager->Allocate(sizeof(VizoNativeHash));
  return record != nullptr ? ::new (record) VizoNativeHash(slotCount) : nullptr;
}

void VizoNativeHash::Destroy(VizoNativeHash* table) {
  if (table == nullptr) return;
  table->~VizoNativeHash();
  gpNonGCPoolManager->Deallocate(table, sizeof(VizoNativeHash));
}

bool VizoNativeHash::IsPrototypeName(const VornStringC& name) {
  return name.GetLength() == 9 && name.UpdateHashValue() == kPrototypeHash && NoCaseEqual(name.c_str(), "prototype");
}

bool VizoNativeHash::Is__Proto__Name(const VornStringC& name) {
  return name.GetLength() == 9 && name.UpdateHashValue() == k__proto__Hash && NoCaseEqual(name.c_str(), "__proto__");
}

// Gives the inclusive range probed around a home slot, shifted rather than cut at the array's
// ends. With 32 slots, home 3 gives 0 to 16, home 20 gives 12 to 28 and home 30 gives 15 to 31;
// arrays of 16 slots or fewer are searched whole.
void VizoNativeHash::Window(int home, int* lo, int* hi) const {
  const int n = mSlotCount;
  if (home < 8) {
    *lo = 0;
    *hi = n <= 16 ? n - 1 : 16;
  } else if (home + 8 <= n - 1) {
    *lo = home - 8;
    *hi = home + 8;
  } else {
    *lo = n - 17 < 0 ? 0 : n - 17;
    *hi = n - 1;
  }
}

int VizoNativeHash::FindSlot(const VornStringC& name) const {
  if (mpSlots == nullptr) return -1;
  const uint16_t h = name.UpdateHashValue();
  const int home = h & (mSlotCount - 1);
  int lo = 0, hi = 0;
  Window(home, &lo, &hi);
  const VizoHashItem& first = mpSlots[home];
  // A never-used slot ends the search: HashSet would have taken it before going further in this
  // order, and a used slot does not become null again.
  if (first.mpKey == nullptr) return -1;
  if (IsLive(first) && KeyEquals(first.mpKey, name, h)) return home;
  for (int i = home + 1; i <= hi; ++i) {
    const VizoHashItem& it = mpSlots[i];
    if (it.mpKey == nullptr) return -1;
    if (IsLive(it) && KeyEquals(it.mpKey, name, h)) return i;
  }
  for (int i = home - 1; i >= lo; --i) {
    const VizoHashItem& it = mpSlots[i];
    if (it.mpKey == nullptr) return -1;
    if (IsLive(it) && KeyEquals(it.mpKey, name, h)) return i;
  }
  return -1;
}

VizoValue* VizoNativeHash::Lookup(const VornStringC* name) const {
  if (name == nullptr || name->IsEmpty()) return nullptr;
  if (IsPrototypeName(*name)) return mpPrototype;
  if (Is__Proto__Name(*name)) return mp__proto__;
  const int slot = FindSlot(*name);
  return slot >= 0 ? mpSlots[slot].mpValue : nullptr;
}

// The key shares the name's text (a copy first when its block is at the count limit).
void VizoNativeHash::StoreKey(VizoHashItem& item, const VornStringC& name, VizoValue* value) {
  const VornStringC key(name);
  // KeyEquals reads the hash cached in the block, so it must be there before the key is stored.
  key.UpdateHashValue();
  key.IncreaseInternalRefCount();
  if (item.mpKey != nullptr) VornStringC::DecreaseInternalRefCount(item.mpKey);
  item.mpKey = key.GetData();
  // Only unused and removed slots get here, and neither has a value to drop.
  value->Retain();
  item.mpValue = value;
}

bool VizoNativeHash::FirstAllocation() {
  if (gpNonGCPoolManager == nullptr) return false;
  const uint32_t bytes = static_cast<uint32_t>(mSlotCount) * sizeof(VizoHashItem);
  mpSlots = static_cast<VizoHashItem*>(gpNonGCPoolManager->Allocate(bytes));
  if (mpSlots == nullptr) return false;
  std::memset(static_cast<void*>(mpSlots), 0, bytes);
  return true;
}

void VizoNativeHash::Set(const VornStringC* name, VizoValue* value) {
  Changed();
  if (name == nullptr) return;
  if (value == nullptr) {
    Unset(name);
    return;
  }
  if (name->IsEmpty()) return;
  if (IsPrototypeName(*name)) {
    SetPrototype(value);
    return;
  }
  if (Is__Proto__Name(*name)) {
    Set__Proto__(value);
    return;
  }
  if (mpSlots == nullptr && !FirstAllocation()) return;
  HashSet(*name, value);
}

void VizoNativeHash::SetIfNotExists(const VornStringC* name, VizoValue* value) {
  if (Lookup(name) == nullptr) Set(name, value);
}

// Overwrites the name's slot or claims one in its window, doubling the array and probing again
// while the window is full. The home is recomputed on each pass: hash 20 sits at 4 in 16 slots and
// at 20 in 32. False means the table could not grow and the name was not stored.
bool VizoNativeHash::HashSet(const VornStringC& name, VizoValue* value) {
  for (;;) {
    const uint16_t h = name.UpdateHashValue();
    const int home = h & (mSlotCount - 1);
    int lo = 0, hi = 0;
    Window(home, &lo, &hi);
    int removed = -1;
    // Returns true when the slot settled the store.
    auto visit = [&](int i) {
      VizoHashItem& it = mpSlots[i];
      if (it.mpKey == nullptr) {
        StoreKey(it, name, value);
        return true;
      }
      if (!IsLive(it)) {
        // Only remembered, since the name may still live further on; taking this slot at once
        // could store it twice.
        if (removed < 0) removed = i;
        return false;
      }
      if (KeyEquals(it.mpKey, name, h)) {
        SetAt(i, value);
        return true;
      }
      return false;
    };
    if (visit(home)) return true;
    for (int i = home + 1; i <= hi; ++i) {
      if (visit(i)) return true;
    }
    for (int i = home - 1; i >= lo; --i) {
      if (visit(i)) return true;
    }
    if (removed >= 0) {
      StoreKey(mpSlots[removed], name, value);
      return true;
    }
    if (!Expand()) return false;
  }
}

bool VizoNativeHash::Expand() {
  if (mSlotCount >= (1 << 20)) return false;
  // A second table collects the live members, taking its own counts and leaving removed slots
  // behind. If it fails midway, its destructor gives those counts back and this table keeps its
  // array.
  VizoNativeHash bigger(mSlotCount * 2);
  if (!bigger.FirstAllocation()) return false;
  for (int i = 0; i < mSlotCount; ++i) {
    const VizoHashItem& it = mpSlots[i];
    if (IsLive(it) && !bigger.HashSet(VornStringC::Share(it.mpKey), it.mpValue)) return false;
  }
  // Swap the arrays; the old one leaves with all its references.
  VizoHashItem* old = mpSlots;
  const int oldCount = mSlotCount;
  // The slot counts swap with the arrays because ClearData walks and frees by them. The old array
  // then goes with bigger, and its drops offset the references taken while copying; slot numbers
  // found earlier no longer hold.
  mpSlots = bigger.mpSlots;
  mSlotCount = bigger.mSlotCount;
  bigger.mpSlots = old;
  bigger.mSlotCount = oldCount;
  return true;
}

void VizoNativeHash::SetAt(int slot, VizoValue* value) {
  Changed();
  if (mpSlots == nullptr || slot < 0 || slot >= mSlotCount || !IsLive(mpSlots[slot]) || value == nullptr) return;
  // Counting without the virtual calls where it is plain counting (Retain, Drop).
  value->Retain();
  // The new value is already retained, so storing the value a slot already holds cannot free it;
  // the old one is dropped last, when the slot is settled.
  VizoValue* old = mpSlots[slot].mpValue;
  mpSlots[slot].mpValue = value;
  if (old != nullptr) old->Drop();
}

// Given an immediate 6, a member whose integer record 5 has a single counted holder becomes 6 in
// that same record; an immediate 6.5 differs in kind and goes through SetAt as a new value.
void VizoNativeHash::StoreSlot(int slot, VizoValue** from) {
  if (mpSlots != nullptr && slot >= 0 && slot < mSlotCount && IsLive(mpSlots[slot]) &&
      VizoOverwriteNumber(mpSlots[slot].mpValue, *from)) {
    // The member keeps its record: its binding, and so the stamp and the
    // binding epoch, stay.
    return;
  }
  SetAt(slot, VizoValue::Materialize(from));
}

void VizoNativeHash::Unset(const VornStringC* name) {
  Changed();
  if (name == nullptr || name->IsEmpty()) return;
  const int slot = FindSlot(*name);
  if (slot >= 0) {
    VizoHashItem& it = mpSlots[slot];
    VornStringC::DecreaseInternalRefCount(it.mpKey);
    // A null key here would end probing early: with two names at home 4, stored in 4 and 5,
    // unsetting the first would hide the second. The empty block keeps the path open and lets
    // HashSet reuse the slot.
    it.mpKey = VornStringC::EmptyData();
    VizoValue* old = it.mpValue;
    it.mpValue = nullptr;
    if (old != nullptr) old->Release();
    return;
  }
  // Set keeps the dedicated names out of the slots, so they reach this point after a miss, and
  // ordinary members found above skip the check.
  if (IsPrototypeName(*name)) {
    UnsetPrototype();
  } else if (Is__Proto__Name(*name)) {
    Unset__Proto__();
  }
}

namespace {

// Counting without the virtual calls where it is plain counting (Retain, Drop).
void Relink(VizoValue*& slot, VizoValue* value) {
  if (value != nullptr) value->Retain();
  VizoValue* old = slot;
  slot = value;
  if (old != nullptr) old->Drop();
}

}  // namespace

void VizoNativeHash::SetPrototype(VizoValue* value) {
  Changed();
  Relink(mpPrototype, value);
}
void VizoNativeHash::Set__Proto__(VizoValue* value) {
  Changed();
  Relink(mp__proto__, value);
}

VizoHashItem* VizoNativeHash::GetFirstItem() const {
  if (mpSlots == nullptr) return nullptr;
  for (int i = 0; i < mSlotCount; ++i) {
    if (IsLive(mpSlots[i])) return &mpSlots[i];
  }
  return nullptr;
}

// The index comes from the item's distance into the array, so the item must belong to the present
// one; a store that expands the table in mid-walk breaks this, while unsetting the item does not.
VizoHashItem* VizoNativeHash::GetNextItem(const VizoHashItem* item) const {
  if (mpSlots == nullptr || item == nullptr) return nullptr;
  for (int i = static_cast<int>(item - mpSlots) + 1; i < mSlotCount; ++i) {
    if (IsLive(mpSlots[i])) return &mpSlots[i];
  }
  return nullptr;
}

void VizoNativeHash::UpdateObjectMethods(VizoValue* object, const VornStringC* name, bool removing) {
  if (object == nullptr || name == nullptr) return;
  const int kind = object->GetKind();
  if ((kind == VizoValue::kCIH && object->IsDefined()) || kind == VizoValue::kCIHNone) return;
  VizoNativeHash* table = object->GetNativeHashVirtual();
  if (table == nullptr) return;
  const VizoMemberEntry* e = SpriteMembersIndex::in_word_set(name->c_str(), name->GetLength());
  const unsigned flag = e != nullptr ? VizoSpriteEventFlag(e->number) : 0;
  if (flag == 0) return;
  // Only the bit for this event name changes: flags 5 with flag 4 removed become 1.
  table->mMethodFlags = removing ? (table->mMethodFlags & ~flag) : (table->mMethodFlags | flag);
}

// The array leaves the table before anything is released, so a value freed on
// the way never sees a half-emptied table.
void VizoNativeHash::ClearData() {
  Changed();
  VizoValue* prototype = mpPrototype;
  VizoValue* proto = mp__proto__;
  VizoHashItem* slots = mpSlots;
  mpPrototype = nullptr;
  mp__proto__ = nullptr;
  mpSlots = nullptr;
  mMethodFlags = 0;
  if (prototype != nullptr) prototype->Drop();
  if (proto != nullptr) proto->Drop();
  if (slots == nullptr) return;
  // The array's own size, whatever a release may store in the table meanwhile.
  const int count = mSlotCount;
  for (VizoHashItem *it = slots, *const end = slots + count; it != end; ++it) {
    // A slot never used has no value either.
    if (it->mpKey == nullptr) continue;
    if (it->mpValue != nullptr) it->mpValue->Drop();
    VornStringC::DecreaseInternalRefCount(it->mpKey);
  }
  gpNonGCPoolManager->Deallocate(slots, static_cast<uint32_t>(count) * sizeof(VizoHashItem));
}

// Hands out the addresses of the pointers, not copies, so the collector can rewrite them in place;
// such writes bypass Changed, which is why SlotsRewritten moves the epochs instead.
void VizoNativeHash::RegisterReferences(VizoValue* owner) {
  VizoValue::ReportReference(owner, &mp__proto__, "__proto__", 0);
  VizoValue::ReportReference(owner, &mpPrototype, "prototype", 0);
  if (mpSlots == nullptr) return;
  for (int i = 0; i < mSlotCount; ++i) {
    VizoHashItem& it = mpSlots[i];
    if (IsLive(it) && it.mpValue != nullptr) VizoValue::ReportReference(owner, &it.mpValue, it.mpKey->Text(), 0);
  }
}
