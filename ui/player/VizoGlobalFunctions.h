// The text forms of escape and unescape, shared by the global functions and the
// decoding of variable replies.
#pragma once

#include "ui/player/VornString.h"

// Only "&" and "%" become "%26" and "%25"; every other byte is copied.
void VizoEscape(const char* text, VornStringC& out);
// "+" is a space and "%" with hexadecimal digits a byte; a zero byte ends nothing
// and is dropped, since texts are terminated.
void VizoUnescape(const char* text, VornStringC& out);
