/*
 * Keeps the one installed queue function and passes events to it, dropping them while it is null.
 */
#include "input/uiinputqueue.h"

namespace {
VizoInputQueueFunction gQueue = nullptr;
}

void SetVizoInputQueue(VizoInputQueueFunction queue) { gQueue = queue; }

VizoInputQueueFunction GetVizoInputQueue() { return gQueue; }

void VizoQueueControllerInput(int code, int state, int controller) {
  if (gQueue != nullptr) gQueue(code, state, controller);
}
