#include "minigames/minigameclasses.h"

#include "minigames/court/mgtetherball.h"
#include "minigames/racing/mgrccars.h"

void RegisterMinigameClasses() {
  MGTetherball::Register();
  MGRcCars::Register();
}
