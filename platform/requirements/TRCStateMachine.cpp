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
  sMachine->mStates[Save] = TRCMake<SaveState>();
  sMachine->mStates[Load] = TRCMake<LoadState>();
  sMachine->mStates[GetFiles] = TRCMake<GetFilesState>();
  sMachine->mStates[Delete] = TRCMake<DeleteState>();
  sMachine->mStates[Standby] = TRCMake<StandbyState>();
  sMachine->mStates[BootCheck] = TRCMake<BootCheckState>();
  return sMachine;
}

void TRCStateMachine::SetState(TRCStateEnum state) {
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
  const int32_t r = NANDReadDir(gCurDirPath, nullptr, &count);
  if (r != NAND_RESULT_OK) {
    TRCSetSystemError(r, nullptr);
    return 0;
  }
  return int(count);
}
