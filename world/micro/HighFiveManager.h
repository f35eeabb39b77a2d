// Minimal form of the high five's manager, as the walkable world drives it. Calls are remembered; nobody
// high-fives.
#pragma once

class HighFiveManager {
 public:
  void Initialize() { mInitialized = true; }
  // Starting leaves the idle state; ShutDown returns to it.
  void StartUp();
  void ShutDown();
  void Update(int ms) { mUpdatedMs += ms; }

  bool mIdle = true;
  int mState = 0;  // 0 and 1 let the world's displays show

  bool mInitialized = false;
  int mStartUps = 0;
  int mShutDowns = 0;
  int mUpdatedMs = 0;
};
