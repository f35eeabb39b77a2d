// The player-visible text of one language: a string table (".loc") and the
// shared key index "string.idx", both from "data\locale\".
//
// A text key such as "T_Loading" is hashed, the hash is found in the sorted
// index, and the string of the resulting number is taken from the table.
#pragma once

#include <cstdint>

enum eLocaleDb { LOCALEDB_DEFAULT = 0 };

enum eLanguageId {
  LANGUAGE_ENG_US = 0,
  LANGUAGE_FRE_FR = 1,
  LANGUAGE_GER_DE = 2,
  LANGUAGE_SPA_ES = 3,
  LANGUAGE_ITA_IT = 4,
  LANGUAGE_JPN_JP = 5,
  LANGUAGE_COUNT = 6,
};

extern const char gLanguage[LANGUAGE_COUNT][24];
extern const char* g_LocalizationRootDir;  // "data\\locale\\"
// Developer switch (debug menu only): GetString(key) answers the key itself.
extern bool gLocaleToggleStringId;

class Locale {
 public:
  // Loads the language's table and the index from the disc. A missing or
  // damaged file leaves that part empty: every lookup then answers null.
  Locale(eLocaleDb db, eLanguageId language);
  // Uses blocks already loaded; owned blocks were allocated through MemMgr and
  // are freed with the Locale, others stay the caller's.
  Locale(void* table, uint32_t tableSize, void* index, uint32_t indexSize, bool owned);
  ~Locale();
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;

  const char16_t* GetString(const char* key) const;
  const char16_t* GetString(int hash) const;
  // The string number of a key hash, or -1.
  int FindStringIndex(unsigned hash) const;

  static unsigned ComputeHash(const char* key);
  bool HasTable() const { return mTable != nullptr; }
  bool HasIndex() const { return mIndex != nullptr; }

 private:
  void Adopt(void* table, uint32_t tableSize, void* index, uint32_t indexSize);

  uint8_t* mIndex = nullptr;
  uint32_t mIndexCount = 0;  // entries that lie inside the loaded index
  uint8_t* mTable = nullptr;
  uint32_t mTableSize = 0;
  void* mOwnedIndex = nullptr;
  void* mOwnedTable = nullptr;
};
