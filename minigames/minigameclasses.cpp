/*
 * Calls the static Register of eight minigame classes, one after another; a class left out of this
 * list is not registered here, so a new minigame needs its header and call added.
 */
#include "minigames/minigameclasses.h"

#include "minigames/court/mgfreethrow.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/court/mgwallball.h"
#include "minigames/flight/mgdartshootout.h"
#include "minigames/flight/mgpaperairplanes.h"
#include "minigames/racing/mgrccars.h"
#include "minigames/teamball/mgdodgeball.h"
#include "minigames/teamball/mgfootie.h"

void RegisterMinigameClasses() {
  MGTetherball::Register();
  MGDodgeball::Register();
  MGRcCars::Register();
  MGDartShootout::Register();
  MGPaperAirplanes::Register();
  MGFootie::Register();
  MGWallball::Register();
  MGFreeThrow::Register();
}
