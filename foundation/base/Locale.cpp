/*
 * Loads a language's string table and a key index, and turns text keys into strings. GetString
 * hashes the key, FindStringIndex searches the index for that hash, and the number found selects
 * the string in the table. Both constructors pass their blocks to Adopt, which accepts table and
 * index separately, so one can be in use without the other.
 */
#include "foundation/base/Locale.h"

#include <cstdio>

#include "foundation/base/MemMgr.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/loctable.h"
#include "foundation/system/printstr.h"
#include "sdk/mem/endian.h"

const char gLanguage[LANGUAGE_COUNT][24] = {"ENG_US", "FRE_FR", "GER_DE", "SPA_ES", "ITA_IT", "JPN_JP"};
const char* g_LocalizationRootDir = "data\\locale\\";
bool gLocaleToggleStringId = false;

namespace {

// A whole file in a block of the UI pool, 64-byte aligned, labelled with its name.
void* LoadBlock(const char* name, uint32_t* size) {
  *size = 0;
  const int n = FILE_sizez(name);
  if (n <= 0) {
    PRINT_string(PRINT_CH_ALERT, "Locale: %s is missing or empty\n", name);
    return nullptr;
  }
  void* block = MemMgr::Alloc(static_cast<unsigned long>(n), MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM, 64, 0, name);
  if (block == nullptr) return nullptr;
  // The size reported is what was read, which Adopt uses to bound the index.
  const int got = FILE_loadatz(name, block, n);
  if (got <= 0) {
    MemMgr::Free(block);
    return nullptr;
  }
  *size = static_cast<uint32_t>(got);
  return block;
}

}  // namespace

Locale::Locale(eLocaleDb, eLanguageId language) {
  char name[192];
  // A value outside the list falls back to US English.
  const int lang = language >= 0 && language < LANGUAGE_COUNT ? language : LANGUAGE_ENG_US;
  std::snprintf(name, sizeof name, "%s%s.loc", g_LocalizationRootDir, gLanguage[lang]);
  uint32_t tableSize = 0, indexSize = 0;
  mOwnedTable = LoadBlock(name, &tableSize);
  std::snprintf(name, sizeof name, "%s%s", g_LocalizationRootDir, "string.idx");
  mOwnedIndex = LoadBlock(name, &indexSize);
  Adopt(mOwnedTable, tableSize, mOwnedIndex, indexSize);
}

Locale::Locale(void* table, uint32_t tableSize, void* index, uint32_t indexSize, bool owned) {
  if (owned) {
    mOwnedTable = table;
    mOwnedIndex = index;
  }
  Adopt(table, tableSize, index, indexSize);
}

Locale::~Locale() {
  // Ownership is kept apart from use, so a block that Adopt refused is freed as well.
  if (mOwnedTable) MemMgr::Free(mOwnedTable);
  if (mOwnedIndex) MemMgr::Free(mOwnedIndex);
}

void Locale::Adopt(void* table, uint32_t tableSize, void* index, uint32_t indexSize) {
  if (table != nullptr && LOCALE_create(table, tableSize, 1) != nullptr) {
    mTable = static_cast<uint8_t*>(table);
    mTableSize = tableSize;
  } else if (table != nullptr) {
    PRINT_string(PRINT_CH_ALERT, "Locale: string table refused\n");
  }
  // The index has an 8-byte header with the entry count at offset 4, then 8 bytes per entry: 808
  // bytes hold at most 100 entries, whatever the count says.
  if (index != nullptr && indexSize >= 8) {
    const uint32_t n = ReadBE32(static_cast<uint8_t*>(index) + 4);
    // Only entries that were actually loaded are searched.
    const uint32_t room = (indexSize - 8) / 8;
    if (n > room) PRINT_string(PRINT_CH_ALERT, "Locale: key index holds %u of %u entries\n", room, n);
    mIndex = static_cast<uint8_t*>(index);
    mIndexCount = n < room ? n : room;
  }
}

// Must agree with the hashes stored in the index. Arithmetic wraps at 32 bits and characters are
// sign-extended: \"A\" gives -33 + 65 = 32, and a byte 0xE9 adds -23.
unsigned Locale::ComputeHash(const char* key) {
  uint32_t h = 0xFFFFFFFFu;
  for (const char* p = key; *p != 0; ++p)
    h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

// Binary search over lo up to but not including hi; entries must be sorted by hash as unsigned
// numbers.
int Locale::FindStringIndex(unsigned hash) const {
  if (mIndex == nullptr) return -1;
  uint32_t lo = 0, hi = mIndexCount;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint8_t* e = mIndex + 8 + 8 * mid;
    const uint32_t h = ReadBE32(e);
    if (h == hash) return static_cast<int>(ReadBE32(e + 4));
    if (h < hash) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

const char16_t* Locale::GetString(int hash) const {
  const int number = FindStringIndex(static_cast<unsigned>(hash));
  // A stored number of 0x80000000 or more turns negative and counts as not found.
  if (number < 0 || mTable == nullptr) return nullptr;
  return LOCALE_getstr(mTable, mTableSize, static_cast<unsigned>(number));
}

const char16_t* Locale::GetString(const char* key) const {
  if (key == nullptr) return nullptr;
  if (gLocaleToggleStringId) {
    // One buffer serves every call, so the result lasts only until the next one; keys are cut at
    // 127 characters.
    static char16_t sKey[128];
    int i = 0;
    for (; i < 127 && key[i] != 0; ++i) sKey[i] = static_cast<unsigned char>(key[i]);
    sKey[i] = 0;
    return sKey;
  }
  return GetString(static_cast<int>(ComputeHash(key)));
}
