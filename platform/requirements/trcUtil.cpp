/*
 * Keeps the library's shared globals and turns the game's calls into work for one state machine.
 * TRC_InitTRCSystem comes first: it copies the game's record, starts NAND, builds the banner and
 * allocates the save header buffer. Save, load, delete and boot check then store their parameters
 * in globals or in the machine and switch its state; the work itself advances as TRC_Update passes
 * in elapsed time. Memory requests go to the record's hooks, or to MemMgr where a hook is null.
 * The text helpers at the end build UCS-2 messages in buffers of fixed capacity.
 */
#include "platform/requirements/trcUtil.h"

#include <cstdio>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/abortmsg.h"
#include "platform/requirements/TRCBootCheck.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateLoad.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCStateSave.h"
#include "sdk/sc/sc.h"

TRC_InitInfo gInitInfo;
TRC_SAVETYPE gSaveType = TRC_SAVE_UNATTENDED;
TRC_LOADTYPE gLoadType = TRC_LOAD_UNATTENDED;
TRC_DELETETYPE gDeleteType = TRC_DELETE_UNATTENDED;
bool gbDeletingCorrupt = false;
int gLastOperation = 0;
bool gbAskAboutAutoSave = false;
uint8_t* gpSaveFileHeader = nullptr;
int gnSaveFileHeaderSize = 0;
bool gbTRCSystemInitialized = false;
bool sbIconsLoaded = false;
bool sbLocaleLoaded = false;
bool gbNANDStarted = false;
char gCurDirPath[kTRCPathSize] = {};
TRCMemCard gMemCard = {};
NANDCommandBlock gNandCommandBlock = {};
char gFileNameList[kTRCFileNameListSize] = {};

void TRCNoPrint(const char*, ...) {}

// The constructor sets print because the struct gives that field no default; messages can
// therefore be printed before TRC_InitTRCSystem has run.
TRC_InitInfo::TRC_InitInfo() : print(TRCNoPrint) {}

// ---- memory --------------------------------------------------------------------------

void* TRCNew(size_t size) {
  if (gInitInfo.New != nullptr) return gInitInfo.New(size);
  return MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::PoolType(0), MemMgr::ALLOC_BOTTOM, "TRC");
}

void TRCDelete(void* block) {
  if (block == nullptr) return;
  // The route depends on whether the Delete hook is set now, not on where the block came from. The
  // allocation hooks and Delete must therefore be supplied together and not change while blocks
  // are live.
  if (gInitInfo.Delete != nullptr) {
    gInitInfo.Delete(block);
    return;
  }
  MemMgr::Free(block);
}

void* TRCAllocAlign(size_t size, int alignment) {
  if (gInitInfo.AllocAlign != nullptr) return gInitInfo.AllocAlign(size, alignment);
  return MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::PoolType(0), MemMgr::ALLOC_BOTTOM, alignment, 0,
                       "TRC");
}

// ---- start-up ------------------------------------------------------------------------

void TRC_InitTRCSystem(TRC_InitInfo& info) {
  // This is a shallow copy: strings such as stringFolder, which TRC_LoadLocale reads later, must
  // outlive this call.
  gInitInfo = info;
  if (gInitInfo.print == nullptr) gInitInfo.print = TRCNoPrint;
  if (gInitInfo.useConsoleLanguage && gInitInfo.SetLanguage != nullptr) gInitInfo.SetLanguage(TRC_GetOSLanguage());
  // A repeated call replaces the record but does not start NAND or rebuild the banner again. After
  // a failed NANDInit the flag stays false, so another call would retry.
  if (!gbNANDStarted) {
    const int32_t r = NANDInit();
    if (r != NAND_RESULT_OK) {
      gInitInfo.print("NANDInit failed: %d\n", r);
      HALX_abortmessage("Cannot continue\n");
      return;
    }
    gbNANDStarted = true;
    if (NANDGetCurrentDir(gCurDirPath) != NAND_RESULT_OK) gInitInfo.print("NANDGetCurrentDir failed\n");
    char16_t title[32] = {}, comment[32] = {};
    // Stopping at 31 units leaves the last element of the zeroed array as terminator; a null title
    // gives an empty one.
    for (int i = 0; i < 31 && gInitInfo.bannerTitle != nullptr && gInitInfo.bannerTitle[i] != 0; ++i)
      title[i] = gInitInfo.bannerTitle[i];
    for (int i = 0; i < 31 && gInitInfo.bannerComment != nullptr && gInitInfo.bannerComment[i] != 0; ++i)
      comment[i] = gInitInfo.bannerComment[i];
    NANDInitBanner(&gMemCard.banner, 0x10, title, comment);
    gMemCard.bannerExists = CheckBannerFile();
  }
  if (gpSaveFileHeader == nullptr) {
    gnSaveFileHeaderSize = kTRCHeaderSize;
    // NAND transfers need buffers on 32-byte boundaries, hence the aligned allocator. The buffer
    // is kept across repeated calls.
    gpSaveFileHeader = static_cast<uint8_t*>(TRCAllocAlign(size_t(gnSaveFileHeaderSize), 32));
    gInitInfo.print("gnSaveFileHeaderSize %d\n", gnSaveFileHeaderSize);
  }
  gbTRCSystemInitialized = true;
}

