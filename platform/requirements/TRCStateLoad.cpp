/*
 * Runs the loading and deleting of a save file as states that are updated until the storage work
 * is done. Each Update starts the work at step 0, waits at step 1 for an asynchronous callback to
 * set mReceived, and at step 2 sorts the outcome, opens a dialog or finishes, and returns the
 * machine to standby. The dialogs' result callbacks carry on from there and end in Finish, which
 * reports to the game through gInitInfo. The save header is read into the shared buffer
 * gpSaveFileHeader.
 */
#include "platform/requirements/TRCStateLoad.h"

#include <cstring>

#include "foundation/system/crc.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateSave.h"
#include "platform/requirements/TRCUtility.h"

namespace {

// The storage and dialog callbacks are static and get no object, so they fetch the state from the
// machine.
LoadState* MyLoad() { return static_cast<LoadState*>(TRCStateMachine::GetSM()->GetState(TRC_STATE_LOAD)); }
DeleteState* MyDelete() { return static_cast<DeleteState*>(TRCStateMachine::GetSM()->GetState(TRC_STATE_DELETE)); }
const char16_t* Str(const char* key) { return TRCLocale::GetLoc()->GetWideLocalizedString(key); }
const char* kContinue[] = {"TRC_CONTINUE"};

}  // namespace

// ---- loading -------------------------------------------------------------------------

void LoadState::ReadDone(int32_t result, NANDCommandBlock*) {
  LoadState* s = MyLoad();
  s->mAsyncResult = result;
  // Set after the result, because Update takes mAsyncResult as valid once it sees this flag.
  s->mReceived = 1;
}

void LoadState::Update() {
  if (mStep == 0) {
    // Tells Finish to report through LoadResults; with 0 it reports through SaveResults.
    gLastOperation = 1;
    TRCUtilityManager::Instance()->UtilityStart(TRC_UTIL_FLASH);
    if (gLoadType == TRC_LOAD_ATTENDED) TRCOpenKeyDialog("TRCLoading", Str("TRC_LOAD_WARNING"), nullptr, 0, nullptr, 0);
    mOpened = mFailed = mHeaderBad = false;
    mReceived = 0;
    mAsyncResult = 0;
    mLastResult = NAND_RESULT_OK;
    // Finishing is the default, so every failure below falls through to step 2 in this same call.
    // Only a body read that has started sets step 1.
    mStep = 2;
    auto fail = [&](int32_t code) {
      mFailed = true;
      mLastResult = code;
    };
    void* data = nullptr;
    mBodySize = 0;
    if (gInitInfo.SetDataLoad != nullptr) gInitInfo.SetDataLoad(&data, &mBodySize);
    mBody = static_cast<uint8_t*>(data);
    int32_t r = NAND_RESULT_OK;
    if (!TRCFileName(TRCStateMachine::GetSM()->mFileIndex, mFileName) || mBody == nullptr || mBodySize <= 0 ||
        gpSaveFileHeader == nullptr) {
      // NAND_RESULT_OK here means a failure with no storage error behind it, so no system error is
      // set later.
      fail(NAND_RESULT_OK);
    } else if ((r = NANDOpen(mFileName, &mFile, NAND_ACCESS_READ)) != NAND_RESULT_OK) {
      fail(r);
    } else {
      mOpened = true;
      r = NANDRead(&mFile, gpSaveFileHeader, uint32_t(gnSaveFileHeaderSize));
      if (r < 0) {
        fail(r);
      } else if (r != gnSaveFileHeaderSize) {
        mHeaderBad = true;  // a file shorter than its header is a damaged one
      } else {
        // The stored sums are put aside before the memset wipes their place, since step 2 compares
        // against them.
        mHeaderSum = TRCReadBE32(gpSaveFileHeader + kTRCHeaderChecksum);
        mBodySum = TRCReadBE32(gpSaveFileHeader + kTRCBodyChecksum);
        std::memset(gpSaveFileHeader + kTRCHeaderChecksum, 0, 8);
        // A header that does not describe this file is as damaged as one that
        // does not check.
        if (TRCReadBE32(gpSaveFileHeader + kTRCHeaderSizeField) != uint32_t(gnSaveFileHeaderSize) ||
            TRCReadBE32(gpSaveFileHeader + kTRCBodySizeField) != uint32_t(mBodySize)) {
          mHeaderBad = true;
        } else if ((r = NANDReadAsync(&mFile, mBody, uint32_t(mBodySize), ReadDone, &gNandCommandBlock)) !=
                   NAND_RESULT_OK) {
          fail(r);
        } else {
          mStep = 1;
        }
      }
    }
  } else if (mStep == 1) {
    if (mReceived) mStep = 2;
  }
  if (mStep != 2) return;

  if (gLoadType == TRC_LOAD_ATTENDED) TRCUtilityManager::Instance()->CloseDialog("TRCLoading");
  int resultClass = Success;
  bool haveCode = false;
  if (mFailed) {
    // A failure can come before or after the open, so mOpened decides whether there is a file to
    // close. In the other branch the file is always open.
    if (mOpened) NANDClose(&mFile);
    resultClass = Failure;
    haveCode = mLastResult != NAND_RESULT_OK;
  } else {
    // A failed close outranks a damaged header and is reported with its own code.
    const int32_t closed = NANDClose(&mFile);
    if (closed != NAND_RESULT_OK) {
      resultClass = Failure;
      mLastResult = closed;
      haveCode = true;
    } else if (mHeaderBad) {
      resultClass = Corrupt;
    } else if (mAsyncResult != mBodySize) {
      resultClass = Corrupt;
    }
    // The checksums are worked out only when the whole file has arrived, as otherwise the buffers
    // hold incomplete data.
    if (resultClass == Success && (TRCHeaderChecksum(gpSaveFileHeader) != mHeaderSum ||
                                   MEM_crc32(mBody, mBodySize) != mBodySum))
      resultClass = Corrupt;
  }
  mOpened = false;
  // Damage found here is reported as a plain failure with the authentication code, so the dialog
  // for a corrupt file is reached through SetCorrupt and not from Update.
  if (resultClass == Corrupt) {
    resultClass = Failure;
    mLastResult = NAND_RESULT_AUTHENTICATION;
    haveCode = true;
  }
  eLoadResults = resultClass;
  SetError(resultClass);
  if (haveCode) {
    const TFileData file = {mFileName, 1};
    TRCSetSystemError(mLastResult, &file);
  }
  TRCStateMachine::GetSM()->SetState(TRC_STATE_STANDBY);
  mStep = 0;
}

