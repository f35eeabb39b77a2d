// The game's string tables on arbitrary bytes: a ".loc" table and a key index
// (the input is a 32-bit little-endian table length, the table, then the index)
// are adopted or refused, and every string handed out lies inside the table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/loctable.h"
#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"

namespace {

bool SetUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  return true;
}

// An exactly sized bank block (at least one byte), as a load leaves a file.
uint8_t* Block(const uint8_t* data, size_t n) {
  auto* p = static_cast<uint8_t*>(
      MemMgr::Alloc(n == 0 ? 1 : n, MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM, 64, 0, "fuzz loc"));
  if (p != nullptr && n > 0) std::memcpy(p, data, n);
  return p;
}

void Use(const char16_t* s, const uint8_t* table, size_t tableSize) {
  if (s == nullptr) return;
  const auto* b = reinterpret_cast<const uint8_t*>(s);
  const size_t bytes = 2 * (static_cast<size_t>(USTR_length(s)) + 1);
  if (b < table || b + bytes > table + tableSize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 4 || size > (1u << 20)) return 0;
  uint32_t tableSize = 0;
  std::memcpy(&tableSize, data, 4);
  if (tableSize > size - 4) tableSize = static_cast<uint32_t>(size - 4);
  const size_t indexSize = size - 4 - tableSize;
  uint8_t* table = Block(data + 4, tableSize);
  uint8_t* index = Block(data + 4 + tableSize, indexSize);
  if (table == nullptr || index == nullptr) {
    if (table) MemMgr::Free(table);
    if (index) MemMgr::Free(index);
    return 0;
  }
  {
    // The system layer's own lookups on the table, identifiers included.
    if (LOCALE_create(table, tableSize, 1) != nullptr)
      for (unsigned id = 0; id < 40; ++id) Use(LOCALE_getstr(table, tableSize, id), table, tableSize);
    Use(LOCALE_getstr(table, tableSize, 0xFFFFFFFFu), table, tableSize);
  }
  {
    Locale locale(table, tableSize, index, static_cast<uint32_t>(indexSize), true);
    static const char* const kKeys[] = {"T_Loading", "T_Yes", "T_No", "", "t_loading"};
    for (const char* k : kKeys) Use(locale.GetString(k), table, tableSize);
    // Every hash the index names, so each of its string numbers is tried.
    for (size_t at = 8; at + 8 <= indexSize && at < 8 + 8 * 64; at += 8) {
      const int hash = static_cast<int>(uint32_t(index[at]) << 24 | uint32_t(index[at + 1]) << 16 |
                                        uint32_t(index[at + 2]) << 8 | index[at + 3]);
      Use(locale.GetString(hash), table, tableSize);
    }
  }  // the locale owns both blocks
  return 0;
}
