// What the built-in classes' native methods share: their arguments on the
// interpreter's value stack and the hand-back of a value the method let go of.
#pragma once

#include "ui/player/VizoValue.h"

// Argument index of the native call in progress (0 is the first), or null past
// the argument count; an argument the stack does not hold reads as undefined.
VizoValue* VizoNativeArg(int index, int argumentCount);
inline bool VizoIsUndefined(const VizoValue* v) { return v == nullptr || !v->IsDefined(); }

// Gives up one reference to a value that is about to be returned to script: when
// it was the last one, the value is never freed under the caller.
void VizoReleaseToCaller(VizoValue* value);
