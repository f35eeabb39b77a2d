// Minimal form of the dribbling game's manager.
#include "world/micro/DribblingManager.h"

void DribblingManager::ChangeArea(Enums::AreaType physical) { mArea = static_cast<int>(physical); }

void DribblingManager::StartUp() {
  mStarting = true;
  mGameState = 1;
}

void DribblingManager::ShutDown() {
  mStarting = false;
  mGameState = 0;
  ++mShutDowns;
}
