/*
 * Serves the screen that closes a tournament. On load it reports the winning player and that
 * player's chosen kid, combining the multiplayer ranking with the front end's selections. The
 * button click is passed to the active minigame, which decides what happens next. Nothing about
 * the tournament is stored here, so each load reads the current ranking.
 */
#include "ui/frontend/handlers/EndTourneyHandlers.h"

#include "core/multiplayermode.h"
#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/WorldManager.h"
#include "world/minigame.h"

EndTourneyHandlers* EndTourneyHandlers::s_pInstance = nullptr;

namespace {

// Both are 0 because each handler has its own verb table.
enum : int32_t { kOnLoad = 0, kOnButtonClick = 0 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"EndTourney_OnLoad", kOnLoad}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"EndTourney_OnButtonClick", kOnButtonClick}};

}  // namespace

EndTourneyLVHandlers::EndTourneyLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
EndTourneyLVHandlers::~EndTourneyLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void EndTourneyLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  if (index != kOnLoad) return;
  const MultiplayerMode* series = MultiplayerMode::mInstance;
  // Rank 0 is the winner's place; without a multiplayer series there is no winner.
  const int winner = series != nullptr ? series->GetPlayerNumByRank(0) : -1;
  const FEManager* fe = FEManager::GetInstance();
  // No ranked winner answers -1 for both.
  const int kid = winner >= 0 && winner < 4 && fe != nullptr ? fe->mChosenKids[winner] : -1;
  // The winner is sent even if no kid could be looked up: player 2 without a front end gives 2 and
  // -1.
  reply.SetIntByName("iWinningPlayerId", winner);
  reply.SetIntByName("iWinningPlayerAvatarId", kid);
}

EndTourneyFSHandlers::EndTourneyFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
EndTourneyFSHandlers::~EndTourneyFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void EndTourneyFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  // A click is ignored when there is no world or no active minigame, as neither leaves anything to
  // finish.
  if (index != kOnButtonClick || gWorld == nullptr) return;
  if (Minigame* game = gWorld->GetActiveMinigame()) game->OnDone();
}

EndTourneyHandlers::EndTourneyHandlers()
    : mpLV(new ("EndTourneyLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) EndTourneyLVHandlers),
      mpFS(new ("EndTourneyFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) EndTourneyFSHandlers) {}

// Each handler unregisters its verbs as it is deleted, so after this the screen's requests no
// longer reach them.
EndTourneyHandlers::~EndTourneyHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

// A second call keeps the existing set, so the verbs are not registered twice.
void EndTourneyHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("EndTourneyHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) EndTourneyHandlers;
}

// The pointer must be cleared, or a later Create would take the deleted set for a live one.
void EndTourneyHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