void TRC_LoadLocale() {
  TRCLocale* loc = TRCLocale::GetLoc();
  if (gInitInfo.GetLanguage != nullptr) loc->SetLanguage(gInitInfo.GetLanguage());
  loc->SetPath(gInitInfo.stringFolder);
  loc->LoadLocaleFile();
  sbLocaleLoaded = true;
}

void TRC_LoadIcons() { sbIconsLoaded = TRCIconLoader::GetLoader()->LoadIcons() == 0; }
bool TRC_FilesLoaded() { return sbIconsLoaded && sbLocaleLoaded; }
void TRC_Validate() {}

void TRC_Update(int ms) {
  // Updating before a state machine exists does nothing, whereas the operations below use GetSM()
  // unchecked and need one.
  if (TRCStateMachine* sm = TRCStateMachine::GetSM()) sm->Update(ms);
}

// ---- operations ----------------------------------------------------------------------

void TRC_Save(int file, TRC_SAVETYPE type) {
  // The type is stored before SetState so that code run by the state change already sees it; load
  // and delete do the same.
  gSaveType = type;
  TRCStateMachine::GetSM()->mFileIndex = file;
  TRCStateMachine::GetSM()->SetState(TRC_STATE_SAVE);
}

void TRC_StartAutoSave(int file) {
  // Without the GetAutoEnabled hook, or when it returns 0, no save starts and the state machine is
  // left alone.
  if (gInitInfo.GetAutoEnabled != nullptr && gInitInfo.GetAutoEnabled()) TRC_Save(file, TRC_SAVE_UNATTENDED);
}

void TRC_Load(int file, TRC_LOADTYPE type) {
  gLoadType = type;
  TRCStateMachine::GetSM()->SetState(TRC_STATE_LOAD);
  TRCStateMachine::GetSM()->mFileIndex = file;
}

// Unlike TRC_StartAutoSave, this does not consult GetAutoEnabled.
void TRC_StartAutoLoad(int file) { TRC_Load(file, TRC_LOAD_UNATTENDED); }

void TRC_Delete(int file, TRC_DELETETYPE type, bool corrupt) {
  gDeleteType = type;
  gbDeletingCorrupt = corrupt;
  TRCStateMachine::GetSM()->SetState(TRC_STATE_DELETE);
  TRCStateMachine::GetSM()->mFileIndex = file;
}

void TRC_StartBootCheck(bool askAboutAutosave) {
  gbAskAboutAutoSave = askAboutAutosave;
  if (gInitInfo.GetLanguage != nullptr) {
    TRCLocale* loc = TRCLocale::GetLoc();
    const TRC_LANG_DEF language = gInitInfo.GetLanguage();
    if (language != loc->GetLanguage()) {
      loc->SetLanguage(language);
      // The file is read here only if the language changed and neither string table is present;
      // with a table loaded, the change goes no further than SetLanguage.
      if (TRCLocale::stringDatabase == nullptr && TRCLocale::stringIndex == nullptr) loc->LoadLocaleFile();
    }
  }
  TRCStateMachine::GetSM()->SetState(TRC_STATE_BOOTCHECK);
}

int TRC_GetNumberFiles() { return GetFilesState::GetNumFiles(); }

const uint8_t* TRC_GetFileHeader(int file, bool* corrupt) { return LoadState::GetFileHeader(file, corrupt); }

void TRC_SetDebugPrintFunc(void (*print)(const char* format, ...)) {
  // Null becomes the silent printer because callers here invoke print without testing it.
  gInitInfo.print = print != nullptr ? print : TRCNoPrint;
}

