// Name-to-address tables: an open-addressing hash of entries, each one block of
// the 32-bit value followed by a copy of the name. The values are bank addresses
// (link names), or small indexes for the constructor pools, never host pointers.
#pragma once

#include <cstdint>

namespace VornGL {

constexpr unsigned INIT_TABLE_SIZE = 256;

class SymbolPool {
 public:
  SymbolPool();
  ~SymbolPool();
  SymbolPool(const SymbolPool&) = delete;
  SymbolPool& operator=(const SymbolPool&) = delete;

  // Returns the pool's copy of the name, or null when no memory was left. A name
  // already present is added again; searches find whichever copy comes first.
  // value must be null or a bank address.
  const char* AddSymbol(const char* name, void* value);
  void* Search(const char* name, bool& found) const;
  // The same with the raw 32-bit value.
  const char* AddWord(const char* name, uint32_t value);
  uint32_t SearchWord(const char* name, bool& found) const;
  void RemoveSymbol(const char* name);
  void Empty();
  void FreeMemory();

  unsigned GetCount() const { return mCount; }
  unsigned GetCapacity() const { return mCapacity; }

  static uint32_t Hash(const char* name);

 private:
  struct Entry;
  bool Insert(const char* name, Entry* entry);
  int Find(const char* name) const;  // slot, or -1

  unsigned mCount;
  unsigned mCapacity;
  Entry** mpSymbolTable;
};

}  // namespace VornGL
