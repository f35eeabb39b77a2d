/*
 * Turns string keys into localized wide text and reads the save icon and banner into memory.
 * SetLanguage picks a file name and SetPath a folder; LoadLocaleFile, which does nothing until a
 * folder is set, then reads the string file and the index into static members shared by the whole
 * program. A lookup hashes the key, finds its string number in the index and asks the string file
 * for that number, falling back to the key's own characters.
 */
#include "platform/requirements/TRCLocale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/system/asyncfile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/loctable.h"
#include "platform/requirements/TRCStateSave.h"

void* TRCLocale::stringDatabase = nullptr;
uint32_t TRCLocale::stringDatabaseSize = 0;
void* TRCLocale::stringIndex = nullptr;
uint32_t TRCLocale::stringIndexSize = 0;
char TRCLocale::strLocaleFileName[16] = "ENG_US.loc";
bool TRCLocale::sbFolderSet = false;

namespace {

// One buffer for all missing keys: the next missing key overwrites the text returned for the last.
char16_t sFallback[1024];

// The whole file in a block of the library's memory; null when it cannot be
// read.
void* LoadWhole(const char* path, uint32_t* size) {
  const int n = FILE_size(path);
  *size = 0;
  if (n <= 0) return nullptr;
  void* block = TRCNew(size_t(n));
  if (block == nullptr) return nullptr;
  if (FILE_loadat(path, block, n) != n) {
    TRCDelete(block);
    return nullptr;
  }
  *size = uint32_t(n);
  return block;
}

}  // namespace

TRCLocale* TRCLocale::GetLoc() {
  static TRCLocale* sLoc = nullptr;
  if (sLoc == nullptr) sLoc = TRCMake<TRCLocale>();
  return sLoc;
}

const char* TRCLocale::FileName(TRC_LANG_DEF language) {
  static const char* const kFiles[] = {"ENG_US.loc", "FRE_FR.loc", "GER_DE.loc", "ITA_IT.loc",
                                       "JPN_JP.loc", "SPA_ES.loc", "DUT_NL.loc", "KOR_KR.loc",
                                       "CHT_CN.loc", "RUS_RU.loc", "POR_PT.loc", "SPA_MX.loc"};
  // The table must keep the order of the language codes, counted from TRC_LANG_ENGLISH.
  const int i = int(language) - TRC_LANG_ENGLISH;
  return i >= 0 && i < 12 ? kFiles[i] : kFiles[0];
}

void TRCLocale::SetLanguage(TRC_LANG_DEF language) {
  mLanguage = language;
  std::snprintf(strLocaleFileName, sizeof strLocaleFileName, "%s", FileName(language));
}

void TRCLocale::SetPath(const char* folder) {
  if (folder == nullptr) folder = "";
  const size_t n = std::strlen(folder);
  // Adds a backslash unless the folder ends in one or in '|', so "loc" becomes "loc\" while "loc|"
  // stays as it is.
  const bool ends = n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '|');
  std::snprintf(mFolder, sizeof mFolder, ends ? "%s" : "%s\\", folder);
  sbFolderSet = true;
}

bool TRCLocale::IsLocaleLoaded() { return stringDatabase != nullptr && stringIndex != nullptr; }

bool TRCLocale::AdoptStringFile(void* image, uint32_t size, const char* path) {
  // A file that could not be read arrives as null and is passed over without a message.
  if (image == nullptr) return false;
  if (LOCALE_create(image, size, 1) == nullptr) {
    gInitInfo.print("TRC: the string file %s does not hold together\n", path);
    TRCDelete(image);
    return false;
  }
  stringDatabase = image;
  stringDatabaseSize = size;
  return true;
}

bool TRCLocale::AdoptIndex(void* index, uint32_t size, const char* path) {
  if (index == nullptr) return false;
  const uint32_t count = size >= 8 ? TRCReadBE32(static_cast<const uint8_t*>(index) + 4) : 0;
  // Dividing the size avoids the overflow that multiplying an untested count could cause. A file
  // of 40 bytes has room for (40 - 8) / 8 = 4 entries, so a count of 5 is refused.
  if (size < 8 || count > (size - 8) / 8) {
    gInitInfo.print("TRC: the string index %s is cut short\n", path);
    TRCDelete(index);
    return false;
  }
  stringIndex = index;
  stringIndexSize = size;
  return true;
}

