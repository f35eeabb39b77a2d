#include "minigames/minigameclasses.h"

#include "minigames/court/mgtetherball.h"

void RegisterMinigameClasses() { MGTetherball::Register(); }
