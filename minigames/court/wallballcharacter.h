// One kid of the wallball game: a world character driven by the game for the
// length of it, by a local player's gestures or by its computer brain. The
// kid runs by itself to where the ball will cross the play line; the player
// only serves and swings. A swing is judged against a timing window from the
// ball's flight, sends the ball back in a direction that follows the timing,
// turns into a dive for a ball too far aside, and fills the five-step power
// meter whose top turns a power swing into a mega hit.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class Character;
class MGWallball;
class TarManager;
class Wallball;
class WallballAIEntity;
class WallballCourt;
namespace VornGL {
class DrawTextured;
class TAR;
}
namespace Enums {
// The underlying type is spelled out so that Initialize can take the enum by value from this
// declaration alone; the full definition has to use int as well or the two will not compile
// together.
enum MiniGameDifficultyLevel : int;
}

// The kid's power: a hit that connects adds one step; a full meter arms the
// mega hit.
class WallballPowerMeter {
 public:
  // Sets both the meter's starting size and the number of levels on the targeting indicator, so a
  // change here moves the two together.
  static constexpr int kNumLevels = 5;
  virtual ~WallballPowerMeter() = default;
  // HUD sound 34 when this fills the meter.
  void IncrementPower(int n);
  // Takes the level back to 0 and leaves mNumLevels alone, so IsFull turns false until the meter
  // is filled again.
  void Empty() { mLevel = 0; }
  int GetLevel() const { return mLevel; }
  int GetNumLevels() const { return mNumLevels; }
  // Tests with >= rather than ==, so a level beyond the top would still count as full.
  bool IsFull() const { return mLevel >= mNumLevels; }

 private:
  int mNumLevels = kNumLevels;
  int mLevel = 0;
};

// mState is the hub of the kid: the serving and celebrating questions read it directly, and the
// static range tests sort it into movement, swing, dive and serve groups. Power questions go to
// mMeter together with the ability flags. mPlayer separates a local player, 0 or more, from the
// computer, -1.
class WallballCharacter {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  // The order carries meaning, because the static tests below compare ranges: 3 to 6 are runs, 7
  // to 10 standing swings, 11 to 13 serves, 14 to 17 dives. A state added inside a range joins
  // that group, and one that shifts the numbers must keep each group unbroken.
  enum WallballState : int {
    STATE_IDLE = 0,
    STATE_READY = 1,
    STATE_GET_READY = 2,
    STATE_RUN_FORWARD = 3,
    STATE_RUN_BACK = 4,
    STATE_STRAFE_LEFT = 5,
    STATE_STRAFE_RIGHT = 6,
    STATE_BACKHAND = 7,
    STATE_FOREHAND = 8,
    STATE_MEGA_BACKHAND = 9,
    STATE_MEGA_FOREHAND = 10,
    STATE_WAITING_TO_SERVE = 11,
    STATE_SERVING = 12,
    STATE_SERVE_FOLLOW_THROUGH = 13,
    STATE_FOREHAND_DIVE_NEG_Z = 14,
    STATE_FOREHAND_DIVE_POS_Z = 15,
    STATE_BACKHAND_DIVE_NEG_Z = 16,
    STATE_BACKHAND_DIVE_POS_Z = 17,
    STATE_KNOCKED_DOWN = 18,
    STATE_POINT_WON = 19,
    STATE_POINT_LOST = 20,
    STATE_CELEBRATING = 21,
  };
  enum SwingType : int { SWING_FOREHAND = 0, SWING_BACKHAND = 1 };
  // MODIFIER_NONE is -1, so the value has to be tested before it is used as an index.
  enum SwingModifierType : int { MODIFIER_NONE = -1, MODIFIER_POWER = 0, MODIFIER_LOB = 1 };