void TRCLocale::LoadLocaleFile() {
  if (IsLocaleLoaded() || !sbFolderSet) return;
  char path[600];
  uint32_t size = 0;
  // The two halves are loaded separately, so a later call tries again only for the one still
  // absent.
  if (stringDatabase == nullptr) {
    std::snprintf(path, sizeof path, "%s%s", mFolder, strLocaleFileName);
    void* image = LoadWhole(path, &size);
    AdoptStringFile(image, size, path);
  }
  if (stringIndex == nullptr) {
    std::snprintf(path, sizeof path, "%sstring.idx", mFolder);
    void* index = LoadWhole(path, &size);
    AdoptIndex(index, size, path);
  }
}

void TRCLocale::CheckLanguage(TRC_LANG_DEF language) {
  if (language == mLanguage) return;
  SetLanguage(language);
  LoadLocaleFile();
}

uint32_t TRCLocale::ComputeHash(const char* key) {
  uint32_t h = 0xFFFFFFFFu;
  // The sum wraps at 32 bits: "A" gives 0xFFFFFFFF * 33 + 65 = 32, and "AB" gives 32 * 33 + 66 =
  // 1122.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p) h = h * 33u + *p;
  return h;
}

int TRCLocale::StringIndexEntryComparer(const void* a, const void* b) {
  const uint32_t x = TRCReadBE32(static_cast<const uint8_t*>(a));
  const uint32_t y = TRCReadBE32(static_cast<const uint8_t*>(b));
  // Compared rather than subtracted, because the difference of two unsigned hashes may not fit an
  // int.
  return x < y ? -1 : x > y ? 1 : 0;
}

int TRCLocale::FindStringIndex(const void* index, uint32_t indexSize, const char* key) {
  if (index == nullptr || key == nullptr || indexSize < 8) return -1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p)
    if (*p > 0x7F) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(index);
  const uint32_t count = TRCReadBE32(bytes + 4);
  if (count > (indexSize - 8) / 8) return -1;
  // Only the first four bytes are filled, as the comparer reads no further than the hash.
  uint8_t wanted[8];
  TRCWriteBE32(wanted, ComputeHash(key));
  const void* hit = std::bsearch(wanted, bytes + 8, count, 8, StringIndexEntryComparer);
  if (hit == nullptr) return -1;
  const uint32_t number = TRCReadBE32(static_cast<const uint8_t*>(hit) + 4);
  // A larger number would turn negative as an int and be confused with the -1 for an absent key.
  return number > 0x7FFFFFFFu ? -1 : int(number);
}

// Never returns null: a key, index or string that is not there leads to sFallback.
const char16_t* TRCLocale::GetWideLocalizedString(const char* key) {
  if (key == nullptr) key = "";
  const int number = FindStringIndex(stringIndex, stringIndexSize, key);
  const char16_t* s =
      number >= 0 && stringDatabase != nullptr ? LOCALE_getstr(stringDatabase, stringDatabaseSize, unsigned(number)) : nullptr;
  if (s != nullptr) return s;
  int i = 0;
  // Bytes are widened with their sign, so 0xE9 becomes 0xFFE9. Stopping at 1023 leaves room for
  // the terminator.
  for (; key[i] != '\0' && i < 1023; ++i) sFallback[i] = char16_t(int16_t(static_cast<signed char>(key[i])));
  sFallback[i] = 0;
  return sFallback;
}

// ---- images ------------------------------------------------------------------------

TRCIconLoader* TRCIconLoader::GetLoader() {
  static TRCIconLoader* sLoader = nullptr;
  if (sLoader == nullptr) sLoader = TRCMake<TRCIconLoader>();
  return sLoader;
}

namespace {

// Writes data and size only on success, and the block then belongs to the caller. The handle is
// closed whether or not the read worked.
bool ReadImage(const char* name, uint8_t** data, int* size) {
  HANDLE_def* handle = nullptr;
  if (name == nullptr || !FILESYS_opensync(name, FILEMODE_READ, sync_priority, &handle) || handle == nullptr) return false;
  const int n = FILESYS_sizesync(handle, sync_priority);
  auto* block = n > 0 ? static_cast<uint8_t*>(TRCAllocAlign(size_t(n), 32)) : nullptr;
  const bool ok = block != nullptr && FILESYS_readsync(handle, 0, block, n, sync_priority) == n;
  FILESYS_closesync(handle, sync_priority);
  if (!ok) {
    if (block != nullptr) TRCDelete(block);
    return false;
  }
  *data = block;
  *size = n;
  return true;
}

}  // namespace

int TRCIconLoader::LoadIcons() {
  // An image already held is not read again, so after a failed banner the next call keeps the icon
  // and tries the banner alone.
  if (mIcon == nullptr && !ReadImage(gInitInfo.iconFile, &mIcon, &mIconSize)) return -1;
  if (mBanner == nullptr && !ReadImage(gInitInfo.bannerFile, &mBanner, &mBannerSize)) return -1;
  return 0;
}
