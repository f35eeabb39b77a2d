// The requirement strings and the save images.
//
// Strings: one string file per language (the string tables of the system
// layer) and one index "string.idx" shared by all (big-endian: 4 bytes not
// read, the entry count, then {key hash, string number} pairs sorted by hash).
// A key is found by its hash alone; a key that is missing shows as itself.
#pragma once

#include <cstdint>

#include "platform/requirements/trcUtil.h"

class TRCLocale {
 public:
  static TRCLocale* GetLoc();
  void SetLanguage(TRC_LANG_DEF language);
  TRC_LANG_DEF GetLanguage() const { return mLanguage; }
  void SetPath(const char* folder);
  void LoadLocaleFile();
  void CheckLanguage(TRC_LANG_DEF language);
  static bool IsLocaleLoaded();
  const char16_t* GetWideLocalizedString(const char* key);

  // h = h * 33 + c over the key's bytes taken unsigned, from 0xFFFFFFFF.
  static uint32_t ComputeHash(const char* key);
  // The string number of a key in a loaded index, -1 when absent. Keys with
  // bytes above 0x7F are refused: the index's writer hashes bytes as signed
  // values, and the two hashes agree for 7-bit keys only.
  static int FindStringIndex(const void* index, uint32_t indexSize, const char* key);
  static int StringIndexEntryComparer(const void* a, const void* b);
  // Takes a loaded string file or index (a block of the library's memory) as
  // the one held, or frees it with a line on the print channel when it does not
  // hold together; true when taken.
  static bool AdoptStringFile(void* image, uint32_t size, const char* path);
  static bool AdoptIndex(void* index, uint32_t size, const char* path);
  // The string file of a language ("ENG_US.loc" for a code of no language).
  static const char* FileName(TRC_LANG_DEF language);

  static void* stringDatabase;
  static uint32_t stringDatabaseSize;
  static void* stringIndex;
  static uint32_t stringIndexSize;
  static char strLocaleFileName[16];
  static bool sbFolderSet;

 private:
  TRC_LANG_DEF mLanguage = TRC_LANG_JAPANESE;
  char mFolder[512] = {};
};

class TRCIconLoader {
 public:
  static TRCIconLoader* GetLoader();
  // 0, or -1 when a file cannot be opened.
  int LoadIcons();

  uint8_t* mIcon = nullptr;
  int mIconSize = 0;
  uint8_t* mBanner = nullptr;
  int mBannerSize = 0;
};
