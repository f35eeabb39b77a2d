#include "minigames/minigameclasses.h"

#include "minigames/court/mgtetherball.h"
#include "minigames/court/mgwallball.h"
#include "minigames/racing/mgrccars.h"
#include "minigames/teamball/mgdodgeball.h"

void RegisterMinigameClasses() {
  MGTetherball::Register();
  MGDodgeball::Register();
  MGRcCars::Register();
  MGWallball::Register();
}
