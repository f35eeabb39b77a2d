/*
 * Stores names with a 32-bit value in a hash table that resolves collisions by stepping to the
 * next slot. Adding builds an entry holding its own copy of the name, then hands it to Insert,
 * which creates the table on first use and doubles it when the last slot fills. Searching and
 * removal both go through Find. The pool owns its entries and frees them on removal, on Empty and
 * on destruction.
 */
#include "graphics/runtime/sympool.h"

#include <cstring>

#include "graphics/runtime/allocator.h"
#include "sdk/mem/ptr32.h"

namespace VornGL {

using VornGLInternal::VornGLFree;
using VornGLInternal::VornGLMalloc;

// The value word, then the name and its terminator.
struct SymbolPool::Entry {
  uint32_t value;
  char* Name() { return reinterpret_cast<char*>(this) + 4; }
  const char* Name() const { return reinterpret_cast<const char*>(this) + 4; }
};

namespace {
// Four bytes of value plus one for the terminator: "fail" takes 4 + 5 = 9 bytes.
unsigned EntrySize(const char* name) { return static_cast<unsigned>(std::strlen(name)) + 5; }
}  // namespace

SymbolPool::SymbolPool() : mCount(0), mCapacity(INIT_TABLE_SIZE), mpSymbolTable(nullptr) {}
SymbolPool::~SymbolPool() { FreeMemory(); }

// Characters are sign-extended, so a byte of 0x80 or more also flips the upper 24 bits. "ab" gives
// 0x61, then 0x61 ^ 0xC20 ^ 0x62 = 0xC23, which is slot 35 of 256.
uint32_t SymbolPool::Hash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p != 0; ++p)
    h = h ^ (h << 5) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

const char* SymbolPool::AddSymbol(const char* name, void* value) {
  return AddWord(name, MEMHostToWord(value));
}

const char* SymbolPool::AddWord(const char* name, uint32_t value) {
  const unsigned size = EntrySize(name);
  auto* e = static_cast<Entry*>(VornGLMalloc(size, "VornGL::SymbolEntry"));
  if (e == nullptr) return nullptr;
  e->value = value;
  std::memcpy(e->Name(), name, size - 4);
  // Insert gets the entry's own copy of the name, and the entry still belongs to this method until
  // Insert succeeds.
  if (!Insert(e->Name(), e)) {
    VornGLFree(e, size);
    return nullptr;
  }
  return e->Name();
}

bool SymbolPool::Insert(const char* name, Entry* entry) {
  if (mpSymbolTable == nullptr) {
    mCapacity = INIT_TABLE_SIZE;
    mpSymbolTable = static_cast<Entry**>(
        VornGLMalloc(mCapacity * sizeof(Entry*), "VornGL::SymbolPool::mpSymbolTable"));
    if (mpSymbolTable == nullptr) return false;
    std::memset(mpSymbolTable, 0, mCapacity * sizeof(Entry*));
    mCount = 0;
  }
  if (mCount >= mCapacity) return false;  // full and could not grow
  // The count is below the capacity here, so an empty slot exists and the probe loop ends.
  unsigned slot = Hash(name) % mCapacity;
  while (mpSymbolTable[slot] != nullptr) slot = (slot + 1) % mCapacity;
  mpSymbolTable[slot] = entry;
  ++mCount;
  if (mCount == mCapacity) {
    // Full: double and insert everything again in slot order. Without memory
    // the table stays full and refuses the next insertion.
    const unsigned newCapacity = mCapacity * 2;
    auto** table = static_cast<Entry**>(
        VornGLMalloc(newCapacity * sizeof(Entry*), "VornGL::SymbolPool::mpSymbolTable"));
    if (table != nullptr) {
      std::memset(table, 0, newCapacity * sizeof(Entry*));
      Entry** old = mpSymbolTable;
      const unsigned oldCapacity = mCapacity;
      mpSymbolTable = table;
      mCapacity = newCapacity;
      mCount = 0;
      for (unsigned i = 0; i < oldCapacity; ++i)
        if (old[i] != nullptr) {
          // A slot depends on the capacity, so entries cannot keep their old positions: hash 0x123
          // sits at 35 of 256 but at 291 of 512.
          unsigned s = Hash(old[i]->Name()) % mCapacity;
          while (mpSymbolTable[s] != nullptr) s = (s + 1) % mCapacity;
          mpSymbolTable[s] = old[i];
          ++mCount;
        }
      VornGLFree(old, oldCapacity * sizeof(Entry*));
    }
  }
  return true;
}

int SymbolPool::Find(const char* name) const {
  if (mpSymbolTable == nullptr) return -1;
  // Removal leaves holes, so empty slots do not end the search.
  unsigned slot = Hash(name) % mCapacity;
  // The bound covers the whole table with wrap-around, so a missing name costs a full pass.
  for (unsigned probes = 0; probes < mCapacity + 2; ++probes) {
    const Entry* e = mpSymbolTable[slot];
    if (e != nullptr && std::strcmp(e->Name(), name) == 0) return static_cast<int>(slot);
    slot = (slot + 1) % mCapacity;
  }
  return -1;
}

void* SymbolPool::Search(const char* name, bool& found) const {
  return MEMHostFromWord<void>(SearchWord(name, found));
}

uint32_t SymbolPool::SearchWord(const char* name, bool& found) const {
  const int slot = Find(name);
  // The flag tells a stored 0 from a missing name, as both return 0.
  found = slot >= 0;
  return found ? mpSymbolTable[slot]->value : 0;
}

void SymbolPool::RemoveSymbol(const char* name) {
  const int slot = Find(name);
  if (slot < 0) return;
  Entry* e = mpSymbolTable[slot];
  // The size comes from the name inside the entry, so it must be computed before the entry is
  // gone.
  VornGLFree(e, EntrySize(e->Name()));
  mpSymbolTable[slot] = nullptr;
  --mCount;
}

// Keeps the table and its grown capacity for reuse; FreeMemory releases those too.
void SymbolPool::Empty() {
  if (mpSymbolTable == nullptr) return;
  for (unsigned i = 0; i < mCapacity; ++i)
    if (mpSymbolTable[i] != nullptr) {
      VornGLFree(mpSymbolTable[i], EntrySize(mpSymbolTable[i]->Name()));
      mpSymbolTable[i] = nullptr;
    }
  mCount = 0;
}

void SymbolPool::FreeMemory() {
  // Entries go first, because the table is the way to reach them. Afterwards the null table makes
  // the next Insert start afresh.
  Empty();
  if (mpSymbolTable != nullptr) VornGLFree(mpSymbolTable, mCapacity * sizeof(Entry*));
  mpSymbolTable = nullptr;
  mCapacity = INIT_TABLE_SIZE;
}

}  // namespace VornGL
