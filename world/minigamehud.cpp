/*
 * Keeps the installed display, with gNoHud standing in so that Get always returns one.
 */
#include "world/minigamehud.h"

namespace {

MinigameHud gNoHud;
MinigameHud* gInstalled = &gNoHud;

}  // namespace

MinigameHud& MinigameHud::Get() { return *gInstalled; }

void MinigameHud::Install(MinigameHud* hud) { gInstalled = hud != nullptr ? hud : &gNoHud; }
