// Minimal form, to be replaced when the world subsystem lands.
#include "world/character.h"

void Character::StartConversation(int branch) {
  mLastBranch = branch;
  ++mConversationsStarted;
}

void Character::UpdateNpcIndicatorState() { ++mIndicatorUpdates; }
