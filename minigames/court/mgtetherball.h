// Minimal form of the tetherball minigame: the class the world manager builds for "TBLL". It shows a pole with a
// ball going round it in front of the player's kid and ends, won, after
// kPlayMs or at a press of A.
#pragma once

#include "world/minigame.h"

namespace Ren {
class Scene;
}

class MGTetherball : public Minigame {
 public:
  static constexpr int kPlayMs = 3000;
  static constexpr float kPoleDistance = 2.5f;  // in front of the kid, metres
  static constexpr float kPoleHeight = 2.4f;
  static constexpr float kRopeLength = 0.9f;
  static constexpr float kBallTurnsPerSecond = 0.5f;

  explicit MGTetherball(Ren::Scene* scene) : Minigame(scene) {}

  // Puts this class into the world manager's table under type 2.
  static void Register();

  void Initialize() override;
  int Update(int ms) override;
  void Draw(Ren::SceneContext& context) override;
  void ResetMiniGame() override { mPlayedMs = 0; }

  // Where the pole stands (set at initialisation) and where the ball is now.
  void GetPolePosition(float out[3]) const;
  void GetBallPosition(float out[3]) const;
  int GetPlayedMs() const { return mPlayedMs; }

 private:
  float mPole[3] = {0, 0, 0};
  int mPlayedMs = 0;
  bool mAHeld = true;  // a press counts only once A was seen up
};
