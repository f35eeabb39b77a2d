/*
 * Defines the one shared handler; its constructor supplies the settings.
 */
#include "input/futurepadmodehandler.h"

CFuturePadModeHandler gFuturePadModeHandler;
