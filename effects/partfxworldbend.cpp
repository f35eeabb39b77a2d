/*
 * Keeps one borrowed pointer to the installed bend, null until one is set.
 */
#include "effects/partfxworldbend.h"

namespace {

const PartFxWorldBend* sBend = nullptr;

}  // namespace

void PartFxSetWorldBend(const PartFxWorldBend* bend) { sBend = bend; }

const PartFxWorldBend* PartFxGetWorldBend() { return sBend; }
