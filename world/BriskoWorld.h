// Minimal form of the walkable world, to be replaced when the world subsystem
// lands: the gate and end-of-game requests the profile makes of it.
#pragma once

#include "world/World.h"

class BriskoWorld : public World {
 public:
  // Non-zero when a gate sequence was started. Without gates, none is.
  int CheckForNewGateUnlocks();
  void StartGauntletModeAfterConversation() { mGauntletAfterConversation = true; }
  void StartEndgameNISAfterConversation() { mEndgameAfterConversation = true; }

  int mGateChecks = 0;
  int mGateUnlockResult = 0;  // what CheckForNewGateUnlocks answers
  bool mGauntletAfterConversation = false;
  bool mEndgameAfterConversation = false;
};
