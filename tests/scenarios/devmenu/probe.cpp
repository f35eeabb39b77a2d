// The developer program with a watcher: once the game is up it prints a line
// whenever the debug menu opens, closes or moves, a minigame is pending,
// running or over, the dares done of the working profile change, or a tiled
// capture starts or ends, so a headless run shows what its script did.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Main.h"
#include "core/profile.h"
#include "devtools/debugmenu.h"
#include "devtools/highres.h"
#include "devtools/script/Console.h"
#include "foundation/system/systask.h"
#include "input/controller.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"
#include "world/WorldManager.h"

namespace {

std::string gLast[4];

void Report(int slot, const std::string& line) {
  if (line == gLast[slot]) return;
  gLast[slot] = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Watch(int, int) {
  const DebugMenu* menu = DebugMenu::sCurrentMenu;
  Report(0, std::string("menu ") + (DebugMenu::sActive ? "open " : "closed ") +
                (menu != nullptr ? menu->GetName() : "-") + " " + std::to_string(menu ? menu->GetSelection() : -1));
  std::string game = "minigame none";
  if (gWorld != nullptr && gWorld->mMinigamePending) game = "minigame pending dare " + std::to_string(gWorld->mPendingDare);
  if (gWorld != nullptr && gWorld->mMinigameRunning) game = "minigame running type " + std::to_string(gWorld->mCurrentMinigameType);
  Report(1, game);
  if (CharacterProfile* p = CharacterProfile::mInstance) Report(2, "dares " + std::to_string(p->GetTotalDaresComplete()));
  Report(3, "capture " + std::to_string(HighResScreenShot::GetState()));
  return 0;
}

void OnStep(const char* step) {
  if (std::strcmp(step, "screenshots") == 0) SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  gEnableDebugMenu = true;
  Vorn::Exhibra::sConsole = Vorn::Exhibra::LuaConsole::Create("console");
  RegisterMinigameClasses();
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  delete Vorn::Exhibra::sConsole;
  return 0;
}
