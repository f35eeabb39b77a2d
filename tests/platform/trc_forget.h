// The requirement library's state back to a program that has not started it.
// Its singletons outlive a test's memory manager, so they live on the heap.
#pragma once

#include <stdlib.h>

#include <cstdlib>

#include "platform/requirements/TRCBootCheck.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateLoad.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/trcUtil.h"
#include "sdk/mem/ptr32.h"

namespace trctest {

inline void* HeapNew(size_t n) { return std::calloc(1, n == 0 ? 1 : n); }
inline void HeapDelete(void* p) { std::free(p); }
inline void* HeapAlign(size_t n, int a) {
  void* p = nullptr;
  return posix_memalign(&p, size_t(a < 16 ? 16 : a), n == 0 ? 1 : n) == 0 ? p : nullptr;
}

// A block the library keeps for the program's life goes back to the heap it
// came from; a block from the banks goes with the banks.
inline void FreeHeapBlock(void* p) {
  if (p != nullptr && !MEMHostIsBankAddress(p)) std::free(p);
}

inline void ForgetLibrary() {
  gInitInfo.New = HeapNew;
  gInitInfo.Delete = HeapDelete;
  gInitInfo.AllocAlign = HeapAlign;
  FreeHeapBlock(TRCLocale::stringDatabase);
  FreeHeapBlock(TRCLocale::stringIndex);
  FreeHeapBlock(gpSaveFileHeader);
  FreeHeapBlock(TRCIconLoader::GetLoader()->mIcon);
  FreeHeapBlock(TRCIconLoader::GetLoader()->mBanner);
  gbNANDStarted = false;
  gbTRCSystemInitialized = false;
  gpSaveFileHeader = nullptr;
  gMemCard = {};
  sbIconsLoaded = sbLocaleLoaded = false;
  TRCLocale::GetLoc();
  TRCLocale::stringDatabase = TRCLocale::stringIndex = nullptr;
  TRCLocale::sbFolderSet = false;
  gTRCmsgdialogStack = DialogStack();
  *TRCUtilityManager::Instance() = TRCUtilityManager();
  TRCStateMachine::GetSM()->SetState(TRC_STATE_STANDBY);
  *TRCIconLoader::GetLoader() = TRCIconLoader();
  gNandCommandBlock = {};
}

}  // namespace trctest
