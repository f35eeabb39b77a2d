// The action maps' names to the controllers' values: exact, case-sensitive
// matches; anything else gives the none value (action 190, state 31, button
// event 9, button 0).
#pragma once

#include "input/controllerenums.h"

EActionEvent ActionEventFromName(const char* name);
EControllerState ControllerStateFromName(const char* name);
EControllerEvent ControllerEventFromName(const char* name);
// A button name, with or without a leading "~"; an unknown name gives 0.
int ControllerButtonFromName(const char* name);
// Null for 89 and out-of-range values.
const char* ActionEventName(int action);
// The action-map file of a control type; null out of range.
const char* ControlTypeFile(int type);
