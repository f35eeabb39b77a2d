// The free throw ("FRTH"): the player's kid at the free-throw spot of one of
// three courts with 30 seconds to sink the court's number of baskets. Each
// ball is passed in from beside the court, caught, and tossed with the remote;
// the toss's strength against the court's target power, within a tolerance,
// decides how long the throw falls, and on medium and hard a swinging aim
// cursor decides how far to the side. No pre-game or post-game screen: the
// world's display shows the timer, the basket counter and the shot meter.
#pragma once

#include "minigames/court/freethrowcourts.h"
#include "world/minigame.h"

class Character;
class FreeThrowBall;
class FreeThrowBallCourt;
class FreeThrowCharacterCollisionListener;
namespace Vorn::Zemba {
struct ZembaOutput;
}

extern const hmVector3 kFreeThrowPlayerPos;
extern const hmVector3 kFreeThrowCameraPosition;
extern const hmVector3 kFreeThrowCameraTarget;
extern const hmVector3 kFreeThrowOffScreenBallPos;

class MGFreeThrow : public Minigame {
 public:
  static constexpr int kNumBalls = 25;
  static constexpr int kGestureSlots = 8;
  static constexpr int kMaxQueuedGestures = 7;
  static constexpr int kHandMarker = 15;
  static constexpr int kGameMs = 30000;
  static constexpr int kIntroWaitMs = 490;
  static constexpr int kOutroWaitMs = 5000;
  static constexpr int kShootDelayMs = 400;
  static constexpr int kFollowThroughMs = 90;
  static constexpr int kPassMs = 500;
  static constexpr int kCameraTransitionMs = 300;
  static constexpr int kControlType = 13;
  static constexpr int kCameraType = 2;  // fixed
  static constexpr int kHudMicroGame = 3;
  static constexpr int kHudMicroGameNone = 2;
  static constexpr int kMarbleEvent = 3;
  static constexpr float kBallRadius = 0.11925f;
  static constexpr float kHoopHeight = 2.0f;
  static constexpr float kAimSpeedStart = 0.001f;  // per ms
  static constexpr float kAimSpeedGrowth = 0.0002f;
  static constexpr float kToleranceStep = 0.01f;
  static constexpr float kToleranceFloor = 0.04f;
  static constexpr float kGrabDistanceSq = 0.02f;
  static constexpr float kHoopReachSq = 0.09f;

  enum GestureKind : int { GESTURE_TOSS = 0, GESTURE_DISCARDED = 1 };
  struct QueuedGesture {
    int mKind = GESTURE_DISCARDED;
    float mStrength = 0.0f;
    int mChannel = 0;
  };

  explicit MGFreeThrow(Ren::Scene* scene);
  ~MGFreeThrow() override;

  // Puts this class into the world manager's table under type 8.
  static void Register();

  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseReset() override;

  void ChangeGameState(MinigameState state);
  int UpdateIntro(int ms);
  int UpdateGame(int ms);
  int UpdateOutro(int ms);
  int UpdateWaitForApocalypse(int ms);
  void UpdateHUD(int ms);
  void UpdateAimOffset(int ms);
  void ShootBasketball(float deviation);
  bool HasBallEnteredHoop(int ball);
  void ProcessBasket(int ball);
  void InitializePlayer(const hmVector3* spot, Character* character);
  // A null hand holds the ball at a fixed point in front of the kid.
  void GrabBall(int ball, const hmVector3* hand);
  bool IsWithinGrabDistance(int ball) const;
  void OpenPauseMenu();

  static void FreeThrowTossCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  void FreeThrowTossProcess(const Vorn::Zemba::ZembaOutput* output);

  // The shot meter's scale: (int)(100 x + 15).
  static int MeterValue(float power) { return static_cast<int>(100.0f * power + 15.0f); }
  // The timer's whole seconds, rounded up, of a time left clamped at 0.
  static int TimerSeconds(int msLeft) { return msLeft <= 0 ? 0 : (msLeft + 999) / 1000; }
  // The target power and its tolerance for a ball this far (horizontally)
  // from the hoop.
  static float TargetPowerAt(float distance);
  static float ToleranceAt(float distance);
  // The power a toss of this strength gives against the target.
  static float TossPower(float strength, float target);

  const hmVector3& GetHoopPosition() const { return mHoop; }
  FreeThrowBall* GetBall(int i) const { return i >= 0 && i < kNumBalls ? mBalls[i] : nullptr; }

  hmVector3 mPlayerSpot{0.0f, 0.0f, 0.0f};
  hmMatrix4 mCourtTransform, mCourtInverse;
  Character* mPlayer = nullptr;
  unsigned char mScore = 0;
  FreeThrowBall* mBalls[kNumBalls] = {};
  int mCurrentBall = 0;
  int mThrownBall = 0;
  float mTargetPower = 0.0f, mCurrentPower = 0.0f, mPowerTolerance = 0.0f;
  int mPowerTimer = 0;
  FreeThrowBallCourt* mCourt = nullptr;
  hmVector3 mPreviousBallPos[kNumBalls];
  int mTimeLeft = -1, mLastTimeShown = 0, mTimeInState = 0;
  int mIntroWait = kIntroWaitMs, mOutroWait = kOutroWaitMs;
  QueuedGesture mGestureQueue[kGestureSlots];
  int mNumQueued = 0;
  int mHandMarker = -1;
  int mThrowPhase = 0, mPhaseTimer = 0;
  float mAimOffset = 0.0f, mAimSpeed = kAimSpeedStart, mAimDirection = 1.0f;
  bool mAimCursorOn = false;
  FreeThrowCharacterCollisionListener* mCharacterListener = nullptr;
  bool mToleranceFixed = false;
  int mMarblesWon = 0;

 private:
  hmVector3 FromCourt(const hmVector3& p) const;
  // The player's position + (0.275 x facing x, up, 0.275 x facing z).
  hmVector3 InFrontOfPlayer(float up) const;
  void PassInCurrentBall(float up, bool fromStoredHeight);
  void ResetGestureQueue();
  void Refuse(const char* why);
  void PlayAnim(int state, float rate = 1.0f);
  void HoldCurrentBall();
  bool HandPosition(hmVector3& out) const;
  // The shot meter's band: the target power give or take the tolerance.
  void ShowShotLimits() const;
  void CountBaskets();
  bool WorldPaused() const { return mPaused; }
  hmVector3 mHoop{0.0f, 0.0f, 0.0f};
  bool mSetUp = false;
};