  static constexpr float kMoveSpeed = 3.1f;
  static constexpr float kWallballCharacterKnockdownTime = 1400.0f;
  static constexpr int kWallballCharacterSwingRegularSamplesToTest = 10;
  static constexpr int kWallballCharacterTargetingIndicatorNumPowerLevels = WallballPowerMeter::kNumLevels;
  static constexpr float kDiveDistance = 0.85f;
  // Worked out by hand from the court: width 5.3 gives a half of 2.65, less 0.6 is 2.05. It does
  // not follow kWallballCourtWidth, so both must be changed together.
  static constexpr float kMaxRunZ = 2.05f;  // half the court width less 0.6
  static constexpr int kServeLaunchMs = 650;
  static constexpr int kHandBone = 16;
  // Marks that no animation is chosen; mCelebrationAnim and mRequestedAnim both start with it.
  static constexpr AnimStates kNoAnimation = static_cast<AnimStates>(247);
  static const AnimStates kWallballCharacterCelebrationAnims[4];
  static const hmVector3 kDodgeballCharacterGetHitEffectOffset;

  explicit WallballCharacter(MGWallball* game);
  virtual ~WallballCharacter();
  // A copy would share raw pointers such as the indicator drawer and the computer brain, leaving
  // two kids with a claim on the same objects.
  WallballCharacter(const WallballCharacter&) = delete;
  WallballCharacter& operator=(const WallballCharacter&) = delete;

  void Initialize(Character* character, Enums::MiniGameDifficultyLevel difficulty, const WallballCourt* court,
                  TarManager* textures, bool spawned);
  void UnInitialize();
  void Update(int ms);
  void ResetRound(bool first);
  void Reset();

  void SetPlayerControl(int player);
  void SetActivePlayer(bool active);
  void SetPlayerAsServer();
  void DoServe(bool super);
  bool DoSwing(SwingType type, SwingModifierType modifier, bool computer, float power);
  void DoWinOrLossSequence(bool won, bool boss, bool matchOver);

  bool IsPlayerWaitingToServe() const { return mState == STATE_WAITING_TO_SERVE; }
  // The follow-through still counts as serving, but waiting to serve does not; IsServeState is the
  // wider test that takes in all three.
  bool IsPlayerServing() const { return mState == STATE_SERVING || mState == STATE_SERVE_FOLLOW_THROUGH; }
  bool IsCelebrating() const { return mState == STATE_CELEBRATING; }
  bool IsInSwingRange() const;
  // Looks at the meter alone: level 2 of 5 is enough. Whether the kid has the power-hit ability is
  // a separate question, answered by HasPowerHitsAbility.
  bool IsPowerHitAvailable() const { return mMeter.GetLevel() >= 2; }
  // Needs the ability as well as a full meter, so level 5 with mMegaHitAbility off still gives
  // false.
  bool IsMegaHitAvailable() const { return mMegaHitAbility && mMeter.IsFull(); }
  int GetTimeToBallLocation() const;
  bool CalcHitTimingWindow(int& early, int& late, bool dive) const;
  float GetPeakControllerMagnitude(int samples) const;

  hmVector3 GetPos() const;
  // The kid's place in court axes.
  hmVector3 GetCourtPos() const;
  void SetCameraToCourtAngle(float a) { mCameraToCourtAngle = a; }
  void SetMovespeedMultiplier(float m) { mSpeedMultiplier = m; }
  void SetPos(const hmVector3& p);
  void SetRot(float angle);
  bool AddMoveInputEvent(const hmVector3* dir, float scale, bool keepState);
  WallballState GetMovementState(const hmVector3& dir) const;

  void TriggerPositiveEffect();
  void SetControlIndicatorActive(bool on, int ms);
  void ClearControlIndicator();
  void SetMegaHitEffect();
  void UpdateIndicator(int ms, bool force);
  void DrawIndicator();

  int GetNumMegaHits() const { return mMegaHits; }
  int GetNumLobs() const { return mLobs; }
  int GetNumMegaBoosts() const { return mMegaBoosts; }
  int GetNumSuperBallHits() const { return mSuperBallHits; }
  int GetNumWarpBalls() const { return mWarpBalls; }
  // The Report methods let outside code raise these counters. Mega hits have a getter but no
  // reporter, so that count can be raised only from within the class.
  void ReportSuccessfulMegaBoost() { ++mMegaBoosts; }
  void ReportSuccessfulSuperBallHit() { ++mSuperBallHits; }
  void ReportSuccessfulWarpBall() { ++mWarpBalls; }
  void ReportSuccessfulLob() { ++mLobs; }

