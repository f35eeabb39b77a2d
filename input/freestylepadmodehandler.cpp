/*
 * Defines the one shared handler, configured entirely by its constructor.
 */
#include "input/freestylepadmodehandler.h"

CFreeStylePadModeHandler gFreeStylePadModeHandler;
