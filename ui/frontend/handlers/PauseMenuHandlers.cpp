/*
 * Turns the pause menu's commands into calls on the game being played. The command handler
 * registers its verbs when the set is created and removes them when it is destroyed. It keeps no
 * pointer to a game between commands: DoJobFS finds the target through gWorld, and Dispatch maps
 * the verb's index to one of the target's callbacks.
 */
#include "ui/frontend/handlers/PauseMenuHandlers.h"

#include "foundation/base/MemMgr.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/microbughuntmanager.h"
#include "world/minigame.h"

PauseMenuHandlers* PauseMenuHandlers::s_pInstance = nullptr;

namespace {

enum : int32_t { kOnLoadComplete = 0, kOnKeepPlaying = 1, kOnRestart = 2, kOnQuit = 3 };

constexpr HandlerVerbs::Verb kFSVerbs[] = {{"Pause_OnLoadComplete", kOnLoadComplete},
                                           {"Pause_OnKeepPlaying", kOnKeepPlaying},
                                           {"Pause_OnRestart", kOnRestart},
                                           {"Pause_OnQuit", kOnQuit}};

// The targets need no common base class: a minigame, the bug hunt manager and the dribbling
// manager fit because each has these four methods. An unknown index does nothing.
template <typename Target>
void Dispatch(Target& target, int32_t index) {
  switch (index) {
    case kOnLoadComplete: target.OnPauseMenuLoaded(); break;
    case kOnKeepPlaying: target.OnPauseContinue(); break;
    case kOnRestart: target.OnPauseReset(); break;
    case kOnQuit: target.OnPauseQuit(); break;
    default: break;
  }
}

}  // namespace

PauseMenuFSHandlers::PauseMenuFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
PauseMenuFSHandlers::~PauseMenuFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void PauseMenuFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  if (gWorld == nullptr) return;
  if (gWorld->mMinigameRunning || gWorld->mMinigamePending) {
    if (Minigame* game = gWorld->GetActiveMinigame()) Dispatch(*game, index);
    // The return also covers a minigame that is pending while none is active: the command is
    // dropped then, and does not fall through to the world's micro games.
    return;
  }
  BriskoWorld* world = gWorld->mBriskoWorld;
  if (world == nullptr) return;
  if (world->IsBugHuntGameActive()) {
    Dispatch(*world->mMicroBugHuntManager, index);
  } else if (world->IsInDribblingGame()) {
    Dispatch(*world->mDribblingManager, index);
  }
}

PauseMenuHandlers::PauseMenuHandlers()
    : mpFS(new ("PauseMenuFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PauseMenuFSHandlers) {}

PauseMenuHandlers::~PauseMenuHandlers() {
  delete mpFS;
  mpFS = nullptr;
}

void PauseMenuHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("PauseMenuHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PauseMenuHandlers;
}

void PauseMenuHandlers::Destory() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
