#include "minigames/minigameclasses.h"

#include "minigames/court/mgfreethrow.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/racing/mgrccars.h"
#include "minigames/teamball/mgdodgeball.h"

void RegisterMinigameClasses() {
  MGTetherball::Register();
  MGDodgeball::Register();
  MGRcCars::Register();
  MGFreeThrow::Register();
}
