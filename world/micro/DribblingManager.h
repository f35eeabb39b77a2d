// Minimal form of the dribbling game's manager, as the walkable world drives it. Calls are remembered; no
// ball bounces.
#pragma once

#include "foundation/math/mat4math.h"

namespace Enums {
enum AreaType : int;
}
namespace Ren {
class SceneContext;
}

class DribblingManager {
 public:
  virtual ~DribblingManager() = default;
  // The pause menu's four buttons.
  virtual void OnPauseMenuLoaded() {}
  virtual void OnPauseContinue() {}
  virtual void OnPauseQuit() {}
  virtual void OnPauseReset() {}
  void ChangeArea(Enums::AreaType physical);
  // Starting sets the starting flag and game state 1; ShutDown goes idle.
  void StartUp();
  void ShutDown();
  void Update(int ms) { mUpdatedMs += ms; }
  void Draw(Ren::SceneContext&) { ++mDraws; }

  bool mEnabled = true;
  bool mStarting = false;
  int mGameState = 0;  // 0 idle, 1 starting
  hmVector3 mStartPosition;
  int mPopupData = 0;  // the value its help pop-up shows

  int mArea = -1;
  int mShutDowns = 0;
  int mUpdatedMs = 0;
  int mDraws = 0;
};