  void SetSuperServeAbility(bool on) { mSuperServeAbility = on; }
  void SetMegaHitAbility(bool on) { mMegaHitAbility = on; }
  void SetPowerHitsAbility(bool on) { mPowerHitsAbility = on; }
  bool HasSuperServeAbility() const { return mSuperServeAbility; }
  bool HasMegaHitAbility() const { return mMegaHitAbility; }
  bool HasPowerHitsAbility() const { return mPowerHitsAbility; }

  Character* GetCharacter() const { return mCharacter; }
  WallballAIEntity* GetAIEntity() const { return mAI; }
  // A negative result means the computer steers the kid, so test it before using it to address a
  // player's controller.
  int GetPlayerIndex() const { return mPlayer; }
  bool IsActivePlayer() const { return mActive; }
  bool IsSpawned() const { return mSpawned; }
  WallballState GetState() const { return mState; }
  int GetStateTime() const { return mStateMs; }
  float GetHitTiming() const { return mHitTiming; }
  bool IsGoodTiming() const { return mGoodTiming; }
  bool IsHitMade() const { return mHitMade; }
  SwingModifierType GetSwingModifier() const { return mModifier; }
  // Hands out the meter itself, not a copy, so the mega boost power-up can add steps to it
  // directly.
  WallballPowerMeter& GetPowerMeter() { return mMeter; }
  const WallballPowerMeter& GetPowerMeter() const { return mMeter; }
  Wallball* GetHeldBall() const { return mHeldBall; }
  bool IsMoving() const { return mMoving; }
  // Returns the configured speed, 3.1 by default, not mMoveSpeed, which starts at 0 and has no
  // getter.
  float GetMoveSpeed() const { return mMoveSpeedSetting; }
  float GetSpeedMultiplier() const { return mSpeedMultiplier; }
  float GetCourtHeading() const { return mCourtHeading; }
  float GetFacingOffset() const { return mFacingOffset; }
  AnimStates GetCelebrationAnimation() const { return mCelebrationAnim; }
  int GetControlIndicatorState() const { return mIndicatorState; }
  int GetShownPowerLevel() const { return mShownLevel; }
  bool IsKnockDownHandled() const { return mKnockDownHandled; }
  bool IsDodgeSideChosen() const { return mDodgeSideChosen; }
  float GetDodgeZ() const { return mDodgeZ; }
  // Idle is tested by itself because READY and GET_READY, 1 and 2, lie between it and the runs and
  // do not count as movement.
  static bool IsMovementState(int s) { return s == STATE_IDLE || (s >= STATE_RUN_FORWARD && s <= STATE_STRAFE_RIGHT); }
  // Two ranges are needed because the serve states 11 to 13 lie between the standing swings and
  // the dives: 10 and 14 pass, 12 does not. A dive therefore counts as a swing too.
  static bool IsSwingState(int s) {
    return (s >= STATE_BACKHAND && s <= STATE_MEGA_FOREHAND) || (s >= STATE_FOREHAND_DIVE_NEG_Z && s <= STATE_BACKHAND_DIVE_POS_Z);
  }
  static bool IsDiveState(int s) { return s >= STATE_FOREHAND_DIVE_NEG_Z && s <= STATE_BACKHAND_DIVE_POS_Z; }
  static bool IsServeState(int s) { return s >= STATE_WAITING_TO_SERVE && s <= STATE_SERVE_FOLLOW_THROUGH; }

