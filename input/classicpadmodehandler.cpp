/*
 * Holds the storage for the handler object that the header declares.
 */
#include "input/classicpadmodehandler.h"

CClassicPadModeHandler gClassicPadModeHandler;
