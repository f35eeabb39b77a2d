// The attribute database's open-addressing tables.
//
// Both kinds probe linearly from a key's home slot and keep, per home slot, the
// greatest distance any key of that home was placed at, so a lookup scans only
// that far. The slot order is also the order in which classes and collections
// are iterated, so inserts, growth and removals must place keys exactly alike
// everywhere. All table memory comes from pool 0.
#pragma once

#include <cstdint>

#include "core/attribhash64.h"
#include "sdk/mem/endian.h"

namespace Attrib {

class Collection;

// Grow sizes: 1 for 0, else n * 20 / 16 rounded up to a multiple of 4.
uint32_t GrowTableSize(uint32_t n);
inline uint32_t AdjustHashTableSize(uint32_t n) { return n; }
struct HashMapTablePolicy {
  static uint32_t GrowRequest(uint32_t n) { return GrowTableSize(n); }
};
#define ATTRIB_GROWTABLE(n) (::Attrib::GrowTableSize(n))

// One slot of an attribute table.
struct Node {
  enum : uint8_t {
    kOwned = 0x01,     // the value is freed when the node is cleared
    kArray = 0x02,     // the value is an Attrib::Array
    kLayout = 0x10,    // data is an offset into the collection's layout block
    kStatic = 0x20,    // data is an offset into the class's static data
    kByValue = 0x40,   // the value is the data word itself
    kValid = 0x80,     // occupied
  };

  uint64_t mKey;
  // The word exactly as the console holds it, so a value kept in it reads
  // through the same big-endian accessors as a value in the data file.
  be_u32 mData;
  uint16_t mTypeIndex;
  uint8_t mSearchLen;  // belongs to the slot, not to the key in it
  uint8_t mFlags;

  bool IsValid() const { return (mFlags & kValid) != 0; }
  bool IsArray() const { return (mFlags & kArray) != 0; }
  bool IsByValue() const { return (mFlags & kByValue) != 0; }
  bool IsLayout() const { return (mFlags & kLayout) != 0; }
  bool IsStatic() const { return (mFlags & kStatic) != 0; }
  // Address of the value (or of the array header for GetArray); null when the
  // node's base is missing (a layout field without a layout block, or static
  // data, which no class of this game has).
  const void* GetPointer(const void* layout, const Collection* collection) const;
  const void* GetArray(const void* layout, const Collection* collection) const;
};
static_assert(sizeof(Node) == 16);

// The table of attributes of a collection or of a class's fields.
class HashMap {
 public:
  HashMap() = default;
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;
  ~HashMap();

  // A table of exactly size slots, or of the grow size of size - 1.
  bool Init(uint32_t size, bool exact, uint8_t rotation);

  Node* Find(Key key) const;
  uint32_t FindIndex(Key key) const;  // the capacity when absent
  bool ValidIndex(uint32_t i) const { return i < mTableSize && mTable[i].IsValid(); }
  // The first occupied slot after i (i = capacity - 1 wraps to nothing), or the capacity.
  uint32_t GetNextValidIndex(uint32_t i) const;
  Key KeyAt(uint32_t i) const { return ValidIndex(i) ? mTable[i].mKey : 0; }
  const Node* NodeAt(uint32_t i) const { return i < mTableSize ? &mTable[i] : nullptr; }

  // False when the key is present (nothing changes) or the table cannot take it.
  // storeOffsets: layout and static values are kept as data - base.
  bool Add(Key key, Key typeKey, uint32_t data, bool storeOffsets, uint8_t flags, bool noGrow, uintptr_t base);
  bool AddIndexed(Key key, uint16_t typeIndex, uint32_t data, uint8_t flags, bool noGrow);
  // Empties node and returns the removed value's address. keepSearchLengths
  // closes the hole so lookups stay exact; without it only the node is cleared
  // (for emptying a whole table).
  const void* Remove(Node* node, const void* layout, const Collection* collection, bool keepSearchLengths);
  bool RebuildTable(uint32_t capacity);
  // Drops the embedded reference count; true when it reached zero.
  bool Release();
  void AddRef() { ++mRefCount; }

  uint16_t Capacity() const { return mTableSize; }
  uint16_t Count() const { return mNumEntries; }
  uint16_t RefCount() const { return mRefCount; }
  uint8_t WorstSearchLength() const { return mWorstSearchLen; }
  uint8_t Rotation() const { return mKeyShift; }
  uint32_t HomeOf(Key key) const;
  void FreeTable();

 protected:
  friend struct HashMapAccess;
  bool Insert(Key key, uint32_t data, uint16_t typeIndex, uint8_t flags);
  void EmptyNode(uint32_t i);

  Node* mTable = nullptr;
  uint16_t mTableSize = 0;
  uint16_t mNumEntries = 0;
  uint16_t mRefCount = 0;
  uint8_t mWorstSearchLen = 0;
  uint8_t mKeyShift = 0;
};

// The table of classes in the database and of collections in a class.
class VecHashMap {
 public:
  struct Node {
    uint64_t mKey;
    void* mObject;  // an empty node points to itself
    uint32_t mSearchLen;
    bool IsValid() const { return mObject != this; }
  };
  static constexpr uint16_t kClassLimit = 16;
  static constexpr uint16_t kCollectionLimit = 96;

  explicit VecHashMap(uint16_t searchLimit) : mLimit(searchLimit) {}
  VecHashMap(const VecHashMap&) = delete;
  VecHashMap& operator=(const VecHashMap&) = delete;
  ~VecHashMap();

  bool Init(uint32_t capacity);
  void* Find(Key key) const;
  uint32_t FindIndex(Key key) const;  // the capacity when absent
  bool ValidIndex(uint32_t i) const { return i < mTableSize && mTable[i].IsValid(); }
  // False when the key is present or the table cannot take it.
  bool InternalAdd(Key key, void* object);
  // Rebuilds to capacity, then to capacity + 1, + 2 ... until no probe run is
  // longer than the limit.
  bool RebuildTable(uint32_t capacity);
  // Removes the key with the search lengths kept valid; false when absent.
  bool Remove(Key key);
  // One step of closing the hole left by a removal; returns the next hole, or
  // the capacity when done.
  uint32_t UpdateSearchLength(uint32_t home, uint32_t hole);
  // The key of the first occupied slot after slot i (-1 starts at 0), or 0.
  Key ScanForValidKey(int i) const;

  uint16_t Capacity() const { return mTableSize; }
  uint16_t Count() const { return mNumEntries; }
  uint16_t WorstSearchLength() const { return mWorstSearchLen; }
  uint16_t Limit() const { return mLimit; }
  Key KeyAt(uint32_t i) const { return ValidIndex(i) ? mTable[i].mKey : 0; }
  void* ObjectAt(uint32_t i) const { return ValidIndex(i) ? mTable[i].mObject : nullptr; }
  uint32_t SearchLengthAt(uint32_t i) const { return i < mTableSize ? mTable[i].mSearchLen : 0; }
  uint32_t HomeOf(Key key) const { return static_cast<uint32_t>(key) % mTableSize; }
  void FreeTable();

 private:
  friend struct VecHashMapAccess;
  bool Insert(Key key, void* object);

  Node* mTable = nullptr;
  uint16_t mTableSize = 0;
  uint16_t mNumEntries = 0;
  uint16_t mOwnership = 0;  // 0: the table memory is this table's own
  uint16_t mWorstSearchLen = 0;
  uint16_t mLimit;
};

// The key of the first occupied slot of table after slot i (-1 starts at 0), or 0.
Key ScanForValidKey(const HashMap& table, int i);
Key ScanForValidKey(const VecHashMap& table, int i);

}  // namespace Attrib
