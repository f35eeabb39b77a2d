// Minimal form of the bug hunt's manager.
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
