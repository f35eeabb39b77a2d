// Minimal form, to be replaced when the court minigames land.
#include "world/micro/HighFiveManager.h"

void HighFiveManager::StartUp() {
  mIdle = false;
  mState = 1;
  ++mStartUps;
}

void HighFiveManager::ShutDown() {
  mIdle = true;
  mState = 0;
  ++mShutDowns;
}
