/*
 * Defines the one shared handler, whose behaviour comes from its constructor's settings.
 */
#include "input/corepadmodehandler.h"

CCorePadModeHandler gCorePadModeHandler;
