/*
 * Connects the movie's global requests and commands to the audio, controller and front-end manager
 * code. Two handler objects register a table of verb names with the broker, each name with an
 * index, and the switch in DoJobLV or DoJobFS picks the work by that index. Requests are answered
 * through the reply composer, while commands return nothing and act at once. Calls the other way
 * go through CallRoot to functions of the root movie. The verbs work from Create until Destroy,
 * because the handlers register in their constructors and unregister in their destructors.
 */
#include "ui/frontend/handlers/GlobalHandlers.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audio/game/Audio.h"
#include "core/ProductCode.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/player/VizoPlayer.h"

GlobalHandlers* GlobalHandlers::s_pInstance = nullptr;

namespace {

// The numbers run on across both tables, so no request shares an index with a command.
enum : int32_t {
  kGetStartScreenFromMain = 0,
  kGetLocale = 1,
  kGetLocaleFE = 2,
  kGetAspectRatio = 3,
  kGetBuildType = 4,
  kPlayKrentsfx = 5,
  kActivateRumble = 6,
  kScreenReady = 7,
  kScreenLeaving = 8,
  kReturnCursorVisibility = 9,
};

struct Verb {
  const char* name;
  int32_t index;
};
// Constructor and destructor both walk this table, so a verb added here is registered and
// unregistered without further code; it still needs a case in DoJobLV.
constexpr Verb kLVVerbs[] = {{"GetStartScreenFromMain", kGetStartScreenFromMain},
                             {"GetLocale", kGetLocale},
                             {"GetLocaleFE", kGetLocaleFE},
                             {"GetAspectRatio", kGetAspectRatio},
                             {"BK_GetBuildType", kGetBuildType}};
constexpr Verb kFSVerbs[] = {{"PlayKrentsfx", kPlayKrentsfx},
                             {"ActivateRumble", kActivateRumble},
                             {"ScreenReady", kScreenReady},
                             {"ScreenLeaving", kScreenLeaving},
                             {"ReturnCursorVisibility", kReturnCursorVisibility}};

// ReadScreenPaths gets a bare pointer and assumes this size, so the buffers its callers pass must
// have it too.
constexpr int kPathSize = 128;

void CallRoot(const char* function, int count, const char* const* arguments) {
  VizoCallFunction(function, nullptr, 0, "_root", count, arguments);
}

// Moves the front-end flow to match the screen that has just come up. Paths are compared whole and
// case-sensitively, and an unlisted path changes nothing.
void ScreenReady(const char* path) {
  FEManager* fe = FEManager::GetInstance();
  if (fe == nullptr) return;
  const int flow = fe->GetFEGameState();
  if (std::strcmp(path, "screens/mainmenu/MainMenu") == 0) {
    // The menu takes over only from these two flows; if it reports ready during another one, such
    // as a fade into the world, the flow stays as it is.
    if (flow == FEManager::kFlowGameSelect || flow == FEManager::kFlowProfile)
      fe->SetFEGameState(FEManager::kFlowMainMenu);
  } else if (std::strcmp(path, "screens/multiplayer/PlayerSetup") == 0) {
    if (flow == FEManager::kFlowMPKidSelect) MultiPlayerHandlers::RegisterMultiplayerControllers();
  } else if (std::strcmp(path, "screens/multiplayer/RoundSelect") == 0) {
    fe->SetFEGameState(FEManager::kFlowRoundSelect);
  } else if (std::strcmp(path, "screens/multiplayer/GameSelect") == 0) {
    fe->SetFEGameState(FEManager::kFlowGameSelect);
  } else if (std::strcmp(path, "screens/worldhud/WorldHud") == 0) {
    fe->SetWorldHudLoaded();
  }
}

// The four screen paths of a ready or leaving notice; only the first is used.
void ReadScreenPaths(const Qip::CmdDecomposer& command, char* current) {
  char unused[kPathSize];
  // Callers print and compare the path without checking the read, so it has to be a valid text
  // even if strCS is missing.
  current[0] = '\0';
  command.GetStringByName("strCS", current, kPathSize);
  for (const char* name : {"strCO", "strCMO", "strCTO"}) command.GetStringByName(name, unused, kPathSize);
}

}  // namespace

GlobalLVHandlers::GlobalLVHandlers() {
  for (const Verb& v : kLVVerbs) Qip::RegisterLVHandler(v.name, this, v.index);
}

GlobalLVHandlers::~GlobalLVHandlers() {
  for (const Verb& v : kLVVerbs) Qip::UnregisterLVHandler(v.name);
}

void GlobalLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  FEManager* fe = FEManager::GetInstance();
  switch (index) {
    case kGetStartScreenFromMain: reply.SetStringByName("strFirstScreen", ""); break;
    case kGetLocale: reply.SetIntByName("iLocale", FEManager::GetConsoleLanguageIndex()); break;
    // Unlike GetLocale, this needs the manager object; -1 says there is none.
    case kGetLocaleFE: reply.SetIntByName("iLocale", fe != nullptr ? fe->GetCurrentLanguage() : -1); break;
    case kGetAspectRatio: reply.SetIntByName("iAspectRatio", fe != nullptr ? fe->GetWideScreen() : 0); break;
    case kGetBuildType:
      switch (gnCurrentBuild) {
        case BUILD_KR: break;  // the Korean build gets no answer
        case BUILD_EU: reply.SetIntByName("iBuildType", 1); break;
        case BUILD_JP: reply.SetIntByName("iBuildType", 2); break;
        default: reply.SetIntByName("iBuildType", 0); break;
      }
      break;
    default: break;
  }
}

GlobalFSHandlers::GlobalFSHandlers() {
  for (const Verb& v : kFSVerbs) Qip::RegisterFSHandler(v.name, this, v.index);
}

GlobalFSHandlers::~GlobalFSHandlers() {
  for (const Verb& v : kFSVerbs) Qip::UnregisterFSHandler(v.name);
}

// A command with missing or out-of-range arguments is logged and dropped before it touches audio
// or a controller.
void GlobalFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  switch (index) {
    case kPlayKrentsfx: {
      char name[32];
      if (command.GetStringByName("nFEsfxID", name, sizeof name) < 0) {
        PRINT_string("<< FE >> PlayKrentsfx without nFEsfxID\n");
        break;
      }
      if (Audio* audio = Audio::Instance()) audio->PlaySFX(name);
      break;
    }
    case kActivateRumble: {
      // The preset -1 fails the range test below, so a controller counts only if the command
      // really names one from 0 to 3.
      int32_t ms = 0, controller = -1;
      if (command.GetIntByName("iRumbleDuration", &ms) < 0 || command.GetIntByName("iControllerId", &controller) < 0 ||
          controller < 0 || controller > 3) {
        PRINT_string("<< FE >> ActivateRumble without a duration or a controller 0-3\n");
        break;
      }
      if (Controller* c = Controller::Get(controller)) c->StartRumble(ms, 0.5f);
      break;
    }
    case kScreenReady: {
      char path[kPathSize];
      ReadScreenPaths(command, path);
      PRINT_string("<< FE >> ScreenReady %s\n", path);
      ScreenReady(path);
      break;
    }
    case kScreenLeaving: {
      char path[kPathSize];
      ReadScreenPaths(command, path);
      PRINT_string("<< FE >> ScreenLeaving %s\n", path);
      break;
    }
    case kReturnCursorVisibility: {
      int32_t visible[GlobalHandlers::kMaxPlayers];
      // Fewer than four entries reject the whole array, so the controllers are not left half
      // updated.
      if (command.GetIntArrayByName("aiVisibilities", visible, GlobalHandlers::kMaxPlayers) <
          GlobalHandlers::kMaxPlayers) {
        PRINT_string("<< FE >> ReturnCursorVisibility without four visibilities\n");
        break;
      }
      // Keeps what the movie reported, not what is shown after the hiding below: from 1, 1, 0, 0
      // controller 1 keeps true although its cursor is then hidden.
      for (int p = 0; p < GlobalHandlers::kMaxPlayers; ++p)
        if (Controller* c = Controller::Get(p)) c->mCursorVisible = visible[p] != 0;
      // Starts at 1 so that the primary player's cursor is left alone.
      for (int p = 1; p < GlobalHandlers::kMaxPlayers; ++p) GlobalHandlers::SetCursorVisibility(0, p);
      break;
    }
    default: break;
  }
}

GlobalHandlers::GlobalHandlers()
    : mpLV(new ("GlobalLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) GlobalLVHandlers),
      mpFS(new ("GlobalFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) GlobalFSHandlers) {}

GlobalHandlers::~GlobalHandlers() {
  // The broker was given the handler's raw pointer, so the unregistering in its destructor must
  // happen before the memory goes.
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void GlobalHandlers::Create() {
  if (s_pInstance == nullptr) s_pInstance = new ("GlobalHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) GlobalHandlers;
}

void GlobalHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void GlobalHandlers::SetCursorVisibility(int visible, int player) {
  // Twelve characters hold the longest 32-bit value, -2147483648, with its terminator.
  char p[12], v[12];
  std::snprintf(p, sizeof p, "%d", player);
  std::snprintf(v, sizeof v, "%d", visible);
  // The movie takes the player first, the reverse of this function's parameters.
  const char* arguments[2] = {p, v};
  CallRoot("SetCursorVisibility", 2, arguments);
}

void GlobalHandlers::StoreCursorVisibility_HideNonPrimaryCursors() { CallRoot("GetCursorVisibilities", 0, nullptr); }
