// The pause menu of the walkable world's micro games: the world paused under
// the "PauseMenu" overlay with controller 0 in the front end's state, and back.
#pragma once

void OpenMicroGamePauseMenu();
void CloseMicroGamePauseMenu();