void LoadState::SetError(int resultClass) {
  switch (resultClass) {
    case Success:
      // An unattended success ends without a dialog, but a failure shows one for either load type.
      if (gLoadType != TRC_LOAD_ATTENDED) {
        Finish(true);
        return;
      }
      TRCOpenKeyDialog("LoadSuccess", Str("TRC_LOAD_SUCCESS"), LoadSuccessResults, 0, kContinue, 1);
      return;
    case Failure:
      TRCOpenKeyDialog("LoadFail", Str("TRC_LOAD_FAILED"), LoadFailResults, 0, kContinue, 1);
      return;
    case Corrupt: {
      const char* buttons[] = {"TRC_CONTINUE_NOLOAD", "TRC_DELETE"};
      TRCOpenKeyDialog("LoadFailCorrupt", Str("TRC_LOADFAIL_CORRUPT"), LoadFailCorruptResults, 0, buttons, 2);
      return;
    }
    default:
      return;
  }
}

void LoadState::SetCorrupt(const char*) {
  // Kept so that LoadContinueResults can bring back the same dialog after a cancel.
  MyLoad()->eLoadResults = Corrupt;
  MyLoad()->SetError(Corrupt);
}

void LoadState::LoadSuccessResults(int) { Finish(true); }
void LoadState::LoadFailResults(int) { Finish(false); }

void LoadState::LoadFailCorruptResults(int r) {
  // r is the button's place in the list: 0 asks for confirmation to go on without loading, 1
  // starts an attended delete of the same file.
  if (r == 0) {
    const char* buttons[] = {"TRC_OK", "TRC_CANCEL"};
    TRCOpenKeyDialog("LoadFailCorruptContinue", Str("TRC_LOADFAIL_CONTINUE"), LoadContinueResults, 1, buttons, 2);
  } else if (r == 1) {
    TRC_Delete(TRCStateMachine::GetSM()->mFileIndex, TRC_DELETE_ATTENDED, true);
  }
}

void LoadState::LoadContinueResults(int r) {
  // Cancel returns to the dialog that led here.
  if (r == 1) MyLoad()->SetError(MyLoad()->eLoadResults);
}

void LoadState::Finish(bool ok) {
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  u->CloseScreen();
  const int file = TRCStateMachine::GetSM()->mFileIndex;
  if (gLastOperation == 0) {
    if (gInitInfo.SaveResults != nullptr) gInitInfo.SaveResults(ok ? 1 : 0, file);
  } else if (gInitInfo.LoadResults != nullptr) {
    gInitInfo.LoadResults(ok ? 1 : 0, file);
  }
  u->UtilityStop(TRC_UTIL_FLASH);
}

