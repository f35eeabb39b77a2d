// The minigame classes the program builds: each puts itself into the world
// manager's table, once, before the game starts.
#pragma once

void RegisterMinigameClasses();
