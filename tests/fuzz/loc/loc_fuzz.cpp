// The game's string tables on arbitrary bytes: a ".loc" table and a key index
// (the input is a 32-bit little-endian table length, the table, then the index)
// are adopted or refused, and every string handed out lies inside the table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/Locale.h"
#include "foundation/system/loctable.h"
#include "tests/support/fuzz_memory.h"

namespace {

void Use(const char16_t* s, const uint8_t* table, size_t tableSize) {
  if (s == nullptr) return;
  const auto* b = reinterpret_cast<const uint8_t*>(s);
  const size_t bytes = 2 * (static_cast<size_t>(USTR_length(s)) + 1);
  if (b < table || b + bytes > table + tableSize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzBringUpMemory();
  (void)ready;
  if (size < 4 || size > (1u << 20)) return 0;
  uint32_t tableSize = 0;
  std::memcpy(&tableSize, data, 4);
  if (tableSize > size - 4) tableSize = static_cast<uint32_t>(size - 4);
  const size_t indexSize = size - 4 - tableSize;
  uint8_t* table = FuzzBankCopy(data + 4, tableSize, MemMgr::VIZOFE_POOL, 64, "fuzz loc");
  uint8_t* index = FuzzBankCopy(data + 4 + tableSize, indexSize, MemMgr::VIZOFE_POOL, 64, "fuzz idx");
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
