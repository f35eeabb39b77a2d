/*
 * Serves the boss end-game screen through two handlers: one reports progress when the screen
 * loads, the other turns the player's choices into calls on the character profile. The progress
 * itself sits in file-level variables behind static methods, so it can be read and changed without
 * an instance and outlasts Destroy. Create and Destroy therefore govern only whether the verbs are
 * registered.
 */
#include "ui/frontend/handlers/BossEndGameHandlers.h"

#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"

BossEndGameHandlers* BossEndGameHandlers::s_pInstance = nullptr;
bool gGauntletWinAllGamesExcept1 = false;

namespace {

// The two handlers number their verbs separately, so kOnLoad and kOnStickerSelect can both be 0.
enum : int32_t { kOnLoad = 0, kOnStickerSelect = 0, kQuitResponse = 1, kOnFinished = 2 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"EndGame_OnLoad", kOnLoad}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"EndGame_OnStickerSelect", kOnStickerSelect},
                                           {"EndGame_QuitResponse", kQuitResponse},
                                           {"EndGame_OnFinished", kOnFinished}};

int sBeatenGames[BossEndGameHandlers::kNumBossGames] = {};
// Stays -1 until SetLastBeatenGame is called; ClearAllBeatenGames does not reset it.
int sLastBeatenGameId = -1;

}  // namespace

// Registration passes this object itself, so the destructor must withdraw the same verbs before
// the object is gone.
BossEndGameLVHandlers::BossEndGameLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
BossEndGameLVHandlers::~BossEndGameLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void BossEndGameLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  if (index != kOnLoad) return;
  const bool all = BossEndGameHandlers::GetAreAllGamesBeaten();
  reply.SetIntByName("iLastBeatenMinigame", sLastBeatenGameId);
  reply.SetIntByName("iAllGamesFinished", all ? 1 : 0);
  // Quitting is offered only while at least one boss game is unbeaten.
  reply.SetIntByName("iQuitButtonEnabled", all ? 0 : 1);
  const unsigned slot = reply.CreateArray("aiBeatenMinigames");
  // One 0 or 1 per game, in game order: with only game 2 beaten the elements are 0, 0, 1, 0, 0, 0,
  // 0.
  for (int beaten : sBeatenGames) reply.AddIntToArray(slot, beaten != 0 ? 1 : 0);
}

BossEndGameFSHandlers::BossEndGameFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
BossEndGameFSHandlers::~BossEndGameFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void BossEndGameFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (profile == nullptr) return;
  int32_t value = -1;
  switch (index) {
    case kOnStickerSelect:
      // GetIntByName answers 0 for an overlong value and leaves value at -1, so the range test is
      // what rejects that case.
      if (command.GetIntByName("iMinigame", &value) < 0 || value < 0 || value >= BossEndGameHandlers::kNumBossGames) {
        PRINT_string("<< FE >> EndGame_OnStickerSelect: no boss game %d\n", static_cast<int>(value));
        break;
      }
      profile->StartBossBattle(value);
      break;
    case kQuitResponse:
      // An absent iResponse or a zero changes nothing; iResponse=1 leaves the boss battle.
      if (command.GetIntByName("iResponse", &value) >= 0 && value != 0) profile->QuitLastBossBattle();
      break;
    case kOnFinished:
      // Finishing also clears the sticker store request, which the quit response leaves alone.
      profile->mStickerStoreRequest = 0;
      profile->QuitLastBossBattle();
      break;
    default: break;
  }
}

BossEndGameHandlers::BossEndGameHandlers()
    : mpLV(new ("BossEndGameLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) BossEndGameLVHandlers),
      mpFS(new ("BossEndGameFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) BossEndGameFSHandlers) {}

// Deleting the handlers runs their destructors, which unregister the verbs.
BossEndGameHandlers::~BossEndGameHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void BossEndGameHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("BossEndGameHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) BossEndGameHandlers;
}

// Works without a prior Create, since deleting null does nothing; clearing the pointer lets Create
// build a new set.
void BossEndGameHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void BossEndGameHandlers::SetLastBeatenGame(int game) { sLastBeatenGameId = game; }

void BossEndGameHandlers::SetBeatenGame(int game, bool beaten) {
  if (game < 0 || game >= kNumBossGames) return;
  sBeatenGames[game] = beaten ? 1 : 0;
}

// With the switch set, games 0 to 5 end up beaten and game 6 not, so GetAreAllGamesBeaten turns
// true once SetBeatenGame(6, true) is called.
void BossEndGameHandlers::ClearAllBeatenGames() {
  for (int& b : sBeatenGames) b = 0;
  if (gGauntletWinAllGamesExcept1)
    for (int g = 0; g < kNumBossGames - 1; ++g) sBeatenGames[g] = 1;
}

bool BossEndGameHandlers::GetAreAllGamesBeaten() {
  for (int b : sBeatenGames)
    if (b == 0) return false;
  return true;
}

// The range tests come first, so an index outside the table answers false without being read.
bool BossEndGameHandlers::IsGameBeaten(int game) { return game >= 0 && game < kNumBossGames && sBeatenGames[game] != 0; }
int BossEndGameHandlers::GetLastBeatenGame() { return sLastBeatenGameId; }
