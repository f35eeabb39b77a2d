/*
 * Creates the state machine and its six states on first use and steps the current one. SetState
 * enters a state through its Init, and Update then drives it, after the name keyboard if that is
 * open. States leave by calling SetState themselves, as the save state does.
 */
#include "platform/requirements/TRCStateMachine.h"

#include "platform/requirements/TRCBootCheck.h"
#include "platform/requirements/TRCStateLoad.h"
#include "platform/requirements/TRCStateSave.h"
#include "platform/requirements/TRCUtility.h"

namespace {
TRCStateMachine* sMachine = nullptr;
}

TRCStateMachine* TRCStateMachine::GetSM() {
  if (sMachine != nullptr) return sMachine;
  sMachine = TRCMake<TRCStateMachine>();
  if (sMachine == nullptr) return nullptr;
  sMachine->mStates[TRC_STATE_SAVE] = TRCMake<SaveState>();
  sMachine->mStates[TRC_STATE_LOAD] = TRCMake<LoadState>();
  sMachine->mStates[TRC_STATE_GETFILES] = TRCMake<GetFilesState>();
  sMachine->mStates[TRC_STATE_DELETE] = TRCMake<DeleteState>();
  sMachine->mStates[TRC_STATE_STANDBY] = TRCMake<StandbyState>();
  sMachine->mStates[TRC_STATE_BOOTCHECK] = TRCMake<BootCheckState>();
  return sMachine;
}

void TRCStateMachine::SetState(TRCStateEnum state) {
  // A state whose creation failed stays null and cannot be entered; the current state is kept.
  if (state < 0 || state >= kTRCStateCount || mStates[state] == nullptr) return;
  mCurrent = state;
  mStates[state]->Init();
}

void TRCStateMachine::Update(int ms) {
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  if (u->IsActive(TRC_UTIL_KEYBOARD)) u->UpdateKeyboard(ms);
  if (mStates[mCurrent] != nullptr) mStates[mCurrent]->Update();
}

int GetFilesState::GetNumFiles() {
  uint32_t count = 0;
  // With no name buffer, NANDReadDir only counts the entries.
  const int32_t r = NANDReadDir(gCurDirPath, nullptr, &count);
  if (r != NAND_RESULT_OK) {
    TRCSetSystemError(r, nullptr);
    return 0;
  }
  return int(count);
}
