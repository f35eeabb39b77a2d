// The program's entry point.
#include "core/Main.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"

#if BRISKO_DEVELOPER_PROGRAM
#include "devtools/script/Console.h"
#include "input/controller.h"
#endif

int main(int argc, char** argv) {
  // The stand-in reads its own options (disc folder, headless, frames) here.
  OSHostSetArgs(argc, argv);
#if BRISKO_DEVELOPER_PROGRAM
  // The developer program: controller 0 may open the debug menu, and a script
  // console stands ready for whoever hands it text.
  gEnableDebugMenu = true;
  Vorn::Exhibra::sConsole = Vorn::Exhibra::LuaConsole::Create("console");
#endif
  RegisterMinigameClasses();
  MainThread(argc, argv);
#if BRISKO_DEVELOPER_PROGRAM
  delete Vorn::Exhibra::sConsole;
#endif
  return 0;
}
