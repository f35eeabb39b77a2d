// The requirement library: the game's saves, loads and deletions in flash memory
// and the start-up space check, done the way the console maker requires, with
// every message a dialog of the root UI movie. The game starts it once with a
// TRC_InitInfo and hears every result through the record's callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "sdk/nand/nand.h"

namespace VornGL {
class RenderContext;
}

enum TRC_LANG_DEF : int32_t {
  TRC_LANG_ENGLISH = 1000,
  TRC_LANG_FRENCH = 1001,
  TRC_LANG_GERMAN = 1002,
  TRC_LANG_ITALIAN = 1003,
  TRC_LANG_JAPANESE = 1004,
  TRC_LANG_SPANISH = 1005,
  TRC_LANG_DUTCH = 1006,
  TRC_LANG_KOREAN = 1007,
  TRC_LANG_CHINESE = 1008,
  TRC_LANG_RUSSIAN = 1009,
  TRC_LANG_PORTUGUESE = 1010,
  TRC_LANG_LATAM_SPANISH = 1011,
};

// 0 unattended (no progress dialog, no dialog on success), 1 attended.
enum TRC_SAVETYPE : int32_t { TRC_SAVE_UNATTENDED = 0, TRC_SAVE_ATTENDED = 1 };
enum TRC_LOADTYPE : int32_t { TRC_LOAD_UNATTENDED = 0, TRC_LOAD_ATTENDED = 1 };
enum TRC_DELETETYPE : int32_t { TRC_DELETE_UNATTENDED = 0, TRC_DELETE_ATTENDED = 1 };
enum TRC_ERROR_DEF : int32_t { TRC_ERROR_FAILURE = 1, TRC_ERROR_SUCCESS = 2 };
enum TRC_UTILITY_DEF : int32_t {
  TRC_UTIL_FLASH = 0,
  TRC_UTIL_DIALOG = 1,
  TRC_UTIL_KEYBOARD = 2,
  TRC_UTIL_UNUSED = 3,
  TRC_UTIL_MOVIE = 4,
  TRC_UTIL_SAVELOAD_SCREEN = 5,
};
constexpr int kTRCUtilityCount = 6;

constexpr int kTRCMaxFileTypes = 16;

struct TRC_InitInfo {
  bool useConsoleLanguage = false;
  const char* stringFolder = nullptr;
  int fileTypeCount = 0;
  int fileTypeSizes[kTRCMaxFileTypes] = {};
  const char* iconFile = nullptr;
  const char* bannerFile = nullptr;
  const char16_t* bannerTitle = nullptr;
  const char16_t* bannerComment = nullptr;
  const char16_t* gameName = nullptr;
  const char16_t* fileTypeNames[kTRCMaxFileTypes] = {};
  int fileTypeCounts[kTRCMaxFileTypes] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const char16_t* mainMenuName = nullptr;
  const char* keyboardFolder = nullptr;
  int keyboardHeapSize = 0x600000;
  bool mentionExistingData = true;
  VornGL::RenderContext* renderContext = nullptr;
  void (*SetAutoEnabled)(int on) = nullptr;
  int (*GetAutoEnabled)() = nullptr;
  void (*GetDataSave)(void** data, int* size, const char** summary, const char** description,
                      const char16_t** typeName) = nullptr;
  void (*SaveResults)(int ok, int file) = nullptr;
  void (*SetDataLoad)(void** data, int* size) = nullptr;
  void (*LoadResults)(int ok, int file) = nullptr;
  void (*SetLanguage)(TRC_LANG_DEF) = nullptr;
  TRC_LANG_DEF (*GetLanguage)() = nullptr;
  const char* (*GetFileTypeName)(int type) = nullptr;
  void (*BootcheckDone)(int ok) = nullptr;
  void (*unused1)() = nullptr;
  void* (*New)(size_t size) = nullptr;
  void (*Delete)(void* block) = nullptr;
  void* (*AllocAlign)(size_t size, int alignment) = nullptr;
  void (*DeleteDone)(int ok) = nullptr;
  void (*AutocheckDone)() = nullptr;
  void (*FileListResults)(TRC_ERROR_DEF error, int count) = nullptr;
  bool (*GetFileType)(int handle, bool& isOptions) = nullptr;
  void (*unused2)() = nullptr;
  void (*print)(const char* format, ...);
  void (*StartAnimation)() = nullptr;
  void (*StopAnimation)() = nullptr;
  void (*UtilStart)(TRC_UTILITY_DEF) = nullptr;
  void (*UtilStop)(TRC_UTILITY_DEF) = nullptr;

