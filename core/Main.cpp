// The program's entry point.
#include "core/Main.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"

int main(int argc, char** argv) {
  // The stand-in reads its own options (disc folder, headless, frames) here.
  OSHostSetArgs(argc, argv);
  RegisterMinigameClasses();
  MainThread(argc, argv);
  return 0;
}
