// One kid for the length of a footie game: its action states and jump
// states, the timing windows that rate each touch, the jump physics the
// game runs itself, shots and mega shots, the keeper's dive, blocks and
// block shots, being hit by a shot, and the goal and win celebrations. Human
// and computer players alike reach it through input events; a touch that
// connects is reported to the referee, which moves the ball.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "engine/physics/physicscharacter.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmtagpoint.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/footietypes.h"

// Describes a character as a two-level state machine: mState names the broad action, and
// mJumpState names the phase within an offensive or defensive jump, with a separate time counter
// for each. Outside code asks for actions through the event methods and reads the results through
// getters, while the state changes and the per-state update steps stay private. Requests that
// outlast one call, such as a juggle, a shot or a move made in a jump, have their own ball, delay,
// angle or flag members. The constructor takes only the game; Initialize brings in the kid, the
// field matrix and the start settings.
class Character;
class FootieAIEntity;
class FootieBall;
class FootieCharacter;
class FootiePowerMeter;
class MGFootie;

// The defaults describe a computer player on team 0 with no special abilities, since a controller
// of -1 fails the test in IsHuman.
struct FootieCharacterStartInfo {
  int mTeam = 0;
  int mController = -1;
  int mDifficulty = 0;
  bool mMegaShot1 = false;
  bool mMegaShot2 = false;
  bool mBlockShot = false;
  bool mAssisted = false;  // the abilities were granted to a human's team
  bool mSpawned = false;
};

// Keeps the four players from blocking each other.
class FootieCharacterCollisionListener : public PhysicsCharacterListener {
 public:
  // The owner is kept as a plain pointer with no null check, so the character must stay valid for
  // as long as the overlap callback can use it.
  FootieCharacterCollisionListener(PhysicsCharacter* body, FootieCharacter* owner)
      : PhysicsCharacterListener(body), mOwner(owner) {}
  // Empty on purpose in effect: contacts with characters or objects change nothing here, and
  // OverlapAddedCallback is the only override with behaviour of its own.
  void CharacterInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) override {}
  void ObjectInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) override {}
  bool OverlapAddedCallback(const PhysicsUserData* other) override;
  void OverlapRemovedCallback(const PhysicsUserData*, bool) override {}

 private:
  FootieCharacter* mOwner;
};

// Holds its collaborators as raw pointers, so destroying a character frees none of them unless the
// cleanup code does so explicitly.
class FootieCharacter {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  // Jumps take up just two of these values; their finer steps live in FootieJumpState, so code
  // that cares about a phase must test both.
  enum FootieState : int {
    STATE_IDLE = 0,
    STATE_RUN = 1,
    STATE_STRAFE = 2,
    STATE_SERVE_READY = 3,
    STATE_SERVE = 4,
    STATE_JUGGLE = 5,
    STATE_OFFENSIVE_JUMP = 6,
    STATE_DEFENSIVE_JUMP = 7,
    STATE_DIVE = 8,
    STATE_GOAL_CELEBRATION = 9,
    STATE_GOAL_DISAPPOINTMENT = 10,
    STATE_END_GAME_WIN = 11,
  };
  // The JUMP_ values belong to the offensive jump and the DEFEND_ values to the defensive one. The
  // numbering has gaps at 5 and 13 and starts at -1, so a table indexed by phase has to allow for
  // unused slots and must not be read with JUMP_NONE.
  enum FootieJumpState : int {
    JUMP_NONE = -1,
    JUMP_START = 0,
    JUMP_RISE = 1,
    JUMP_SHOT = 2,
    JUMP_MEGA_SHOT = 3,
    JUMP_JUGGLE = 4,
    JUMP_FALL = 6,
    JUMP_LAND = 7,
    JUMP_QUICK_SHOT_READY = 8,
    DEFEND_START = 9,
    DEFEND_RISE = 10,
    DEFEND_BLOCK = 11,
    DEFEND_BLOCK_SHOT = 12,
    DEFEND_FALL = 14,
    DEFEND_HIT_BY_SHOT = 15,
    DEFEND_LAND = 16,
  };
  static constexpr float kTouchHeight = 0.81f;
  // Works out to 0.07125, because the negative term takes away a little over half of the 0.15.
  static constexpr float kJumpReach = -0.07875f + 0.15f;
  static constexpr int kJuggleDelayMs = 150, kShotDelayMs = 200;
  // The release comes before the end: with these numbers 955 ms of the serve remain after the ball
  // leaves at 845 ms.
  static constexpr int kServeReleaseMs = 845, kServeEndMs = 1800;
  // The window is 280 wide, from 20 to 300, so it does not open at time zero.
  static constexpr int kSaveWindowStart = 20, kSaveWindowEnd = 300;
  // Valid indices are 0 and 1, and the second release comes 25 later than the first.
  static constexpr int kMegaShotReleaseTime[2] = {700, 725};
  static constexpr const char* kFootieCharacterPosFeedbackEffectName = "bk_dodgeball_positive";