// Gives the shared header buffer, which the next load or header read overwrites, or null when the
// name, open or close fails. A short read still gives the buffer, marked corrupt.
const uint8_t* LoadState::GetFileHeader(int file, bool* corrupt) {
  char name[4];
  if (!TRCFileName(file, name) || gpSaveFileHeader == nullptr) return nullptr;
  // Set before the file is touched, so every exit from here on reports corrupt unless the checksum
  // matches at the end.
  if (corrupt != nullptr) *corrupt = true;
  NANDFileInfo f;
  if (NANDOpen(name, &f, NAND_ACCESS_READ) != NAND_RESULT_OK) return nullptr;
  const int32_t r = NANDRead(&f, gpSaveFileHeader, uint32_t(gnSaveFileHeaderSize));
  if (NANDClose(&f) != NAND_RESULT_OK) return nullptr;
  if (r != gnSaveFileHeaderSize) return gpSaveFileHeader;
  if (corrupt != nullptr)
    *corrupt = TRCHeaderChecksum(gpSaveFileHeader) != TRCReadBE32(gpSaveFileHeader + kTRCHeaderChecksum);
  return gpSaveFileHeader;
}

// ---- deleting ------------------------------------------------------------------------

void DeleteState::DeleteCallback(int32_t result, NANDCommandBlock*) {
  DeleteState* s = MyDelete();
  s->mAsyncResult = result;
  s->mReceived = 1;
}

void DeleteState::Update() {
  if (mStep == 0) {
    TRCUtilityManager::Instance()->UtilityStart(TRC_UTIL_FLASH);
    if (gDeleteType == TRC_DELETE_ATTENDED)
      TRCOpenKeyDialog("TRCDeleting", Str("TRC_DELETE_WARNING"), nullptr, 0, nullptr, 0);
    mReceived = 0;
    mStartFailed = false;
    mLastResult = NAND_RESULT_OK;
    if (!TRCFileName(TRCStateMachine::GetSM()->mFileIndex, mFileName)) {
      // mLastResult is still NAND_RESULT_OK here, so a bad file name fails without a system error.
      mStartFailed = true;
    } else if ((mLastResult = NANDDeleteAsync(mFileName, DeleteCallback, &gNandCommandBlock)) != NAND_RESULT_OK) {
      mStartFailed = true;
    }
    mStep = mStartFailed ? 2 : 1;
  } else if (mStep == 1) {
    if (mReceived) mStep = 2;
  }
  if (mStep != 2) return;
  if (gDeleteType == TRC_DELETE_ATTENDED) TRCUtilityManager::Instance()->CloseDialog("TRCDeleting");
  const bool haveCode = mStartFailed && mLastResult != NAND_RESULT_OK;
  // A failure reported by the callback shows the dialog but sets no system error, since haveCode
  // needs a failed start.
  eDeleteResults = mStartFailed ? Failure : mAsyncResult == NAND_RESULT_OK ? Success : Failure;
  SetError(eDeleteResults);
  if (haveCode) {
    const TFileData file = {mFileName, 1};
    TRCSetSystemError(mLastResult, &file);
  }
  TRCStateMachine::GetSM()->SetState(TRC_STATE_STANDBY);
  mStep = 0;
}

void DeleteState::SetError(int resultClass) {
  if (resultClass == Success) {
    if (gDeleteType != TRC_DELETE_ATTENDED) {
      Finish(true);
      return;
    }
    TRCOpenKeyDialog("DeleteSuccess", Str("TRC_DELETE_SUCCESS"), DeleteSuccessResults, 0, kContinue, 1);
    return;
  }
  TRCOpenKeyDialog("DeleteFail", Str("TRC_DELETE_FAILED"), DeleteFailResults, 0, kContinue, 1);
}

void DeleteState::DeleteSuccessResults(int) { Finish(true); }
void DeleteState::DeleteFailResults(int) { Finish(false); }

void DeleteState::Finish(bool ok) {
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  // While a corrupt file is being deleted, the screen and the flash utility are left as they are,
  // and only DeleteDone is called.
  if (!gbDeletingCorrupt) u->CloseScreen();
  if (gInitInfo.DeleteDone != nullptr) gInitInfo.DeleteDone(ok ? 1 : 0);
  if (!gbDeletingCorrupt) u->UtilityStop(TRC_UTIL_FLASH);
}
