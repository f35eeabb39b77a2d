/*
 * Answers the plane selection screen and passes its choice to the game. Create builds one set
 * object that owns two handlers, and each handler registers its verbs on construction and removes
 * them on destruction. On load, the request handler replies with a 0 or 1 per plane, read from the
 * profile's abilities. On exit, the command handler gives the chosen plane to the paper airplanes
 * minigame of gWorld, or drops it when there is no world or no such game.
 */
#include "ui/frontend/handlers/PaperAirplaneHandlers.h"

#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/WorldManager.h"
#include "world/minigame.h"

PaperAirplaneHandlers* PaperAirplaneHandlers::s_pInstance = nullptr;

namespace {

// Both are 0 without a clash, since one numbers the request verbs and the other the command verbs,
// each in its own table and handler.
enum : int32_t { kOnLoad = 0, kExit = 0 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"SelectPlane_OnLoad", kOnLoad}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"SelectPlane_Exit", kExit}};

// The planes after the first, which is always there, come with these abilities.
constexpr int kPlaneAbilities[PaperAirplaneHandlers::kNumPlanes - 1] = {20, 21, 22, 23};

}  // namespace

PaperAirplaneLVHandlers::PaperAirplaneLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
PaperAirplaneLVHandlers::~PaperAirplaneLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void PaperAirplaneLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  if (index != kOnLoad) return;
  const CharacterProfile* profile = CharacterProfile::mInstance;
  const unsigned slot = reply.CreateArray("aiAvailablePlanes");
  // The first plane is reported as available with or without a profile; the others follow in
  // ability order, so element 2 stands for ability 21.
  reply.AddIntToArray(slot, 1);
  for (int ability : kPlaneAbilities) reply.AddIntToArray(slot, profile != nullptr && profile->HasAbility(ability) ? 1 : 0);
}

PaperAirplaneFSHandlers::PaperAirplaneFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
PaperAirplaneFSHandlers::~PaperAirplaneFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void PaperAirplaneFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  if (index != kExit || gWorld == nullptr) return;
  Minigame* game = gWorld->GetPaperAirplanesMinigame();
  if (game == nullptr) return;
  int32_t plane = -1;
  // Without a choice the game keeps the plane it has.
  if (command.GetIntByName("iSelectedPlane", &plane) < 0) {
    PRINT_string("<< FE >> SelectPlane_Exit without iSelectedPlane\n");
    return;
  }
  game->OnPlaneSelected(plane);
}

PaperAirplaneHandlers::PaperAirplaneHandlers()
    : mpLV(new ("PaperAirplaneLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PaperAirplaneLVHandlers),
      mpFS(new ("PaperAirplaneFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PaperAirplaneFSHandlers) {}

PaperAirplaneHandlers::~PaperAirplaneHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void PaperAirplaneHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("PaperAirplaneHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PaperAirplaneHandlers;
}

// Deleting the set unregisters its verbs; the null pointer lets a later Create build a new set.
void PaperAirplaneHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