  explicit FootieCharacter(MGFootie* game);
  // Virtual so that deleting a derived object through a FootieCharacter pointer runs the derived
  // destructor too.
  virtual ~FootieCharacter();
  // A copy would share the listener, ball, meter and AI pointers with the original, leaving two
  // characters acting on the same objects.
  FootieCharacter(const FootieCharacter&) = delete;
  FootieCharacter& operator=(const FootieCharacter&) = delete;

  // Until this has run mKid is null, because the constructor is given no kid; IsInitialized lets
  // callers tell the two stages apart.
  void Initialize(Character* kid, const hmMatrix4* field, const FootieCharacterStartInfo* start);
  void UnInitialize();
  void Reset(const hmVector3* pos, float facing);
  void Update(int ms);
  void Draw();
  void SetServing(FootieBall* ball);
  // The current controller is stored apart from mStartController, so control can change hands
  // during a game without losing the one the character began with.
  void SetPlayerControl(int controller);
  void SetAIControl();

  hmVector3 GetPos() const;
  float GetRot() const;
  void SetPos(const hmVector3& p);
  void SetRot(float angle);
  // Strafing is one unit slower than running, 5 against 6. It is static, so a speed can be looked
  // up without a character.
  static float GetMovementSpeed(bool strafe) { return strafe ? 5.0f : 6.0f; }
  // Stays true through the start and landing phases as well, because it looks only at mState. Use
  // IsInTheAir for the separate airborne flag.
  bool IsJumping() const { return mState == STATE_OFFENSIVE_JUMP || mState == STATE_DEFENSIVE_JUMP; }
  // Both levels are tested, so a juggle done on the ground, in STATE_JUGGLE, does not count.
  bool IsJumpJuggling() const { return mState == STATE_OFFENSIVE_JUMP && mJumpState == JUMP_JUGGLE; }
  // Depends on the role alone, not on the team or the current action; a character with
  // FOOTIE_ROLE_NONE gives false.
  bool IsOnOffense() const { return mRole == FOOTIE_ROLE_OFFENSE_LEFT || mRole == FOOTIE_ROLE_OFFENSE_RIGHT; }
  bool IsShooting() const;
  // True only in the rise phase: it is false during JUMP_START and again once the jump moves on to
  // a shot, juggle or fall.
  bool IsReadyForQuickPass() const { return mState == STATE_OFFENSIVE_JUMP && mJumpState == JUMP_RISE; }
  void GetSaveWindow(int* start, int* end) const;
  bool ShouldJuggleNow(const FootieBall* ball, FootieTiming wanted) const;
  bool ShouldShootNow(const FootieBall* ball, FootieTiming wanted) const;
  float GetDistanceFromPerfectJuggle(const FootieBall* ball) const;
  float GetDistanceFromPerfectShot(const FootieBall* ball) const;
  // The four Rate functions take nothing but a distance, so any caller can rate a touch without a
  // character or a ball.
  static FootieTiming RateJuggle(float d);
  static FootieTiming RateShot(float d);
  static FootieTiming RateBlock(float d);
  static FootieTiming RateBlockShot(float d);
  FootieTiming CalculateBlockTiming(const FootieBall* ball) const;
  FootieTiming CalculateBlockShotTiming(const FootieBall* ball) const;
  void EnablePlayerIndicatorArrow();
  void DisablePlayerIndicatorArrow();
  // GUID_BAD doubles as the "no arrow" marker, so mArrow has to go back to it whenever the arrow
  // is removed, or this keeps answering true.
  bool IsPlayerIndicatorEnabled() const { return mArrow != GUID_BAD; }

  void AddMoveInputEvent(const hmVector3* dir, float speed);
  // Facing is passed apart from the direction because a strafing kid can look one way while
  // travelling another.
  void AddStrafeInputEvent(const hmVector3* dir, float speed, float facing);
  void AddJumpMoveInputEvent(const hmVector3* dir, float speed, float facing);
  void AddStopInputEvent();
  void AddServeInputEvent();
  void AddJuggleInputEvent(FootieBall* ball);
  void AddJumpInputEvent();
  void AddShotInputEvent(FootieBall* ball, FootieShotTarget target);
  void AddBlockShotInputEvent(FootieShotTarget target);
  void AddDiveInputEvent(FootieShotTarget target);
  void AddTeammateMessageEvent();
  void AddMessageSentEvent(const FootieCharacter* teammate);
  void PrepareForQuickPass();

