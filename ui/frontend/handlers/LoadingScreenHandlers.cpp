/*
 * Lets the loading screen switch the game to the walkable world, either when its start command
 * arrives or on its first start-or-back request. Both handler objects end in the same
 * FEManager::SetNewGameState call, and a static flag limits the automatic switch to one. The verbs
 * are registered while the set exists.
 */
#include "ui/frontend/handlers/LoadingScreenHandlers.h"

#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"

LoadingScreenHandlers* LoadingScreenHandlers::s_pInstance = nullptr;
// Static and not reset by Create or Destroy, so a set made again later does not repeat the
// automatic switch.
bool LoadingScreenHandlers::hack_GoToBackEnd = true;

namespace {

enum : int32_t { kGetBtnLabels = 0, kGetStartOrBack = 1, kStartPressed = 2 };
constexpr int kGameStateBrisko = 6;  // the walkable world

}  // namespace

LoadingScreenLVHandlers::LoadingScreenLVHandlers() {
  Qip::RegisterLVHandler("LoadingGetBtnLabels", this, kGetBtnLabels);
  Qip::RegisterLVHandler("LoadingGetStartOrBack", this, kGetStartOrBack);
}

LoadingScreenLVHandlers::~LoadingScreenLVHandlers() {
  Qip::UnregisterLVHandler("LoadingGetBtnLabels");
  Qip::UnregisterLVHandler("LoadingGetStartOrBack");
}

void LoadingScreenLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  if (index != kGetStartOrBack) return;
  reply.SetIntByName("iStartOrBack", 2);
  if (LoadingScreenHandlers::hack_GoToBackEnd) {
    // Cleared before the state change, so a further request that arrives while the change is under
    // way cannot start it twice.
    LoadingScreenHandlers::hack_GoToBackEnd = false;
    FEManager::SetNewGameState(kGameStateBrisko);
  }
}

LoadingScreenFSHandlers::LoadingScreenFSHandlers() { Qip::RegisterFSHandler("LoadingStartPressed", this, kStartPressed); }

LoadingScreenFSHandlers::~LoadingScreenFSHandlers() { Qip::UnregisterFSHandler("LoadingStartPressed"); }

void LoadingScreenFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  // Does not look at the flag: the command asks for the world whenever it comes.
  if (index == kStartPressed) FEManager::SetNewGameState(kGameStateBrisko);
}

LoadingScreenHandlers::LoadingScreenHandlers()
    : mpLV(new ("LoadingScreenLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) LoadingScreenLVHandlers),
      mpFS(new ("LoadingScreenFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) LoadingScreenFSHandlers) {}

LoadingScreenHandlers::~LoadingScreenHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void LoadingScreenHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("LoadingScreenHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) LoadingScreenHandlers;
}

void LoadingScreenHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
