#include "minigames/minigameclasses.h"

#include "minigames/court/mgtetherball.h"
#include "minigames/teamball/mgdodgeball.h"

void RegisterMinigameClasses() {
  MGTetherball::Register();
  MGDodgeball::Register();
}