  void SetScoredGoal();
  void SetScoredUpon();
  void SetWin(AnimStates animation, int wait, const hmTagPoint* tag, int slideDuration, float slideMagnitude,
              int slideStart);

  void GenerateControllerRumble(int ms, float strength) const;
  void GenerateCameraShake(int ms, float strength) const;
  void TriggerPositiveEffect() const;
  void PlayGruntSfx(int chance) const;
  void PlayMegaGruntSfx(int chance) const;

  Character* GetCharacter() const { return mKid; }
  MGFootie* GetMinigame() const { return mGame; }
  bool IsInitialized() const { return mInitialized; }
  FootieState GetState() const { return mState; }
  FootieJumpState GetJumpState() const { return mJumpState; }
  int GetStateTime() const { return mStateTime; }
  int GetJumpStateTime() const { return mJumpStateTime; }
  int GetController() const { return mController; }
  // Zero is a valid controller, so only negative values mean a computer player. The answer follows
  // mController and can change when control is handed over.
  bool IsHuman() const { return mController >= 0; }
  int GetStartController() const { return mStartController; }
  int GetTeam() const { return mTeam; }
  FootieRole GetRole() const { return mRole; }
  void SetRole(FootieRole r) { mRole = r; }
  bool HasMegaShot1() const { return mMegaShot1; }
  bool HasMegaShot2() const { return mMegaShot2; }
  bool HasBlockShot() const { return mBlockShot; }
  bool IsAssisted() const { return mAssisted; }
  bool IsSpawned() const { return mSpawned; }
  bool IsPartnerControlled() const { return mPartnerControlled; }
  void SetPartnerControlled(bool b) { mPartnerControlled = b; }
  float GetShotPower() const { return mShotPower; }
  void SetShotPower(float p) { mShotPower = p; }
  FootieShotSpeed GetAIShotSpeed() const { return mAIShotSpeed; }
  void SetAIShotSpeed(FootieShotSpeed s) { mAIShotSpeed = s; }
  int GetMegaKind() const { return mMegaKind; }
  FootieTiming GetJuggleTiming() const { return mJuggleTiming; }
  int GetJuggleDelay() const { return mJuggleDelay; }
  int GetShotDelay() const { return mShotDelay; }
  FootieTiming GetShotTiming() const { return mShotTiming; }
  // The rate the last animation change was played at.
  float GetAnimationRate() const { return mAppliedRate; }
  bool IsJugglePending() const { return mJugglePending; }
  void SetJugglePending(bool b) { mJugglePending = b; }
  bool IsTouchDone() const { return mTouchDone; }
  bool IsInTheAir() const { return mInTheAir; }
  float GetVerticalSpeed() const { return mVerticalSpeed; }
  float GetGravity() const { return mGravity; }
  float GetGroundHeight() const { return mGroundHeight; }
  int GetDiveSide() const { return mDiveSide; }
  // Returns a reference to the member, so a caller that needs the old start point after a later
  // dive must copy it.
  const hmVector3& GetDiveStart() const { return mDiveStart; }
  bool IsHitByShot() const { return mHitByShot; }
  FootieBall* GetHeldBall() const { return mHeldBall; }
  FootieAIEntity* GetAIEntity() const { return mAI; }
  FootiePowerMeter* GetPowerMeter() const { return mPowerMeter; }
  AnimStates GetWinAnimation() const { return mWinAnimation; }
  AnimStates GetAnimation() const { return mAnimation; }
  FootieState GetPostJumpState() const { return mPostJumpState; }
  // The held ball's matrix: bone 67 of the pose, else just ahead of the kid.
  hmMatrix4 GetBallMatrix() const;
  bool AllowsMovement() const;

 private:
  // Private, so other classes cannot force a state and have to go through the input events and the
  // public Set calls.
  void ChangeState(FootieState s);
  void ChangeJumpState(FootieJumpState s);
  void RefreshAnimation();
  // This and JumpAnimation are const: they pick an animation from the current members and cannot
  // record it in mAnimation themselves.
  AnimStates StateAnimation() const;
  AnimStates JumpAnimation() const;
  bool IsAnimationComplete() const;
  float Height() const;  // of the kid above the ground
  void MoveAlong(const hmVector3& dir, float speed, int ms);
  void StopMoving();
  void TakeControlOfBall(FootieBall* ball);
  void ReleaseBall();
  void SetUpPostJumpState(FootieState s);
  void UpdateServe(int ms);
  // The delayed touch of a juggle: true when it reaches the ball, with the rating it gets.
  bool TouchJuggledBall(FootieTiming* rating);
  void EndJuggleTouch();
  void UpdateJuggle(int ms);
  void UpdateOffensiveJump(int ms);
  void UpdateDefensiveJump(int ms);
  void UpdateDive(int ms);
  void UpdateCelebration(int ms);
  void UpdateEndGameWin(int ms);
  void UpdateJumpHeight(int ms);
  void HoldHeight();
  void RunAutomaticKick();
  void UpdateJumpShot(int ms);
  void UpdateMegaShot(int ms);
  void UpdateJumpJuggle(int ms);
  void CheckForAutoBlock();
  void CheckForHitByShot();
  void EndJumpIfDone(bool landed);
  void ImpactEffect(const hmVector3& at) const;
  void PlayGameSound(int sfx) const;
  void PlaySpeakerSound(int sfx) const;
  bool InPlay() const;

