// Minimal form of the bug hunt's manager, as the walkable world drives it. Calls are remembered; no bugs fly.
#pragma once

#include "foundation/math/mat4math.h"

namespace Enums {
enum AreaType : int;
}
namespace Ren {
class SceneContext;
}
class Character;

class MicroBugHuntManager {
 public:
  virtual ~MicroBugHuntManager() = default;
  // The pause menu's four buttons.
  virtual void OnPauseMenuLoaded() {}
  virtual void OnPauseContinue() {}
  virtual void OnPauseQuit() {}
  virtual void OnPauseReset() {}
  void Initialize() { mInitialized = true; }
  void UnInitialize() { mInitialized = false; }
  void ChangeArea(Enums::AreaType physical);
  // The player's kid starts the hunt; ShutDown ends it.
  void StartUp(Character* player);
  void ShutDown();
  void Update(int ms) { mUpdatedMs += ms; }
  void Draw(Ren::SceneContext&) { ++mDraws; }

  bool mActive = false;
  hmVector3 mStartPosition;
  int mPopupData[2] = {0, 0};  // the two values its help pop-up shows

  bool mInitialized = false;
  int mArea = -1;
  Character* mPlayer = nullptr;
  int mShutDowns = 0;
  int mUpdatedMs = 0;
  int mDraws = 0;
};
