/*
 * Implements two open-addressing hash tables, one of attribute nodes and one of object pointers,
 * over one set of probing templates. A key starts at its home slot and moves on one slot at a
 * time, wrapping at the end; the home slot's search length says how far its keys may lie, and a
 * lookup goes no farther. Inserting raises these lengths, closing a hole lowers them and
 * rebuilding works them out anew. A length belongs to the slot and not to the entry in it, so it
 * stays behind when an entry moves.
 */
#include "core/attribhashmap.h"

#include "core/attriballoc.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "sdk/mem/ptr32.h"

namespace Attrib {

// Adds a quarter and rounds up to a multiple of 4: 3 gives 4, 4 gives 8 and 8 gives 12. For the
// sizes a table can have, the result is larger than n, so growing a full table makes room.
uint32_t GrowTableSize(uint32_t n) {
  if (n == 0) return 1;
  const uint32_t m = n * 20 / 16;
  return (m + 3) & ~3u;
}

// The probing rules shared by both kinds of table. T adapts a table: slot
// count, occupancy, keys, homes, per-slot search lengths, the worst length and
// moving or emptying a slot's entry.
namespace {

// Tests the home slot and up to Sl(home) slots after it, and returns the capacity when the key is
// absent. An empty slot does not end the search, because a removal may leave holes inside a run.
// The loop stops either on a match or on the run's last slot, so one test after it covers both.
template <typename T> uint32_t ProbeFind(const T& t, Key key) {
  const uint32_t cap = t.Cap();
  // Home divides by the table size, so an empty table must leave before it.
  if (t.Count() == 0 || cap == 0) return cap;
  uint32_t i = t.Home(key);
  const uint32_t n = t.Sl(i);
  for (uint32_t j = 0; j < n; ++j) {
    if (t.Occ(i) && t.KeyOf(i) == key) break;
    i = i + 1 == cap ? 0 : i + 1;
  }
  return t.Occ(i) && t.KeyOf(i) == key ? i : cap;
}

// Returns the slot for a new key, or the capacity when the key is present or
// its probe distance would not fit the search-length field.
template <typename T> uint32_t ProbeInsertSlot(T& t, Key key) {
  const uint32_t cap = t.Cap();
  // The count test guarantees a free slot, without which the loop below would never end.
  if (cap == 0 || t.Count() >= cap || ProbeFind(t, key) != cap) return cap;
  const uint32_t h = t.Home(key);
  uint32_t i = h, steps = 0;
  while (t.Occ(i)) {
    i = i + 1 == cap ? 0 : i + 1;
    ++steps;
  }
  // Tested before any length is written, so a refused key leaves the table unchanged. With 8
  // slots, home 6 and slots 6, 7 and 0 taken, the key lands in slot 1 after 3 steps and Sl(6)
  // becomes at least 3.
  if (steps > t.MaxSl()) return cap;
  if (steps > t.Sl(h)) t.SetSl(h, steps);
  if (steps > t.Worst()) t.SetWorst(steps);
  return i;
}

// One step of closing a hole; returns the next hole, or the capacity when the
// hole lies in no probe run.
template <typename T> uint32_t ProbeCloseStep(T& t, uint32_t h, uint32_t hole) {
  const uint32_t cap = t.Cap();
  // The hole starts no run of its own, so look for an earlier home whose run reaches it, trying
  // the farthest first. A home d slots back covers the hole when its length is at least d.
  if (h == hole && t.Sl(hole) == 0) {
    bool found = false;
    for (uint32_t d = t.Worst(); d >= 1; --d) {
      const uint32_t s = (hole + cap - d % cap) % cap;
      if (t.Sl(s) >= d) {
        h = s;
        found = true;
        break;
      }
    }
    if (!found) return cap;
  }
  const uint32_t L = t.Sl(h);
  const uint32_t last = (h + L) % cap;
  // The run's last entry fills the hole, and its old slot becomes the next hole. Say three keys
  // with home 2 sit in slots 2, 3 and 4: removing the one in slot 2 moves the one in slot 4 there,
  // Sl(2) drops from 2 to 1 and slot 4 is the new hole.
  if (last != hole) {
    t.Move(last, hole);
    t.Empty(last);
  }
  // The new length is the distance of the farthest key left with this home, looked for from L - 1
  // downwards. It is 0 when none is left beyond the home slot.
  uint32_t newL = 0;
  for (uint32_t i = L; i-- > 1;) {
    const uint32_t s = (h + i) % cap;
    if (t.Occ(s) && t.Home(t.KeyOf(s)) == h) {
      newL = i;
      break;
    }
  }
  t.SetSl(h, newL);
  // The table-wide worst can only fall when a run of that length has shrunk, so the full scan is
  // kept for that case.
  if (L == t.Worst() && t.Sl(hole) < t.Worst() && newL < L) {
    uint32_t worst = 0;
    for (uint32_t s = 0; s < cap; ++s)
      if (t.Sl(s) > worst) worst = t.Sl(s);
    t.SetWorst(worst);
  }
  return last;
}

template <typename T> void ProbeRemove(T& t, uint32_t slot) {
  const uint32_t cap = t.Cap();
  // Read the home first, since Empty clears the key it is worked out from.
  uint32_t h = t.Home(t.KeyOf(slot));
  uint32_t hole = slot;
  t.Empty(slot);
  t.DropCount();
  // Every step moves a key strictly nearer its home, so this ends; the bound
  // only guards against a table whose lengths were damaged.
  for (uint32_t guard = 0; guard <= cap; ++guard) {
    const uint32_t next = ProbeCloseStep(t, h, hole);
    if (next == cap) break;
    h = hole = next;
  }
}

}  // namespace

struct HashMapAccess {
  HashMap& m;
  uint32_t Cap() const { return m.mTableSize; }
  uint32_t Count() const { return m.mNumEntries; }
  bool Occ(uint32_t i) const { return m.mTable[i].IsValid(); }
  Key KeyOf(uint32_t i) const { return m.mTable[i].mKey; }
  uint32_t Home(Key k) const { return m.HomeOf(k); }
  uint32_t Sl(uint32_t i) const { return m.mTable[i].mSearchLen; }
  void SetSl(uint32_t i, uint32_t v) { m.mTable[i].mSearchLen = static_cast<uint8_t>(v); }
  uint32_t Worst() const { return m.mWorstSearchLen; }
  void SetWorst(uint32_t v) { m.mWorstSearchLen = static_cast<uint8_t>(v); }
  // The largest value the node's 8-bit length field can hold.
  uint32_t MaxSl() const { return 0xFF; }
  // Copies the entry but not mSearchLen, which describes the keys whose home is that slot,
  // wherever they lie.
  void Move(uint32_t from, uint32_t to) {
    Node& a = m.mTable[to];
    const Node& b = m.mTable[from];
    a.mKey = b.mKey;
    a.mData = b.mData;
    a.mTypeIndex = b.mTypeIndex;
    a.mFlags = b.mFlags;
  }
  void Empty(uint32_t i) { m.EmptyNode(i); }
  void DropCount() { --m.mNumEntries; }
};

struct VecHashMapAccess {
  VecHashMap& m;
  uint32_t Cap() const { return m.mTableSize; }
  uint32_t Count() const { return m.mNumEntries; }
  bool Occ(uint32_t i) const { return m.mTable[i].IsValid(); }
  Key KeyOf(uint32_t i) const { return m.mTable[i].mKey; }
  uint32_t Home(Key k) const { return m.HomeOf(k); }
  uint32_t Sl(uint32_t i) const { return m.mTable[i].mSearchLen; }
  void SetSl(uint32_t i, uint32_t v) { m.mTable[i].mSearchLen = v; }
  uint32_t Worst() const { return m.mWorstSearchLen; }
  void SetWorst(uint32_t v) { m.mWorstSearchLen = static_cast<uint16_t>(v); }
  uint32_t MaxSl() const { return 0xFFFF; }
  void Move(uint32_t from, uint32_t to) {
    m.mTable[to].mKey = m.mTable[from].mKey;
    m.mTable[to].mObject = m.mTable[from].mObject;
  }
  // An empty slot has key 0 and points at itself, so a table cannot be copied byte for byte to
  // another address. The search length is left alone, as keys homed here may sit farther on.
  void Empty(uint32_t i) {
    m.mTable[i].mKey = 0;
    m.mTable[i].mObject = &m.mTable[i];
  }
  void DropCount() { --m.mNumEntries; }
};

// ---- Node

const void* Node::GetPointer(const void* layout, const Collection* collection) const {
  // This address lies inside the table, so it goes stale when a rebuild frees the table or a
  // removal moves another entry into the slot.
  if (IsByValue()) return &mData;
  return GetArray(layout, collection);
}

// The flags say what mData means: an offset into the layout block, an offset from the collection's
// static base, or the word of a host pointer. The two offset forms give null when there is no base
// to add.
const void* Node::GetArray(const void* layout, const Collection* collection) const {
  if (IsLayout()) return layout ? static_cast<const uint8_t*>(layout) + mData.get() : nullptr;
  if (IsStatic()) {
    const uint8_t* base = collection ? collection->StaticBase() : nullptr;
    return base ? base + mData.get() : nullptr;
  }
  return MEMHostFromWord<const void>(mData.get());
}

// ---- HashMap

HashMap::~HashMap() { FreeTable(); }

void HashMap::FreeTable() {
  bkAttribFree(mTable);
  mTable = nullptr;
  mTableSize = 0;
  mNumEntries = 0;
  mWorstSearchLen = 0;
}

// Uses only the low 32 bits of the key, rotated left by mKeyShift and reduced to the table size.
// For a low word of 0x80000001, a shift of 4 and 10 slots, the rotation gives 0x18 and the home is
// 4. Needs a table with at least one slot.
uint32_t HashMap::HomeOf(Key key) const {
  const uint32_t lo = static_cast<uint32_t>(key);
  const uint32_t r = mKeyShift & 31u;
  // A shift of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  const uint32_t rotated = r ? (lo << r) | (lo >> (32 - r)) : lo;
  return rotated % mTableSize;
}

void HashMap::EmptyNode(uint32_t i) {
  Node& n = mTable[i];
  n.mKey = 0;
  n.mData = MEMHostToWord(&n);
  n.mTypeIndex = 0;
  n.mFlags = 0;
}

bool HashMap::Init(uint32_t size, bool exact, uint8_t rotation) {
  FreeTable();
  mKeyShift = rotation;
  // Growing from size - 1 rounds the request up without falling below it: 8 stays 8 and 9 becomes
  // 12.
  const uint32_t capacity = exact ? size : (size ? GrowTableSize(size - 1) : 0);
  return RebuildTable(capacity);
}

Node* HashMap::Find(Key key) const {
  // The adapter holds a non-const reference for the sake of the inserting code; a lookup writes
  // nothing through it.
  HashMapAccess t{const_cast<HashMap&>(*this)};
  const uint32_t i = ProbeFind(t, key);
  return i < mTableSize ? &mTable[i] : nullptr;
}

uint32_t HashMap::FindIndex(Key key) const {
  HashMapAccess t{const_cast<HashMap&>(*this)};
  return ProbeFind(t, key);
}

uint32_t HashMap::GetNextValidIndex(uint32_t i) const {
  for (uint32_t j = i + 1; j < mTableSize; ++j)
    if (mTable[j].IsValid()) return j;
  return mTableSize;
}

bool HashMap::Insert(Key key, uint32_t data, uint16_t typeIndex, uint8_t flags) {
  HashMapAccess t{*this};
  const uint32_t i = ProbeInsertSlot(t, key);
  if (i >= mTableSize) return false;
  Node& n = mTable[i];
  n.mKey = key;
  n.mData = data;
  n.mTypeIndex = typeIndex;
  n.mFlags = static_cast<uint8_t>(flags | Node::kValid);
  ++mNumEntries;
  return true;
}

// Refuses a known key before anything grows. A full table must grow first or the add fails,
// whereas the rebuild after a long probe only shortens searches and its result does not matter. A
// rebuild replaces every node, so node pointers taken earlier become invalid.
bool HashMap::AddIndexed(Key key, uint16_t typeIndex, uint32_t data, uint8_t flags, bool noGrow) {
  if (Find(key) != nullptr) return false;
  if (mNumEntries >= mTableSize && !RebuildTable(HashMapTablePolicy::GrowRequest(mTableSize))) return false;
  if (!Insert(key, data, typeIndex, flags)) return false;
  if (!noGrow && mWorstSearchLen > 16) RebuildTable(HashMapTablePolicy::GrowRequest(mTableSize));
  return true;
}

bool HashMap::Add(Key key, Key typeKey, uint32_t data, bool storeOffsets, uint8_t flags, bool noGrow,
                  uintptr_t base) {
  const Database* db = Database::sThis;
  const uint16_t typeIndex = db ? static_cast<uint16_t>(db->GetTypeDesc(typeKey).mIndex) : 0;
  // Turns an address into the offset that GetArray later adds to its base: address 0x1040 with
  // base 0x1000 is stored as 0x40.
  if (storeOffsets && (flags & (Node::kLayout | Node::kStatic)) != 0)
    data = static_cast<uint32_t>(data - static_cast<uint32_t>(base));
  return AddIndexed(key, typeIndex, data, flags, noGrow);
}

const void* HashMap::Remove(Node* node, const void* layout, const Collection* collection, bool keepSearchLengths) {
  if (node == nullptr || node < mTable || node >= mTable + mTableSize || !node->IsValid()) return nullptr;
  // Worked out before the slot is emptied, as it depends on the node's flags and data. For a value
  // stored in the node the result points into the slot itself, so the old value can no longer be
  // read there.
  const void* value = node->GetPointer(layout, collection);
  const uint32_t slot = static_cast<uint32_t>(node - mTable);
  // With the flag set, the hole is closed and other entries may change slots. Without it the slot
  // is just emptied and all other nodes stay put; lookups still work because they pass over empty
  // slots.
  if (keepSearchLengths) {
    HashMapAccess t{*this};
    ProbeRemove(t, slot);
  } else {
    EmptyNode(slot);
    --mNumEntries;
  }
  return value;
}

bool HashMap::RebuildTable(uint32_t capacity) {
  if (capacity == 0) {
    if (mNumEntries != 0) return false;
    FreeTable();
    return true;
  }
  // Slot counts are kept in 16 bits, and the entries must all fit.
  if (capacity > 0xFFFF || capacity < mNumEntries) return false;
  Node* fresh = static_cast<Node*>(bkAttribAlloc(capacity * sizeof(Node), "Attrib::HashMapTable"));
  if (fresh == nullptr) return false;
  Node* old = mTable;
  const uint16_t oldSize = mTableSize, oldCount = mNumEntries;
  const uint8_t oldWorst = mWorstSearchLen;
  // Insert works on the members, so they switch to the new table before the old entries are added
  // again. The old values are kept aside to be put back on failure.
  mTable = fresh;
  mTableSize = static_cast<uint16_t>(capacity);
  mNumEntries = 0;
  mWorstSearchLen = 0;
  for (uint32_t i = 0; i < capacity; ++i) {
    EmptyNode(i);
    mTable[i].mSearchLen = 0;
  }
  for (uint32_t i = 0; i < oldSize; ++i) {
    const Node& n = old[i];
    if (n.IsValid() && !Insert(n.mKey, n.mData.get(), n.mTypeIndex, n.mFlags)) {
      // A key's probe distance no longer fits: keep the old table.
      bkAttribFree(fresh);
      mTable = old;
      mTableSize = oldSize;
      mNumEntries = oldCount;
      mWorstSearchLen = oldWorst;
      return false;
    }
  }
  bkAttribFree(old);
  return true;
}

// Returns true when the last reference goes. The count stops at 0, so a further call returns true
// again instead of wrapping.
bool HashMap::Release() {
  if (mRefCount <= 1) {
    mRefCount = 0;
    return true;
  }
  --mRefCount;
  return false;
}

// The scan starts after slot i, and a negative i starts it at slot 0. A result of 0 means the end.
Key ScanForValidKey(const HashMap& table, int i) {
  const uint32_t from = i < 0 ? 0 : static_cast<uint32_t>(i) + 1;
  for (uint32_t j = from; j < table.Capacity(); ++j)
    if (table.ValidIndex(j)) return table.KeyAt(j);
  return 0;
}

// ---- VecHashMap

VecHashMap::~VecHashMap() { FreeTable(); }

void VecHashMap::FreeTable() {
  // Only a table this map owns is freed; with a nonzero mOwnership the pointer is just dropped.
  if (mOwnership == 0) bkAttribFree(mTable);
  mTable = nullptr;
  mTableSize = 0;
  mNumEntries = 0;
  mWorstSearchLen = 0;
}

bool VecHashMap::Init(uint32_t capacity) {
  FreeTable();
  return RebuildTable(capacity);
}

void* VecHashMap::Find(Key key) const {
  VecHashMapAccess t{const_cast<VecHashMap&>(*this)};
  const uint32_t i = ProbeFind(t, key);
  return i < mTableSize ? mTable[i].mObject : nullptr;
}

uint32_t VecHashMap::FindIndex(Key key) const {
  VecHashMapAccess t{const_cast<VecHashMap&>(*this)};
  return ProbeFind(t, key);
}

bool VecHashMap::Insert(Key key, void* object) {
  VecHashMapAccess t{*this};
  const uint32_t i = ProbeInsertSlot(t, key);
  if (i >= mTableSize) return false;
  mTable[i].mKey = key;
  mTable[i].mObject = object;
  ++mNumEntries;
  return true;
}

bool VecHashMap::InternalAdd(Key key, void* object) {
  if (object == nullptr || FindIndex(key) != mTableSize) return false;
  // A map without slots passes the absence test too, as 0 equals 0, and grows to one slot here.
  if (mNumEntries >= mTableSize && !RebuildTable(GrowTableSize(mTableSize))) return false;
  return Insert(key, object);
}

bool VecHashMap::RebuildTable(uint32_t capacity) {
  if (capacity == 0) {
    if (mNumEntries != 0) return false;
    FreeTable();
    return true;
  }
  if (capacity < mNumEntries) return false;
  // Real keys settle within a few extra slots; the bound keeps hostile keys
  // that share their low word from rebuilding without end. Lookups stay exact
  // either way, since every slot keeps its true search length.
  constexpr uint32_t kMaxExtraSlots = 64;
  const uint32_t first = capacity;
  // Each round rehashes into a table one slot larger until the worst search length is within
  // mLimit. Starting at 40 slots, the last try has 104. If a later round cannot allocate, the
  // table of the round before stays in place, complete and usable.
  for (;;) {
    if (capacity > 0xFFFF) return false;
    Node* fresh = static_cast<Node*>(bkAttribAlloc(capacity * sizeof(Node), "Attrib::CollectionHashMap"));
    if (fresh == nullptr) return false;
    Node* old = mTable;
    const uint16_t oldSize = mTableSize;
    const uint16_t oldOwnership = mOwnership;
    mTable = fresh;
    mTableSize = static_cast<uint16_t>(capacity);
    mNumEntries = 0;
    mWorstSearchLen = 0;
    // The new table is the map's own, whoever owned the old one, so the old ownership is saved
    // above to decide whether to free it.
    mOwnership = 0;
    for (uint32_t i = 0; i < capacity; ++i) {
      fresh[i].mKey = 0;
      fresh[i].mObject = &fresh[i];
      fresh[i].mSearchLen = 0;
    }
    for (uint32_t i = 0; i < oldSize; ++i)
      if (old[i].IsValid()) Insert(old[i].mKey, old[i].mObject);
    if (oldOwnership == 0) bkAttribFree(old);
    if (mWorstSearchLen <= mLimit || capacity - first >= kMaxExtraSlots) return true;
    ++capacity;
  }
}

// Runs a single closing step and returns the next hole, or the capacity when there is nothing left
// to close.
uint32_t VecHashMap::UpdateSearchLength(uint32_t home, uint32_t hole) {
  VecHashMapAccess t{*this};
  return ProbeCloseStep(t, home, hole);
}

bool VecHashMap::Remove(Key key) {
  const uint32_t i = FindIndex(key);
  if (i >= mTableSize) return false;
  VecHashMapAccess t{*this};
  // Only the table entry goes; the object it pointed to is neither released nor freed.
  ProbeRemove(t, i);
  return true;
}

Key VecHashMap::ScanForValidKey(int i) const {
  const uint32_t from = i < 0 ? 0 : static_cast<uint32_t>(i) + 1;
  for (uint32_t j = from; j < mTableSize; ++j)
    if (mTable[j].IsValid()) return mTable[j].mKey;
  return 0;
}

Key ScanForValidKey(const VecHashMap& table, int i) { return table.ScanForValidKey(i); }

}  // namespace Attrib
