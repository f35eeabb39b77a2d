// Minimal form of the high five's manager.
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