  TRC_InitInfo();
};

void TRCNoPrint(const char* format, ...);

// ---- entry functions -----------------------------------------------------------
void TRC_InitTRCSystem(TRC_InitInfo& info);
void TRC_LoadLocale();
void TRC_LoadIcons();
bool TRC_FilesLoaded();
void TRC_Validate();
void TRC_Update(int ms);
void TRC_Save(int file, TRC_SAVETYPE type);
void TRC_StartAutoSave(int file);
void TRC_Load(int file, TRC_LOADTYPE type);
void TRC_StartAutoLoad(int file);
void TRC_Delete(int file, TRC_DELETETYPE type, bool corrupt);
void TRC_StartBootCheck(bool askAboutAutosave);
int TRC_GetNumberFiles();
// The header of a save file (valid until the next header read or save), or null.
const uint8_t* TRC_GetFileHeader(int file, bool* corrupt);
void TRC_SetDebugPrintFunc(void (*print)(const char* format, ...));
TRC_LANG_DEF TRC_GetOSLanguage();
int TRC_CalculateBlocksFromBytes(int bytes);
int TRC_CalculateDisplayBlocksFromBlocks(int blocks);
int TRC_CalculateDisplayBlocksFromBytes(int bytes);

// ---- the library's shared state ------------------------------------------------------
constexpr int kTRCBlockBytes = 16384;
constexpr int kTRCBannerBytes = int(NAND_BANNER_SIZE);
constexpr int kTRCHeaderSize = 0xC0;
constexpr int kTRCSummarySize = 128;
constexpr int kTRCPathSize = 64;
constexpr const char* kTRCBannerName = "banner.bin";
constexpr const char* kTRCTempDir = "/tmp";
constexpr int kTRCFileNameListSize = 1300;
constexpr int kTRCFileNameListNames = 100;

struct TRCMemCard {
  char homeDir[kTRCPathSize];
  bool bannerExists;
  NANDBanner banner;
};

extern TRC_InitInfo gInitInfo;
extern TRC_SAVETYPE gSaveType;
extern TRC_LOADTYPE gLoadType;
extern TRC_DELETETYPE gDeleteType;
extern bool gbDeletingCorrupt;
extern int gLastOperation;  // 0 save, 1 load
extern bool gbAskAboutAutoSave;
extern uint8_t* gpSaveFileHeader;
extern int gnSaveFileHeaderSize;
extern bool gbTRCSystemInitialized;
extern bool sbIconsLoaded;
extern bool sbLocaleLoaded;
extern bool gbNANDStarted;
extern char gCurDirPath[kTRCPathSize];
extern TRCMemCard gMemCard;
extern NANDCommandBlock gNandCommandBlock;
extern char gFileNameList[kTRCFileNameListSize];

// Every allocation of the library goes through the init record's allocators.
void* TRCNew(size_t size);
void TRCDelete(void* block);
void* TRCAllocAlign(size_t size, int alignment);

template <typename T>
T* TRCMake() {
  void* p = TRCNew(sizeof(T));
  return p != nullptr ? new (p) T() : nullptr;
}

// The save file name of an index, "%03d"; false (name empty) outside 0 to 999,
// which would not fit the three digits.
bool TRCFileName(int file, char name[4]);

// ---- UCS-2 text ------------------------------------------------------------------
int TRCStrLen(const char16_t* s);
// Appends as much of piece as fits in a buffer of capacity units, terminator
// included.
void TRCAppend(char16_t* out, int capacity, const char16_t* piece);
void TRCAppendAscii(char16_t* out, int capacity, const char* piece);
// Formats into a buffer of capacity units: each "%s" or "%d" (with an optional
// "l" between) takes the next argument as text, "%%" is a percent sign; a
// directive without an argument left stays as it is.
void TRCFormat(char16_t* out, int capacity, const char16_t* format, const char16_t* const* args, int count);
void TRCNumber(char16_t out[12], int value);

// The language that lays messages out: the game's answer, else the strings'.
TRC_LANG_DEF TRCLayoutLanguage();
