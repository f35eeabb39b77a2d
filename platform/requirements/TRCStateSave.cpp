/*
 * Writes a save to flash across several Update calls and reports the outcome in dialogs. Start
 * gathers the game's data, checks the space and begins the body write; WriteDone records its
 * result; End closes the file, has Publish move it into place and picks a result class for
 * SetError. The machine returns to Standby while dialogs may still be open, so their static
 * callbacks carry the flow on to Finish, which tells the game and stops the flash utility. A
 * missing banner is written after a successful save.
 */
#include "platform/requirements/TRCStateSave.h"

#include <cstdio>
#include <cstring>

#include "foundation/system/crc.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateLoad.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

namespace {

constexpr int kMessageSize = 1024;
char16_t sMessage[kMessageSize];
// Kept so that SaveConfirmResetResults can open the same shortage dialog again.
int sLastClass = 0;

// The static callbacks get no object and find theirs here; the cast holds because GetSM puts a
// SaveState in this slot.
SaveState* Me() { return static_cast<SaveState*>(TRCStateMachine::GetSM()->GetState(TRC_STATE_SAVE)); }
const char16_t* Str(const char* key) { return TRCLocale::GetLoc()->GetWideLocalizedString(key); }

// A string's text copied, so that the next lookup of a missing key cannot
// change it.
struct Text {
  explicit Text(const char* key) {
    // TRCAppend adds to what is already there, so the array must start as an empty string.
    s[0] = 0;
    TRCAppend(s, 256, Str(key));
  }
  char16_t s[256];
};

// The sentence is formatted in a buffer of its own and then appended, which keeps the text already
// in out. The capacity passed on is kMessageSize, so out must be that large.
void AppendExistingData(char16_t* out) {
  if (!gInitInfo.mentionExistingData) return;
  TRCAppendAscii(out, kMessageSize, " ");
  char16_t piece[kMessageSize];
  const char16_t* args[] = {gInitInfo.gameName};
  TRCFormat(piece, kMessageSize, Text("TRC_EXISTING_DATA").s, args, 1);
  TRCAppend(out, kMessageSize, piece);
}

}  // namespace

