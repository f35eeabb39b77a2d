/*
 * Checks at start-up whether the game's full set of save files would fit in the console's flash
 * memory, and reports the outcome through the library's BootcheckDone callback. Repeated Update
 * calls advance one step at a time: ask for the space, list the save directory, look for an
 * options file, perhaps offer autosave, then class the result. A shortage opens a one-button
 * dialog, and BootcheckDone runs only once that is answered; with class 0 it runs at once. Results
 * live in statics because the listing and dialog callbacks are plain functions with no object.
 */
#include "platform/requirements/TRCBootCheck.h"

#include <cstring>

#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateSave.h"
#include "platform/requirements/TRCUtility.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

int BootCheckState::sTotalBlocks = 0;
int32_t BootCheckState::sLastResult = 0;
uint32_t BootCheckState::sAnswer = 0;
// 0 means no shortage was found; 2 and 3 are the system's blocks and entries running out, 4 and 5
// the game's own.
int BootCheckState::eBootCheckResults = 0;
volatile int32_t BootCheckState::sListReceived = 0;
volatile int32_t BootCheckState::sListResult = 0;

namespace {

constexpr int kMessageSize = 2048;
constexpr int kBootDialogExtra = 5000;
char16_t sMessage[kMessageSize];

const char16_t* Str(const char* key) { return TRCLocale::GetLoc()->GetWideLocalizedString(key); }
// Rounds up to a multiple of 32: 33 gives 64, while 32 and 0 stay as they are.
int Round32(int n) { return (n + 31) & ~31; }

// A string formatted into a buffer of its own and appended.
void AppendFormatted(char16_t* out, const char* key, const char16_t* const* args, int count) {
  // Must start empty, because TRCAppend adds after whatever text is already there.
  char16_t format[512] = {};
  TRCAppend(format, 512, Str(key));
  char16_t piece[kMessageSize];
  TRCFormat(piece, kMessageSize, format, args, count);
  TRCAppend(out, kMessageSize, piece);
}

}  // namespace

const char* GetNextNANDFileName(const char* name, const char* end) {
  // The search is bounded by end, so a last name without a terminator yields null instead of a
  // read past the buffer.
  const void* zero = std::memchr(name, 0, size_t(end - name));
  if (zero == nullptr) return nullptr;
  const char* next = static_cast<const char*>(zero) + 1;
  return next < end ? next : nullptr;
}

