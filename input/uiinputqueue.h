// Where the controllers' presses and releases reach the UI movie player: its
// input queue takes a code, a state (0 press, 1 release) and a controller
// number. The player installs its queue when it starts and removes it when it
// stops; without one the events go nowhere, as they do while the player is
// not up.
#pragma once

using VizoInputQueueFunction = void (*)(int code, int state, int controller);

void SetVizoInputQueue(VizoInputQueueFunction queue);
VizoInputQueueFunction GetVizoInputQueue();
// One event through the installed queue.
void VizoQueueControllerInput(int code, int state, int controller);