  // The only data member without a default value, so every constructor has to set it.
  MGFootie* mGame;
  Character* mKid = nullptr;
  bool mInitialized = false;
  int mStartTeam = 0, mStartController = -1, mDifficulty = 0;
  bool mMegaShot1 = false, mMegaShot2 = false, mBlockShot = false;
  bool mAssisted = false;
  bool mSpawned = false;
  bool mSavedStateFlag = true;
  int mPlayerSlot = -1;
  FootieCharacterCollisionListener* mListener = nullptr;
  int mController = -1;
  int mTeam = 0;
  FootiePowerMeter* mPowerMeter = nullptr;
  FootieBall* mHeldBall = nullptr;
  FootieState mState = STATE_IDLE;
  int mStateTime = 0;
  float mMoveAngle = 0.0f, mFacingAngle = 0.0f;
  int mStrafeTime = 0;
  // Tells whether the angle, facing and speed on the next line hold a request; their zero defaults
  // could not show that, since zero is also a usable angle.
  bool mJumpMovePending = false;
  float mJumpMoveAngle = 0.0f, mJumpFacing = 0.0f, mJumpMoveSpeed = 0.0f;
  FootieJumpState mJumpState = JUMP_NONE;
  FootieState mPostJumpState = STATE_IDLE;
  int mJumpStateTime = 0;
  bool mInTheAir = false;
  float mVerticalSpeed = 0.0f, mGravity = 0.0f;
  float mGroundHeight = 0.0f;
  // Plain flags with no time attached: one left set from an earlier jump would still read as done
  // in the next.
  bool mJuggledRising = false, mJuggledFalling = false, mTouchDone = false, mKickDone = false;
  bool mBlockDone = false, mBlockShotDone = false, mMadeContact = false;
  bool mKickedRising = false, mKickedFalling = false;
  hmVector3 mDiveStart{0.0f, 0.0f, 0.0f};
  hmVector3 mDiveDirection{0.0f, 0.0f, 0.0f};
  int mDiveSide = 0;
  FootieRole mRole = FOOTIE_ROLE_NONE;
  bool mMegaBallTaken = false;
  int mMegaKind = 1;
  // Kept across updates while a touch is delayed, so the ball must outlive the wait or the pointer
  // must be cleared first.
  FootieBall* mJuggleBall = nullptr;
  bool mJugglePending = false;
  FootieTiming mJuggleTiming = FOOTIE_TIMING_NONE;
  // Starts at the shared 0.81 but belongs to this character, so it can change without touching the
  // constant.
  float mTouchHeight = kTouchHeight;
  int mJuggleDelay = 0;
  FootieBall* mShotBall = nullptr;
  FootieShotTarget mShotTarget = FOOTIE_TARGET_NONE;
  FootieTiming mShotTiming = FOOTIE_TIMING_NONE;
  int mShotDelay = 0;
  bool mHitByShot = false;
  int mKnockTime = 0;
  float mAnimationRate = 1.0f;
  int mCelebrationDelay = 0, mDisappointmentDelay = 0, mWinWait = 0;
  AnimStates mWinAnimation = AnimationStateGraph::ANIM_NONE;
  int mSlideDelay = 0, mSlideDuration = 0;
  float mSlideMagnitude = 0.0f;
  bool mPartnerControlled = false;
  GUID mArrow = GUID_BAD;
  float mShotPower = 0.0f;
  FootieShotSpeed mAIShotSpeed = FOOTIE_SHOT_NONE;
  int mAzimuth = 0;
  FootieAIEntity* mAI = nullptr;
  AnimStates mAnimation = AnimationStateGraph::ANIM_NONE;
  bool mMoving = false;
  hmVector3 mMoveDir{0.0f, 0.0f, 0.0f};
  float mMoveSpeed = 0.0f;
  int mSlideTime = 0;
  // Kept apart from mAnimationRate, and this is the one GetAnimationRate returns; the two can
  // differ until the next animation change.
  float mAppliedRate = 1.0f;
};