// "007" gives 7; a name of another length or with a non-digit gives -1. The name must be
// terminated, which step 2 of Update checks first.
int BootCheckState::ConvertFileNameToHandle(const char* name) {
  if (std::strlen(name) != 3) return -1;
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

bool BootCheckState::IsOptions(const char* name) {
  if (gInitInfo.GetFileType == nullptr) return false;
  bool isOptions = false;
  gInitInfo.GetFileType(ConvertFileNameToHandle(name), isOptions);
  return isOptions;
}

void BootCheckState::ListDone(int32_t result, NANDCommandBlock*) {
  // The result is stored before the flag, since Update reads it as soon as it sees the flag set.
  sListResult = result;
  sListReceived = 1;
}

int BootCheckState::BlocksOfType(int type) const {
  // Header and body are rounded separately: 100 and 50 bytes count as 128 + 64 = 192, not 160.
  return TRC_CalculateBlocksFromBytes(Round32(gnSaveFileHeaderSize) + Round32(gInitInfo.fileTypeSizes[type]));
}

void BootCheckState::Update() {
  // Clamped so the loop stays within the per-type arrays; a negative count means no types.
  const int types = gInitInfo.fileTypeCount < 0 ? 0
                    : gInitInfo.fileTypeCount > kTRCMaxFileTypes ? kTRCMaxFileTypes
                                                                 : gInitInfo.fileTypeCount;
  switch (mStep) {
    case 0: {
      TRCUtilityManager::Instance()->UtilityStart(TRC_UTIL_FLASH);
      sLastResult = NAND_RESULT_OK;
      sAnswer = 0;
      sTotalBlocks = 0;
      uint32_t entries = 0;
      for (int i = 0; i < types; ++i) {
        // Counts every file the game may have, whether or not it exists yet: a type of 2 blocks
        // with 3 files adds 6 blocks and 3 entries.
        sTotalBlocks += BlocksOfType(i) * gInitInfo.fileTypeCounts[i];
        entries += uint32_t(gInitInfo.fileTypeCounts[i]);
      }
      if (!gMemCard.bannerExists) {
        sTotalBlocks += TRC_CalculateBlocksFromBytes(kTRCBannerBytes);
        entries += 1;
      }
      sLastResult = NANDCheck(uint32_t(sTotalBlocks), entries, &sAnswer);
      // The call can succeed and still report a shortage in sAnswer; either case skips the listing
      // and the autosave question.
      mStep = sLastResult != NAND_RESULT_OK || sAnswer != 0 ? 5 : 1;
      return;
    }
    case 1: {
      mDirEntries = 0;
      // With a null list this call only fetches the number of entries, which then limits the real
      // listing.
      sLastResult = NANDReadDir(gCurDirPath, nullptr, &mDirEntries);
      if (sLastResult != NAND_RESULT_OK) {
        mStep = 5;
        return;
      }
      std::memset(gFileNameList, 0, sizeof gFileNameList);
      mListed = mDirEntries < uint32_t(kTRCFileNameListNames) ? mDirEntries : uint32_t(kTRCFileNameListNames);
      // Cleared before the request goes out; clearing it afterwards could wipe a completion that
      // had already arrived and leave step 2 waiting forever.
      sListReceived = 0;
      gNandCommandBlock.userData = this;
      sLastResult = NANDReadDirAsync(gCurDirPath, gFileNameList, &mListed, ListDone, &gNandCommandBlock);
      mStep = sLastResult != NAND_RESULT_OK ? 5 : 2;
      return;
    }
    case 2: {
      if (!sListReceived) return;
      mOptionsFound = false;
      if (sListResult != NAND_RESULT_OK) {
        sLastResult = sListResult;
        mStep = 5;
        return;
      }
      const char* end = gFileNameList + sizeof gFileNameList;
      const char* name = gFileNameList;
      for (uint32_t i = 0; i < mListed && name != nullptr; ++i) {
        if (std::memchr(name, 0, size_t(end - name)) == nullptr) break;
        if (IsOptions(name)) {
          mOptionsFound = true;
          break;
        }
        name = GetNextNANDFileName(name, end);
      }
      mStep = 3;
      return;
    }
    case 3:
      if (gbAskAboutAutoSave && !mOptionsFound) {
        const char* yesNo[] = {"TRC_YES", "TRC_NO"};
        TRCOpenKeyDialog("BootcheckAutosaveAsk", Str("TRC_START_AUTOSAVE_ENABLE_ASK_USER"), AutosaveAskResults, 0,
                         yesNo, 2);
      }
      mStep = 5;
      return;
    case 5: {
      int resultClass = 0;
      if (sAnswer != 0) {
        // Only the first matching bit counts, so a lack of home blocks hides any other shortage
        // reported with it.
        if (sAnswer & NAND_CHECK_HOME_NOBLOCKS) resultClass = 4;
        else if (sAnswer & NAND_CHECK_HOME_NOENTRIES) resultClass = 5;
        else if (sAnswer & NAND_CHECK_SYSTEM_NOBLOCKS) resultClass = 2;
        else if (sAnswer & NAND_CHECK_SYSTEM_NOENTRIES) resultClass = 3;
      } else if (sLastResult != NAND_RESULT_OK) {
        TRCSetSystemError(sLastResult, nullptr);
      }
      // Stored before SetError, because BootCheckResults reads it, either straight away or when
      // the dialog closes.
      eBootCheckResults = resultClass;
      TRCStateMachine::GetSM()->SetState(TRC_STATE_STANDBY);
      SetError(resultClass);
      return;
    }
    default:
      return;
  }
}

void BootCheckState::AppendTypeLines(char16_t* out, int capacity) const {
  const TRC_LANG_DEF lang = TRCLayoutLanguage();
  const bool nameFirst =
      lang == TRC_LANG_FRENCH || lang == TRC_LANG_GERMAN || lang == TRC_LANG_ITALIAN || lang == TRC_LANG_JAPANESE;
  const int types = gInitInfo.fileTypeCount < 0 ? 0
                    : gInitInfo.fileTypeCount > kTRCMaxFileTypes ? kTRCMaxFileTypes
                                                                 : gInitInfo.fileTypeCount;
  for (int i = 0; i < types; ++i) {
    // This is the size of one file of the type, not multiplied by its file count as the total in
    // step 0 is.
    int blocks = BlocksOfType(i);
    if (!gMemCard.bannerExists) blocks += TRC_CalculateBlocksFromBytes(kTRCBannerBytes);
    const int display = TRC_CalculateDisplayBlocksFromBlocks(blocks);
    char16_t count[12];
    TRCNumber(count, display);
    const char16_t* name = gInitInfo.fileTypeNames[i];
    // The argument order follows the language: French gets the name then the count, English the
    // count then the name.
    const char16_t* args[2] = {nameFirst ? name : count, nameFirst ? count : name};
    AppendFormatted(out, display == 1 ? "TRC_REQUIRES_SB_BLOCK" : "TRC_REQUIRES_SB_BLOCKS", args, 2);
    TRCAppendAscii(out, capacity, "\n");
  }
}

void BootCheckState::SetError(int resultClass) {
  if (resultClass == 0) {
    BootCheckResults(0);
    return;
  }
  const char16_t* game = gInitInfo.gameName;
  const bool japanese = TRCLayoutLanguage() == TRC_LANG_JAPANESE;
  const char16_t* twice[2] = {game, game};
  const char16_t* gameAndMenu[2] = {game, gInitInfo.mainMenuName};
  const char* button = "TRC_CONTINUE";
  const char* name = "";
  sMessage[0] = 0;
  switch (resultClass) {
    case 2: {
      name = "BootCheckFailNoSpaceSystemBlocks";
      uint32_t files = 0;
      // A failed read counts as few files, so the button then offers to continue without saving.
      const bool many = NANDReadDir(gCurDirPath, nullptr, &files) == NAND_RESULT_OK && files >= 2;
      button = gInitInfo.mentionExistingData && many ? "TRC_CONTINUE" : "TRC_CONTINUE_NOSAVE";
      TRCAppend(sMessage, kMessageSize, Str("TRC_BOOTCHECKFAILED_NOSPACE_SYSTEM"));
      if (gInitInfo.mentionExistingData) {
        TRCAppendAscii(sMessage, kMessageSize, " ");
        const char16_t* args[1] = {game};
        AppendFormatted(sMessage, "TRC_EXISTING_DATA", args, 1);
      }
      TRCAppendAscii(sMessage, kMessageSize, "\n\n");
      AppendTypeLines(sMessage, kMessageSize);
      TRCAppendAscii(sMessage, kMessageSize, "\n");
      TRCAppend(sMessage, kMessageSize, Str("TRC_BOOTCHECK_DELETE_INSTRUCTIONS_SYSTEM"));
      break;
    }
    case 3:
      name = "BootCheckFailNoSpaceSystemInodes";
      button = "TRC_CONTINUE_NOSAVE";
      TRCAppend(sMessage, kMessageSize, Str("TRC_BOOTCHECKFAILED_NOSPACE_SYSTEM_INODES"));
      break;
    case 4:
      name = "BootCheckFailNoSpaceGameBlocks";
      AppendFormatted(sMessage, "TRC_BOOTCHECKFAILED_NOSPACE_GAME", twice, 2);
      TRCAppendAscii(sMessage, kMessageSize, "\n\n");
      AppendTypeLines(sMessage, kMessageSize);
      TRCAppendAscii(sMessage, kMessageSize, "\n");
      AppendFormatted(sMessage, "TRC_BOOTCHECK_DELETE_INSTRUCTIONS_GAME", gameAndMenu, 2);
      break;
    case 5:
      name = "BootCheckFailNoSpaceGameInodes";
      AppendFormatted(sMessage, "TRC_BOOTCHECKFAILED_NOSPACE_GAME", twice, japanese ? 0 : 2);
      TRCAppendAscii(sMessage, kMessageSize, "\n");
      AppendFormatted(sMessage, "TRC_BOOTCHECK_DELETE_INSTRUCTIONS_GAME", gameAndMenu, japanese ? 0 : 2);
      break;
    default:
      return;
  }
  const char* buttons[1] = {button};
  TRCOpenKeyDialog(name, sMessage, BootCheckResults, 0, buttons, 1, kBootDialogExtra);
}

void BootCheckState::BootCheckResults(int r) {
  if (r == 1) {
    // Video settings take effect only after a flush and the next retrace, so the wait makes the
    // screen black before leaving for the menu.
    VISetBlack(1);
    VISetGamma(VI_GM_1_0);
    VIFlush();
    VIWaitForRetrace();
    OSReturnToMenu();
  }
  if (gInitInfo.BootcheckDone != nullptr) gInitInfo.BootcheckDone(eBootCheckResults == 0 ? 1 : 0);
  // Pairs with the UtilityStart in step 0, so the flash utility stays marked as running while a
  // shortage dialog is open.
  TRCUtilityManager::Instance()->UtilityStop(TRC_UTIL_FLASH);
}

void BootCheckState::AutosaveAskResults(int r) {
  // Results follow the button order given in step 3: 0 is yes, 1 is no. Other values leave the
  // autosave setting alone.
  if (r == 0) {
    if (gInitInfo.SetAutoEnabled != nullptr) gInitInfo.SetAutoEnabled(1);
    const char* cont[] = {"TRC_CONTINUE"};
    TRCOpenKeyDialog("BootcheckAutosaveWarn", Str("TRC_START_AUTOSAVE_WARN"), AutosaveWarnResults, 0, cont, 1);
    if (gInitInfo.StartAnimation != nullptr) gInitInfo.StartAnimation();
  } else if (r == 1 && gInitInfo.SetAutoEnabled != nullptr) {
    gInitInfo.SetAutoEnabled(0);
  }
}

void BootCheckState::AutosaveWarnResults(int) {
  // Ends the animation that AutosaveAskResults started along with the warning, whatever the
  // dialog's result.
  if (gInitInfo.StopAnimation != nullptr) gInitInfo.StopAnimation();
}
