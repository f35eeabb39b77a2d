// Minimal form, to be replaced when the court minigames land.
#include "world/micro/MicroBugHuntManager.h"

void MicroBugHuntManager::ChangeArea(Enums::AreaType physical) { mArea = static_cast<int>(physical); }

void MicroBugHuntManager::StartUp(Character* player) {
  mPlayer = player;
  mActive = true;
}

void MicroBugHuntManager::ShutDown() {
  mActive = false;
  mPlayer = nullptr;
  ++mShutDowns;
}