 private:
  void ChangeState(WallballState s);
  bool InGameState() const;
  Wallball* Ball() const;
  const WallballCharacter* Other() const;
  bool UpdateAutoMovement(int ms);
  bool UpdateDiveMovement(int ms);
  void UpdateSwingState(int ms);
  void UpdateServeState(int ms);
  void UpdateKnockedDownState(int ms);
  void UpdateWinLossState(int ms);
  void UpdateControlIndicator(int ms);
  void MoveBy(int ms);
  bool IsSwingAnimationPlaying() const;
  bool IsServeAnimationPlaying() const;
  bool IsWinAnimComplete() const;
  AnimStates CurrentAnimation() const;
  AnimStates StateAnimation() const;
  void SetCharacterAnimation(bool force);
  hmMatrix4 GetHeldBallMatrix(int bone) const;
  void PlayGruntSfx(int chance) const;
  void PlayMegaGruntSfx(int chance) const;
  void PlayGameSound(int sfx) const;
  void PlaySpeakerSound(int sfx) const;
  void GenerateControllerRumble(int ms, float strength) const;
  void GenerateCameraShake(int ms, float magnitude) const;
  void SwingLeadAndLength(int& lead, int& length) const;

  // Has no initializer, unlike the other pointers here, so the constructor must set it.
  MGWallball* mGame;
  Character* mCharacter = nullptr;
  bool mInitialized = false;
  bool mSpawned = false;
  int mPlayer = -1;  // the local player steering the kid, -1 the computer
  float mCourtHeading = 0.0f;
  float mCameraToCourtAngle = 0.0f;
  float mMoveSpeedSetting = kMoveSpeed;
  float mSpeedMultiplier = 1.0f;
  hmVector3 mStartPos{0.0f, 0.0f, 0.0f};
  bool mActive = false;
  float mHitTiming = 0.0f;
  bool mHitMade = false;
  SwingModifierType mModifier = MODIFIER_NONE;
  bool mGoodTiming = false;
  float mComputerPower = 0.0f;
  bool mComputerSwing = false;
  bool mSuperServeRequested = false;
  bool mKnockDownHandled = false;
  int mReadyDelay = 0;
  int mIndicatorState = 0;  // 0 off, 1 shown, 2 fading
  int mIndicatorTimer = 0;
  int mIndicatorDuration = 0;
  // A new kid starts in READY, which none of the static group tests accepts: it is not yet moving,
  // swinging or serving.
  WallballState mState = STATE_READY;
  int mStateMs = 0;
  Wallball* mHeldBall = nullptr;
  hmMatrix4 mHeldBallMatrix;
  bool mMoving = false;
  hmVector3 mMoveDir{0.0f, 0.0f, 0.0f};
  float mMoveSpeed = 0.0f;
  const WallballCourt* mCourt = nullptr;
  AnimStates mCelebrationAnim = kNoAnimation;
  float mFacingOffset = 0.0f;
  int mTurnBackStart = 0;
  bool mCelebrationRunning = false;
  float mAlphaFrom = 1.0f, mAlphaTo = 1.0f, mAlpha = 1.0f;
  int mAlphaMs = 0, mAlphaDuration = 0;
  // GUID_BAD stands for no effect, here and in mMegaEffect.
  GUID mReadyArrow = GUID_BAD;
  GUID mMegaEffect = GUID_BAD;
  VornGL::DrawTextured* mIndicatorDrawer = nullptr;
  VornGL::TAR* mIndicatorTexture = nullptr;
  // Starts at -1, which differs from the meter's starting level of 0, so a first comparison
  // between the two finds a change.
  int mShownLevel = -1;
  WallballPowerMeter mMeter;
  TarManager* mTextures = nullptr;
  bool mSuperServeAbility = false, mMegaHitAbility = false, mPowerHitsAbility = false;
  int mFirstCounter = 0, mMegaHits = 0, mLobs = 0, mMegaBoosts = 0, mSuperBallHits = 0, mWarpBalls = 0;
  bool mDodgeSideChosen = false;
  bool mDodgeNegative = false;
  float mDodgeZ = 0.0f;
  int mAzimuth = 0;
  // Ownership depends on mAIHandedOver: once that is set the kid's control owns the brain, and
  // deleting it here would free it twice.
  WallballAIEntity* mAI = nullptr;
  bool mAIHandedOver = false;  // the kid's control owns mAI
  AnimStates mRequestedAnim = kNoAnimation;
};
