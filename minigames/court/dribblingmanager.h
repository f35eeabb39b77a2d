// The dribbling game: in each area a basketball bounces by itself at its spot.
// Started, the camera moves in on the kid, who dribbles it and must toss the
// remote in the last 30 % of each beat, a number of beats in a row, before the
// time runs out; after a win the next toss (after two seconds) throws the ball
// away. The walkable world owns the manager, tells it the area and starts,
// updates, draws and shuts it down.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/court/microgamemodels.h"

class Character;
class PhysicsRigidBody;
namespace Enums {
enum AreaType : int;
}
namespace Ren {
class CachedModel;
class SceneContext;
}
namespace Vorn::Zemba {
struct ZembaOutput;
}

class DribblingBallShadowRenderEntity : public MicroGameShadowRenderEntity {
 public:
  using MicroGameShadowRenderEntity::MicroGameShadowRenderEntity;
};

class DribblingManager {
 public:
  enum DribblingState : int {
    DRIBBLING_IDLE = 0,
    DRIBBLING_CAMERA_IN = 1,
    DRIBBLING_PLAYING = 2,
    DRIBBLING_THROWING = 3,
    DRIBBLING_THROWN = 4,
  };
  static constexpr float kWindow = 0.3f;  // the last part of a beat a toss counts in
  static constexpr int kThrowWaitMs = 2000;
  static constexpr int kThrowReleaseMs = 220;
  static constexpr int kThrownMs = 3000;
  static constexpr int kCameraMs = 750;
  static constexpr int kActionLockMs = 600;
  static constexpr int kPauseReopenMs = 1200;
  static constexpr float kThrowSpeed = 12.0f;
  static constexpr float kThrowUp = 1.0f;
  static constexpr int kHandMarker = 15;
  static constexpr int kHandBone = 67;
  static constexpr int kDribblingControlType = 5;
  static constexpr int kMarbleEvent = 4;

  DribblingManager();
  virtual ~DribblingManager();
  DribblingManager(const DribblingManager&) = delete;
  DribblingManager& operator=(const DribblingManager&) = delete;

  void ChangeArea(Enums::AreaType area);
  void StartUp();
  void ShutDown();
  void Update(int ms);
  void Draw(Ren::SceneContext& context);

  static void DribbleCallback(const Vorn::Zemba::ZembaOutput* output, void* manager);
  void DribbleProcess(const Vorn::Zemba::ZembaOutput* output);
  static void CameraFinishedTransitionCallback(void* manager);

  // The pause menu's four buttons.
  virtual void OnPauseMenuLoaded() {}
  virtual void OnPauseContinue() { ClosePauseMenu(); }
  virtual void OnPauseQuit();
  virtual void OnPauseReset();

  // The dribbling meter's value for a beat timer (ms left in the beat).
  static float MeterValue(int beatTimer, int interval);

  // A game runs (the camera moving in or the beat, or the throw after a win).
  bool IsActive() const { return mState != DRIBBLING_IDLE; }
  // The camera moves in or the beat is on.
  bool IsInBeatGame() const { return mBeatGameActive || mState == DRIBBLING_CAMERA_IN; }

  int mArea = -1;
  hmVector3 mRestPosition{0.0f, 0.0f, 0.0f};
  int mMarblesWon = 0;
  Ren::CachedModel* mBallModel = nullptr;
  Ren::CachedModel* mShadowModel = nullptr;
  DribblingBallShadowRenderEntity* mShadow = nullptr;
  int mModelSlot = -1, mTextureSlot = -1, mShadowSlot = -1;
  PhysicsRigidBody* mBody = nullptr;
  bool mBodyInWorld = false;
  int mPhysicsSystem = -1;
  bool mSystemLoaded = false;
  hmVector3 mBallPosition{0.0f, 0.0f, 0.0f};
  hmMatrix4 mBallMatrix, mRenderMatrix;
  int mState = DRIBBLING_IDLE;
  int mElapsed = 0;
  int mTimeRemaining = 0, mTimeLimit = 0;
  int mStreak = 0, mDribblesRequired = 0;
  bool mDribbleSeen = false, mBallOnGround = false;
  float mIdleSpeed = 0.0f;
  int mBeatInterval = 0, mBeatTimer = 0;
  bool mBeatGameActive = false;
  GUID mIdleEffect = GUID_BAD;
  bool mBallShown = true;
  int mPauseReopenDelay = 0;
  int mBanner = 0, mBannerMs = 0;  // the win or lose banner shown and its time left

 private:
  void ShowBanner(int lost);
  void StartBeatGame();
  void StopBeatGame();
  void RestartBeatGame();
  void UpdateIdle(int ms);
  void UpdateDribbling(int ms);
  void UpdateThrow(int ms);
  void UpdateThrownBall(int ms);
  void CharacterThrowBall();
  void ThrowBall();
  void GetBallMatrix();
  void BounceSound(int onHard, int onOther);
  void OpenPauseMenu();
  void ClosePauseMenu();
  void ShowIdleEffect(bool on);
  void ReleaseBall();
  static Character* Kid();
};