TRC_LANG_DEF TRC_GetOSLanguage() {
  switch (SCGetLanguage()) {
    case SC_LANG_JAPANESE: return TRC_LANG_JAPANESE;
    case SC_LANG_ENGLISH: return TRC_LANG_ENGLISH;
    case SC_LANG_GERMAN: return TRC_LANG_GERMAN;
    case SC_LANG_FRENCH: return TRC_LANG_FRENCH;
    case SC_LANG_SPANISH: return TRC_LANG_SPANISH;
    case SC_LANG_ITALIAN: return TRC_LANG_ITALIAN;
    case SC_LANG_DUTCH: return TRC_LANG_DUTCH;
    default: return TRC_LANG_ENGLISH;
  }
}

namespace {
// Rounds up, and widens to 64 bits so that adding d - 1 cannot overflow near the int limit. With d
// = 16384, 16384 bytes give 1 and 16385 give 32768 / 16384 = 2; zero or negative input gives 0.
int CeilDiv(int n, int d) { return n <= 0 ? 0 : int((int64_t(n) + d - 1) / d); }
}  // namespace

int TRC_CalculateBlocksFromBytes(int bytes) { return CeilDiv(bytes, kTRCBlockBytes); }
int TRC_CalculateDisplayBlocksFromBlocks(int blocks) { return CeilDiv(blocks, 8); }
int TRC_CalculateDisplayBlocksFromBytes(int bytes) { return CeilDiv(bytes, 262144); }

bool TRCFileName(int file, char name[4]) {
  name[0] = '\0';
  if (file < 0 || file > 999) {
    gInitInfo.print("TRC: file index %d has no three-digit name\n", file);
    return false;
  }
  // File 7 becomes "007"; three digits and the terminator fill the four bytes exactly.
  std::snprintf(name, 4, "%03d", file);
  return true;
}

// ---- UCS-2 text ------------------------------------------------------------------------

int TRCStrLen(const char16_t* s) {
  int n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

void TRCAppend(char16_t* out, int capacity, const char16_t* piece) {
  // The buffer must already hold a terminated string, since appending starts at its end. With
  // capacity 8 and 5 units present, two more fit and the terminator takes index 7.
  int at = TRCStrLen(out);
  for (int i = 0; piece != nullptr && piece[i] != 0 && at < capacity - 1; ++i) out[at++] = piece[i];
  if (at < capacity) out[at] = 0;
}

void TRCAppendAscii(char16_t* out, int capacity, const char* piece) {
  int at = TRCStrLen(out);
  // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (int i = 0; piece != nullptr && piece[i] != '\0' && at < capacity - 1; ++i)
    out[at++] = char16_t(static_cast<unsigned char>(piece[i]));
  if (at < capacity) out[at] = 0;
}

void TRCNumber(char16_t out[12], int value) {
  char text[12];
  std::snprintf(text, sizeof text, "%d", value);
  // The append looks for an existing terminator, so the caller's uninitialised buffer needs one
  // first. Twelve units hold the longest value, "-2147483648", with its terminator.
  out[0] = 0;
  TRCAppendAscii(out, 12, text);
}

void TRCFormat(char16_t* out, int capacity, const char16_t* format, const char16_t* const* args, int count) {
  if (capacity <= 0) return;
  int at = 0, next = 0;
  auto put = [&](char16_t c) {
    // Units beyond the capacity are dropped, which keeps at no higher than capacity - 1 and leaves
    // room for the final terminator.
    if (at < capacity - 1) out[at++] = c;
  };
  for (int i = 0; format != nullptr && format[i] != 0; ++i) {
    if (format[i] != u'%') {
      put(format[i]);
      continue;
    }
    if (format[i + 1] == u'%') {
      put(u'%');
      ++i;
      continue;
    }
    int j = i + 1;
    if (format[j] == u'l') ++j;
    if ((format[j] == u's' || format[j] == u'd') && next < count) {
      // Argument text is copied without being scanned, so a percent sign inside it stays literal.
      // A null argument prints nothing but still uses up its place.
      for (const char16_t* a = args[next++]; a != nullptr && *a != 0; ++a) put(*a);
      // Moves to the directive's last letter, and the loop's ++i steps past it: for "%ls" at index
      // 4, j is 6 and scanning resumes at 7.
      i = j;
      continue;
    }
    // Only the percent sign is written here; the letters after it follow as ordinary text on later
    // passes. A lone percent sign at the end of the format also lands here.
    put(format[i]);
  }
  out[at] = 0;
}

TRC_LANG_DEF TRCLayoutLanguage() {
  // The hook is asked on each call, so a language change in the game shows at once, even before
  // the locale has been told.
  return gInitInfo.GetLanguage != nullptr ? gInitInfo.GetLanguage() : TRCLocale::GetLoc()->GetLanguage();
}