uint32_t TRCReadBE32(const uint8_t* p) {
  // Each byte is widened before its shift, as a first byte of 0x80 or more would not fit a signed
  // int. The bytes 00 00 00 C0 give 192.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void TRCWriteBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

uint32_t TRCHeaderChecksum(const uint8_t* header) {
  uint8_t copy[kTRCHeaderSize];
  std::memcpy(copy, header, sizeof copy);
  // The eight bytes cover both checksums, at 0x80 and 0x84. Working on a copy leaves the caller's
  // header as it was, and Start may fill in the body checksum after this one.
  std::memset(copy + kTRCHeaderChecksum, 0, 8);
  return MEM_crc32(copy, kTRCHeaderSize);
}

void TRCTempPath(char out[kTRCPathSize], const char* name) { std::snprintf(out, kTRCPathSize, "%s/%s", kTRCTempDir, name); }

// ---- system errors -------------------------------------------------------------------

void TRCSetSystemError(long code, const TFileData* file) {
  // The strings must be loaded before the first lookup, since an error can come before anything
  // else has needed them.
  if (!sbLocaleLoaded) TRC_LoadLocale();
  const char* continueKey[] = {"TRC_CONTINUE"};
  auto show = [&](const char16_t* message) { TRCOpenKeyDialog("SystemError", message, [](int) {}, 0, continueKey, 1); };
  switch (code) {
    case NAND_RESULT_CORRUPT:
      show(Str("TRC_SYSTEMCORRUPT"));
      break;
    case NAND_RESULT_ECC_CRIT:
    case NAND_RESULT_AUTHENTICATION:
      if (file != nullptr && file->name != nullptr) LoadState::SetCorrupt(file->name);
      break;
    case NAND_RESULT_MAXBLOCKS: {
      // With no file named the count is the least a file can take.
      const int blocks = file != nullptr ? file->displayBlocks : 1;
      Text word(blocks == 1 ? "TRC_BLOCK" : "TRC_BLOCKS");
      char16_t count[12];
      TRCNumber(count, blocks);
      const TRC_LANG_DEF lang = TRCLayoutLanguage();
      const bool wordFirst = lang == TRC_LANG_GERMAN || lang == TRC_LANG_ITALIAN;
      // The order of the arguments follows the language: for 3 blocks German and Italian get the
      // word and then "3", the others "3" and then the word.
      const char16_t* args[2] = {wordFirst ? word.s : count, wordFirst ? count : word.s};
      TRCFormat(sMessage, kMessageSize, Text("TRC_SYSTEMMAXBLOCKS").s, args, 2);
      show(sMessage);
      break;
    }
    case NAND_RESULT_MAXFILES:
      show(Str("TRC_SYSTEMMAXFILES"));
      break;
    default:
      break;
  }
}

// False means either that the banner is missing, which shows no dialog, or that the flash failed,
// which goes to TRCSetSystemError.
bool CheckBannerFile() {
  if (gMemCard.homeDir[0] == '\0') {
    const int32_t r = NANDGetHomeDir(gMemCard.homeDir);
    if (r != NAND_RESULT_OK) {
      // An empty path marks the home folder as not yet known, so the next call asks again.
      gMemCard.homeDir[0] = '\0';
      TRCSetSystemError(r, nullptr);
      return false;
    }
  }
  char path[kTRCPathSize * 2];
  std::snprintf(path, sizeof path, "%s/%s", gMemCard.homeDir, kTRCBannerName);
  NANDStatus status;
  const int32_t r = NANDGetStatus(path, &status);
  if (r == NAND_RESULT_OK) return true;
  if (r != NAND_RESULT_NOEXISTS) TRCSetSystemError(r, nullptr);
  return false;
}

// ---- saving --------------------------------------------------------------------------

void SaveState::WriteDone(int32_t result, NANDCommandBlock*) {
  SaveState* s = Me();
  // The result goes in before the flag, because Update moves on to End as soon as it sees
  // mReceived.
  s->mAsyncResult = result;
  s->mReceived = 1;
}

// Step 0 starts, step 1 waits for the body write and step 2 ends. The last test stands apart from
// the chain so that a Start that stops early, or a write found finished, reaches End in the same
// call.
void SaveState::Update() {
  if (mStep == 0) {
    Start();
  } else if (mStep == 1) {
    if (mReceived) mStep = 2;
  }
  if (mStep == 2) End();
}

void SaveState::Start() {
  gLastOperation = 0;
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  // Stopped again in Finish, once the last dialog has been answered.
  u->UtilityStart(TRC_UTIL_FLASH);
  mOpened = mFailed = mShortage = mHaveCode = false;
  mAnswer = 0;
  mReceived = 0;
  mAsyncResult = 0;
  mBody = nullptr;
  mBodySize = 0;
  mTypeName = nullptr;
  mDisplayBlocks = 0;
  mTempPath[0] = '\0';
  if (gSaveType == TRC_SAVE_ATTENDED) TRCOpenKeyDialog("TRCSaving", Str("TRC_SAVE_WARNING"), nullptr, 0, nullptr, 0);
  // Assume the end: each early return below leaves step 2 and so goes to End. Step 1 is set only
  // when the body write is under way.
  mStep = 2;
  // NAND_RESULT_OK here means a failure without a flash code: End then shows the save failure
  // alone, with no system error.
  auto fail = [&](int32_t code) {
    mFailed = true;
    mCode = code;
    mHaveCode = code != NAND_RESULT_OK;
  };
  if (!TRCFileName(TRCStateMachine::GetSM()->mFileIndex, mFileName)) return fail(NAND_RESULT_OK);

  void* data = nullptr;
  const char* summary = nullptr;
  const char* description = nullptr;
  // Gives the type name an empty text in case the game has no GetDataSave or leaves the name
  // unset.
  static const char16_t kNoName[] = {0};
  mTypeName = kNoName;
  if (gInitInfo.GetDataSave != nullptr) gInitInfo.GetDataSave(&data, &mBodySize, &summary, &description, &mTypeName);
  mBody = static_cast<const uint8_t*>(data);
  if (mBody == nullptr || mBodySize <= 0 || gpSaveFileHeader == nullptr) return fail(NAND_RESULT_OK);

  const int fileBytes = gnSaveFileHeaderSize + mBodySize;
  int blocks = TRC_CalculateBlocksFromBytes(fileBytes);
  mDisplayBlocks = TRC_CalculateDisplayBlocksFromBytes(fileBytes);
  uint32_t entries = 1;
  // The first save also has to make room for the banner, which takes blocks and an entry of its
  // own; the count shown to the player then includes it.
  if (!gMemCard.bannerExists) {
    blocks += TRC_CalculateBlocksFromBytes(kTRCBannerBytes);
    entries = 2;
    mDisplayBlocks = TRC_CalculateDisplayBlocksFromBlocks(blocks);
  }
  // The old file stays until the new one has replaced it: the whole memory must
  // hold both while the new one is written, the home folder only what it holds
  // once the old one is gone.
  int oldBlocks = 0;
  uint32_t oldEntries = 0;
  NANDFileInfo old;
  int32_t r = NANDOpen(mFileName, &old, NAND_ACCESS_READ);
  if (r == NAND_RESULT_OK) {
    uint32_t length = 0;
    r = NANDGetLength(&old, &length);
    // The file is closed even when its length could not be read, and the first error is the one
    // kept.
    const int32_t closed = NANDClose(&old);
    if (r == NAND_RESULT_OK) r = closed;
    if (r != NAND_RESULT_OK) return fail(r);
    oldBlocks = TRC_CalculateBlocksFromBytes(int(length));
    oldEntries = 1;
  } else if (r != NAND_RESULT_NOEXISTS) {
    return fail(r);
  }
  uint32_t system = 0, home = 0;
  r = NANDCheck(uint32_t(blocks), entries, &system);
  if (r != NAND_RESULT_OK) return fail(r);
  // With 5 new blocks over 3 old ones the system check asks for 5 and this one for 2; over 7 old
  // ones it asks for 0, as the unsigned argument must not go below zero.
  r = NANDCheck(uint32_t(blocks > oldBlocks ? blocks - oldBlocks : 0), entries - oldEntries, &home);
  if (r != NAND_RESULT_OK) return fail(r);
  // Each check can answer for both limits, so the home flags are taken from the home question and
  // the system flags from the system question.
  mAnswer = (home & (NAND_CHECK_HOME_NOBLOCKS | NAND_CHECK_HOME_NOENTRIES)) |
            (system & (NAND_CHECK_SYSTEM_NOBLOCKS | NAND_CHECK_SYSTEM_NOENTRIES));
  if (mAnswer != 0) {
    // A shortage is not a failure: nothing has been written, and End turns the flags into one of
    // the four space classes.
    mShortage = true;
    return;
  }

  uint8_t* h = gpSaveFileHeader;
  // Clearing first gives the unused bytes, and the rest of a short summary, a fixed value for the
  // checksum.
  std::memset(h, 0, size_t(gnSaveFileHeaderSize));
  TRCWriteBE32(h + kTRCHeaderSizeField, uint32_t(gnSaveFileHeaderSize));
  TRCWriteBE32(h + kTRCBodySizeField, uint32_t(mBodySize));
  if (summary != nullptr) std::strncpy(reinterpret_cast<char*>(h + kTRCHeaderSummary), summary, kTRCSummarySize);
  OSCalendarTime t;
  OSTicksToCalendarTime(OSGetTime(), &t);
  // OSCalendarTime counts months from 0, so January is stored as 1.
  const int32_t stamp[7] = {t.year, t.mon + 1, t.mday, t.hour, t.min, t.sec, t.msec};
  for (int i = 0; i < 7; ++i) TRCWriteBE32(h + kTRCTimeStamp + 4 * i, uint32_t(stamp[i]));
  // Must follow the sizes, the summary and the time stamp, all of which it covers.
  TRCWriteBE32(h + kTRCHeaderChecksum, TRCHeaderChecksum(h));
  TRCWriteBE32(h + kTRCBodyChecksum, MEM_crc32(mBody, mBodySize));

  if (gInitInfo.StartAnimation != nullptr) gInitInfo.StartAnimation();
  // Reset and power are held off while files are written; End turns them on again whether the save
  // succeeded or not.
  if (gpTrcCorehandlers != nullptr) gpTrcCorehandlers->mResetEnabled = gpTrcCorehandlers->mPowerEnabled = false;
  // From here on the path is not empty, which tells End to delete the file if the save fails.
  TRCTempPath(mTempPath, mFileName);
  r = NANDDelete(mTempPath);  // what an earlier failure left
  if (r != NAND_RESULT_OK && r != NAND_RESULT_NOEXISTS) return fail(r);
  r = NANDCreate(mTempPath, 0x34, 0);
  if (r != NAND_RESULT_OK && r != NAND_RESULT_EXISTS) return fail(r);
  r = NANDOpen(mTempPath, &mFile, NAND_ACCESS_WRITE);
  if (r != NAND_RESULT_OK) return fail(r);
  // Tells End that a failed save still has a file to close.
  mOpened = true;
  r = NANDWrite(&mFile, h, uint32_t(gnSaveFileHeaderSize));
  // NANDWrite returns the bytes written or a negative code. A short count, say 100 of 192, is a
  // failure with no code to show.
  if (r != gnSaveFileHeaderSize) return fail(r < 0 ? r : NAND_RESULT_OK);
  // The call returns before the body is written, so the game's buffer must stay in place and
  // unchanged until WriteDone runs.
  r = NANDWriteAsync(&mFile, mBody, uint32_t(mBodySize), WriteDone, &gNandCommandBlock);
  if (r != NAND_RESULT_OK) return fail(r);
  mStep = 1;
}

bool SaveState::Publish() {
  NANDFileInfo check;
  int32_t r = NANDOpen(mTempPath, &check, NAND_ACCESS_READ);
  if (r == NAND_RESULT_OK) {
    uint32_t length = 0;
    r = NANDGetLength(&check, &length);
    const int32_t closed = NANDClose(&check);
    if (r == NAND_RESULT_OK) r = closed;
    // A wrong length is no flash error, so it fails the save without a code and leaves only the
    // printed line.
    if (r == NAND_RESULT_OK && length != uint32_t(gnSaveFileHeaderSize + mBodySize)) {
      gInitInfo.print("TRC: the new save holds %u bytes, not %d\n", length, gnSaveFileHeaderSize + mBodySize);
      return false;
    }
  }
  // The target is a folder; the file keeps its name, which is why the temporary file bears the
  // save's own name.
  if (r == NAND_RESULT_OK) r = NANDMove(mTempPath, gCurDirPath);
  if (r == NAND_RESULT_OK) return true;
  mCode = r;
  mHaveCode = true;
  return false;
}

void SaveState::End() {
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  if (gSaveType == TRC_SAVE_ATTENDED) u->CloseDialog("TRCSaving");
  int resultClass = Success;
  if (mShortage) {
    // The game's own limit is reported before the system's, and blocks before entries. With home
    // entries and system blocks both short, the class is NoGameEntries.
    if (mAnswer & (NAND_CHECK_HOME_NOBLOCKS | NAND_CHECK_HOME_NOENTRIES))
      resultClass = (mAnswer & NAND_CHECK_HOME_NOBLOCKS) ? NoGameBlocks : NoGameEntries;
    else
      resultClass = (mAnswer & NAND_CHECK_SYSTEM_NOBLOCKS) ? NoSystemBlocks : NoSystemEntries;
  } else if (mFailed) {
    if (mOpened) NANDClose(&mFile);
    resultClass = Failure;
  } else {
    // The file must be closed before Publish opens it again, and a failed close counts as a failed
    // save.
    const int32_t closed = NANDClose(&mFile);
    if (closed != NAND_RESULT_OK) {
      resultClass = Failure;
      mCode = closed;
      mHaveCode = true;
    } else if (mAsyncResult != mBodySize) {
      resultClass = Failure;
      if (mAsyncResult < 0) {
        mCode = mAsyncResult;
        mHaveCode = true;
      }
    } else if (!Publish()) {
      resultClass = Failure;
    }
  }
  mOpened = false;
  // A new file that did not replace the old one is of no use to anyone.
  if (resultClass != Success && mTempPath[0] != '\0') NANDDelete(mTempPath);
  eSaveResults = resultClass;
  SetError(resultClass);
  if (mHaveCode) {
    const TFileData file = {mFileName, mDisplayBlocks};
    // Opened after the result dialog, so it is the newest on the stack and its answer is taken
    // first.
    TRCSetSystemError(mCode, &file);
  }
  TRCStateMachine::GetSM()->SetState(TRC_STATE_STANDBY);
  if (gInitInfo.StopAnimation != nullptr) gInitInfo.StopAnimation();
  if (gpTrcCorehandlers != nullptr) gpTrcCorehandlers->mResetEnabled = gpTrcCorehandlers->mPowerEnabled = true;
  mStep = 0;
}

// Shows the dialog of a result class. It can run again long after End, from
// SaveConfirmResetResults, and so relies on mDisplayBlocks and mTypeName keeping their values from
// Start.
void SaveState::SetError(int resultClass) {
  sLastClass = resultClass;
  const TRC_LANG_DEF lang = TRCLayoutLanguage();
  const char* noSaveAndMenu[] = {"TRC_CONTINUE_NOSAVE", "TRC_RETURN_TO_WII_MENU"};
  const char* noSave[] = {"TRC_CONTINUE_NOSAVE"};
  const char* cont[] = {"TRC_CONTINUE"};
  char16_t count[12];
  TRCNumber(count, mDisplayBlocks);
  sMessage[0] = 0;
  switch (resultClass) {
    case Success:
      // Only now, when the save itself is in place; a banner that cannot be written does not
      // change the result.
      SaveBanner();
      if (gSaveType != TRC_SAVE_ATTENDED) {
        Finish(true);
        return;
      }
      TRCOpenKeyDialog("SaveSuccess", Str("TRC_SAVE_SUCCESS"), SaveSuccessResults, 0, cont, 1);
      return;
    case Failure:
      TRCOpenKeyDialog("SaveFail", Str("TRC_SAVE_FAILED"), SaveFailResults, 0, noSave, 1);
      return;
    case NoSystemBlocks: {
      Text plural("TRC_BLOCKS");
      Text word(mDisplayBlocks == 1 ? "TRC_BLOCK" : "TRC_BLOCKS");
      const char16_t* args[2] = {count, word.s};
      // German takes the plural word even for one block, and before the number: the word, then
      // "1", where English gets "1" and then the singular.
      if (lang == TRC_LANG_GERMAN) {
        args[0] = plural.s;
        args[1] = count;
      } else if (lang == TRC_LANG_ITALIAN) {
        // Capitalised at the start of the sentence; only a lower-case letter changes.
        if (plural.s[0] >= u'a' && plural.s[0] <= u'z') plural.s[0] = char16_t(plural.s[0] - 0x20);
        args[0] = plural.s;
        args[1] = count;
      }
      TRCFormat(sMessage, kMessageSize, Text("TRC_SAVEFAILED_NOSPACE_SYSTEM_BLOCKS").s, args, 2);
      AppendExistingData(sMessage);
      TRCOpenKeyDialog("SaveFailNoSpaceSystemBlocks", sMessage, SaveFailNoSpaceResults, 0, noSaveAndMenu, 2);
      return;
    }
    case NoSystemEntries:
      TRCAppend(sMessage, kMessageSize, Str("TRC_SAVEFAILED_NOSPACE_SYSTEM_INODES"));
      AppendExistingData(sMessage);
      TRCOpenKeyDialog("SaveFailNoSpaceSystemInodes", sMessage, SaveFailNoSpaceResults, 0, noSaveAndMenu, 2);
      return;
    case NoGameBlocks:
    case NoGameEntries: {
      // Both game limits share this text, and only a lack of blocks adds the line with the size
      // needed. There is one button, so the way to the Wii Menu is not offered here.
      const char16_t* names[3] = {gInitInfo.gameName, gInitInfo.gameName, gInitInfo.gameName};
      TRCFormat(sMessage, kMessageSize, Text("TRC_SAVEFAILED_NOSPACE_GAME").s, names, 3);
      if (resultClass == NoGameBlocks) {
        TRCAppendAscii(sMessage, kMessageSize, "\n\n");
        const bool nameFirst =
            lang == TRC_LANG_FRENCH || lang == TRC_LANG_GERMAN || lang == TRC_LANG_ITALIAN || lang == TRC_LANG_JAPANESE;
        const char16_t* args[2] = {nameFirst ? mTypeName : count, nameFirst ? count : mTypeName};
        char16_t line[kMessageSize];
        TRCFormat(line, kMessageSize, Text(mDisplayBlocks == 1 ? "TRC_REQUIRES_SB_BLOCK" : "TRC_REQUIRES_SB_BLOCKS").s,
                  args, 2);
        TRCAppend(sMessage, kMessageSize, line);
      }
      TRCOpenKeyDialog("SaveFailNoSpaceGame", sMessage, SaveFailNoSpaceResults, 0, noSave, 1);
      return;
    }
    default:
      return;
  }
}

void SaveState::SaveSuccessResults(int) { Finish(true); }
void SaveState::SaveFailResults(int) { ShowAutoSaveDisabled(); }

// The number is the button's place in the key list: 0 continues without saving, 1 asks about
// returning to the menu.
void SaveState::SaveFailNoSpaceResults(int r) {
  if (r == 0) {
    const char* cont[] = {"TRC_CONTINUE"};
    TRCOpenKeyDialog("SaveFailContinue", Str("TRC_SAVEFAIL_CONTINUE"), SaveContinueResults, 0, cont, 1);
  } else if (r == 1) {
    const char* yesNo[] = {"TRC_YES", "TRC_NO"};
    // The focus starts on 1, the "no" button.
    TRCOpenKeyDialog("SaveConfirmResetResults", Str("TRC_RETURN_TO_WII_MENU_CONFIRM"), SaveConfirmResetResults, 1,
                     yesNo, 2);
  }
}

void SaveState::SaveContinueResults(int r) {
  if (r == 0) ShowAutoSaveDisabled();
}

void SaveState::SaveConfirmResetResults(int r) {
  if (r == 0) {
    VISetBlack(1);
    VISetGamma(VI_GM_1_0);
    // The black screen takes effect only after a flush and the next retrace, so both come before
    // leaving for the menu.
    VIFlush();
    VIWaitForRetrace();
    OSReturnToMenu();
  }
  if (r == 1) Me()->SetError(sLastClass);
}

// The notice appears only if autosave was on; otherwise there is nothing to announce and the save
// ends at once.
void SaveState::ShowAutoSaveDisabled() {
  if (gInitInfo.GetAutoEnabled == nullptr || !gInitInfo.GetAutoEnabled()) {
    Finish(false);
    return;
  }
  const char* cont[] = {"TRC_CONTINUE"};
  TRCOpenKeyDialog("AutosaveDisabled", Str("TRC_AUTOSAVE_DISABLED"), AutosaveDisabledResults, 0, cont, 1);
}

void SaveState::AutosaveDisabledResults(int) { Finish(false); }

// Ends both outcomes. After a failure autosave is turned off before SaveResults runs, so the game
// sees the new setting there, and the flash utility stays active until that call returns.
void SaveState::Finish(bool ok) {
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  u->CloseScreen();
  if (!ok && gInitInfo.SetAutoEnabled != nullptr) gInitInfo.SetAutoEnabled(0);
  if (gInitInfo.SaveResults != nullptr) gInitInfo.SaveResults(ok ? 1 : 0, TRCStateMachine::GetSM()->mFileIndex);
  u->UtilityStop(TRC_UTIL_FLASH);
}

// Takes the same way through the temporary folder as a save. Each failure returns quietly with
// bannerExists still false, so the next successful save tries again.
void SaveState::SaveBanner() {
  if (gMemCard.bannerExists) return;
  char path[kTRCPathSize];
  TRCTempPath(path, kTRCBannerName);
  NANDDelete(path);  // what an earlier attempt left
  if (NANDCreate(path, 0x34, 0) != NAND_RESULT_OK) return;
  NANDFileInfo f;
  if (NANDOpen(path, &f, NAND_ACCESS_WRITE) != NAND_RESULT_OK) return;
  NANDBanner& b = gMemCard.banner;
  const TRCIconLoader* images = TRCIconLoader::GetLoader();
  // Skips the image file's own head, cuts a long picture to the field and leaves zeros after a
  // short one: 100 picture bytes in a field of 300 are followed by 200 zeros. A missing file gives
  // all zeros.
  auto copy = [](uint8_t* to, size_t n, const uint8_t* file, int fileSize) {
    std::memset(to, 0, n);
    if (file == nullptr || fileSize <= kTRCImageFileHead) return;
    const size_t have = size_t(fileSize - kTRCImageFileHead);
    std::memcpy(to, file + kTRCImageFileHead, have < n ? have : n);
  };
  copy(b.bannerTexture, sizeof b.bannerTexture, images->mBanner, images->mBannerSize);
  copy(b.iconTexture, sizeof b.iconTexture, images->mIcon, images->mIconSize);
  b.head[9] &= uint8_t(~0x03);  // one still icon
  if (NANDWrite(&f, &b, NAND_BANNER_SIZE) != int32_t(NAND_BANNER_SIZE)) {
    NANDClose(&f);
    return;
  }
  if (NANDClose(&f) != NAND_RESULT_OK) return;
  // Without a known home folder the banner stays in the temporary folder and does not count as
  // existing.
  if (gMemCard.homeDir[0] != '\0' && NANDMove(path, gMemCard.homeDir) == NAND_RESULT_OK) gMemCard.bannerExists = true;
}
