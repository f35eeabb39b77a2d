// The recogniser's input of one frame from a channel's pad status record.
#pragma once

#include "input/gestures/zembainput.h"

struct _WiiPadStatus;

// False (and nothing filled) unless the record holds a remote kind.
bool FillZembaInput(const _WiiPadStatus& pad, Vorn::Zemba::Input& input);
