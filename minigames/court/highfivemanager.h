// The high five: a gesture of the player's remote while a kid who gives high
// fives stands within reach and in front turns the two to each other, plays
// their animations and bursts an effect between their hands; the first high
// five with each kid earns marbles. The walkable world owns the manager and
// starts, updates and shuts it down; it draws nothing.
#pragma once

#include "engine/animstate/animationstategraph.h"

class Character;
namespace Vorn::Zemba {
struct ZembaOutput;
}

class HighFiveManager {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  enum HighFiveState : int {
    HIGHFIVE_OFF = 0,
    HIGHFIVE_IDLE = 1,
    HIGHFIVE_START = 2,
    HIGHFIVE_EFFECT = 3,
    HIGHFIVE_FINISH = 4,
    HIGHFIVE_HUD = 5,
  };
  static constexpr float kReachSq = 1.5f;  // compared with the truncated squared distance
  static constexpr float kFacingTolerance = 1.502f;
  static constexpr unsigned kEffectDelayMs = 1200;
  static constexpr unsigned kFinishDelayMs = 2000;
  static constexpr unsigned kRewardPauseMs = 750;
  static constexpr float kEffectHeight = 0.95f;
  static constexpr int kEffectLifeMs = 1000;
  static constexpr int kControllerState = 25;
  static constexpr int kMarbleEvent = 0;

  HighFiveManager() = default;
  ~HighFiveManager();
  HighFiveManager(const HighFiveManager&) = delete;
  HighFiveManager& operator=(const HighFiveManager&) = delete;

  void Initialize();
  void StartUp();
  void ShutDown();
  void Update(int ms);

  static void HighFiveCallback(const Vorn::Zemba::ZembaOutput* output, void* manager);
  void ProcessHighFiveGesture(const Vorn::Zemba::ZembaOutput* output);

  bool IsRunning() const { return mRunning; }
  HighFiveState GetState() const { return mState; }
  Character* GetPartner() const { return mPartner; }
  int GetMarblesWon() const { return mMarblesWon; }

 private:
  void ChangeState(HighFiveState state);
  void UpdateIdle();
  void UpdateStartHighFive();
  void UpdateExecuteParticleEffect();
  void UpdateFinishHighFive();
  void UpdateHighFiveHud();
  static Character* Player();

  bool mRunning = false;
  Character* mPartner = nullptr;
  float mPartnerHeading = 0.0f;
  AnimStates mPartnerAnim = static_cast<AnimStates>(0);
  AnimStates mPlayerAnim = static_cast<AnimStates>(0);
  HighFiveState mState = HIGHFIVE_OFF;
  unsigned mTimeInState = 0;
  bool mGestureSeen = false;
  bool mNewHighFive = false;
  int mMarblesWon = 1;
};
