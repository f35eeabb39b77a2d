// One kid on the dodgeball court: it wraps a world character for the length
// of the game, runs the kid's dodgeball states, turns input events (from a
// player's controller or from the kid's computer brain) into movement,
// throws, fakes, dodges, catches, blocks and boosts, reacts to the ball
// contacts the listeners report and counts the kid's statistics.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "engine/physics/physicscharacter.h"
#include "minigames/teamball/dodgeballtypes.h"

class Character;
class Dodgeball;
class DodgeballAIEntity;
class MGDodgeball;
class TarManager;
namespace Enums {
// The fixed underlying type lets this enum be passed by value without its enumerators; the type
// must match the one in the full definition, or the code won't compile where both are seen.
enum MiniGameDifficultyLevel : int;
}

// The kid's power: a full meter arms the mega throw.
class DodgeballCharacter;

// The kid's side of its contacts with the balls: a ball the kid walks into is
// the kid's to pick up, catch or be hit by, and a ball in flight passes
// through a kid that lets it (invincible, its thrower, dodging).
class DodgeballCharacterCollisionListener : public PhysicsCharacterListener {
 public:
  DodgeballCharacterCollisionListener(PhysicsCharacter* body, DodgeballCharacter* owner)
      : PhysicsCharacterListener(body), mOwner(owner) {}
  // The empty body means contact with another character has no effect through this listener; only
  // balls and other objects matter.
  void CharacterInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) override {}
  void ObjectInteractionCallback(const PhysicsUserData* other, const PhysicsContactPoint*) override;
  bool OverlapAddedCallback(const PhysicsUserData* other) override;
  // The end of an overlap is ignored, so nothing that began when it was added gets undone here.
  void OverlapRemovedCallback(const PhysicsUserData*, bool) override {}

 private:
  // A plain back pointer without ownership: the kid has to outlive every callback that follows it.
  DodgeballCharacter* mOwner;
};

// A single count held against a cap. A new meter starts empty at 0 of 100, and the cap is stored
// per object, so the checks read mMaxPower rather than the constant.
class DodgeballPowerMeter {
 public:
  static constexpr int kMaxPower = 100;
  virtual ~DodgeballPowerMeter() = default;
  void IncrementPower(int n);
  void DecrementPower(int n);
  void Empty() { mPower = 0; }
  int GetPower() const { return mPower; }
  int GetMaxPower() const { return mMaxPower; }
  // Uses >= rather than ==, so a count beyond the cap would still read as full: 99 gives false,
  // 100 gives true.
  bool IsFull() const { return mPower >= mMaxPower; }

 private:
  int mMaxPower = kMaxPower;
  int mPower = 0;
};

class DodgeballCharacter {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  // A kid is in exactly one of these at a time, held in mState. Going out and being out are
  // separate values that IsOut joins, while returning is a state of its own.
  enum DodgeballState : int {
    STATE_IDLE = 0,
    STATE_GETTING_READY = 1,
    STATE_START_IDLE = 2,
    STATE_RUN_FORWARD = 3,
    STATE_RUN_BACK = 4,
    STATE_STRAFE_LEFT = 5,
    STATE_STRAFE_RIGHT = 6,
    STATE_BOOST = 7,
    STATE_DODGE = 8,
    STATE_CATCH = 9,
    STATE_BOBBLE = 10,
    STATE_THROW = 11,
    STATE_HIT = 12,
    STATE_GOING_OUT = 13,
    STATE_OUT = 14,
    STATE_RETURNING = 15,
    STATE_WON = 16,
    STATE_LOST = 17,
  };
  static constexpr float kRunSpeed = 3.8f;
  static constexpr float kDodgeSpeed = 4.0f;
  static constexpr float kBoostBackSpeed = 5.0f;
  static constexpr float kStumbleSpeed = 1.2f;
  static constexpr int kDodgeProtectMs = 500;
  static constexpr int kCatchWindowMs = 300;
  static constexpr int kBlockWindowMs = 250;
  static constexpr int kOutFadeMs = 750;
  static constexpr int kDodgePower = 50;
  // Half of kMaxPower, so a full meter of 100 holds this cost twice.
  static constexpr int kPowerThrowCost = 50;
  static constexpr float kBobbleUpSpeed = 3.25f;
  static constexpr int kBobbleCatchMs = 750;
  // Stands for "none": mAnimation and mCelebration start with it, so it must stay distinct from
  // every animation the kid can really play.
  static constexpr AnimStates kNoAnimation = static_cast<AnimStates>(247);

  // Takes only the game. The world character comes later through Initialize; until then
  // mCharacter, mAI and mListener keep their null defaults.
  explicit DodgeballCharacter(MGDodgeball* game);
  virtual ~DodgeballCharacter();
  // Copying is barred because the kid holds raw pointers and its listener points back at one
  // particular kid: a copy would share that listener, whose callbacks would still reach the
  // original.
  DodgeballCharacter(const DodgeballCharacter&) = delete;
  DodgeballCharacter& operator=(const DodgeballCharacter&) = delete;

  void Initialize(Character* character, Enums::MiniGameDifficultyLevel difficulty, const hmMatrix4* court,
                  TarManager* textures, bool spawned);
  void UnInitialize();
  void ResetRound();
  // Movement events only store a direction and a speed; the kid moves on the next call here, so
  // its position doesn't change at the moment of the event.
  void Update(int ms);
  void DrawIndicator() {}

  // Set-up.
  void SetStartTeam(int team) { mTeam = team; }
  void SetStartPlayerControl(int player);
  // Remembers the spot and moves the kid there at once, so whatever SetPos relies on must be in
  // place before this is called.
  void SetStartPos(const hmVector3& p) {
    mStartPos = p;
    SetPos(p);
  }
  void SetStartRot(float angle) {
    mStartRot = angle;
    SetRot(angle);
  }
  void SetPlayerControl(int player);
  void SetAIControl();
  // Only stores the angle; the kid isn't turned by this call.
  void SetCameraToCourtAngle(float angle) { mCourtAngle = angle; }
  void SetToReady();
  void SetWinOrLose(bool won, AnimStates animation);
  void SetPlayerSwitchInvincibility(int ms);
  void SetPos(const hmVector3& p);
  void SetRot(float angle);

  // Input events.
  void AddMoveInputEvent(const hmVector3* direction, float speed);
  void AddThrowInputEvent(bool power, DodgeballTarget target, DodgeballThrowSpeed speed);
  void AddFakeThrowInputEvent();
  void AddDodgeInputEvent(bool left);
  void AddCatchInputEvent(DodgeballCatchResult result);
  void AddBoostInputEvent(bool good);

  // Contacts.
  void ProcessBallCollision(Dodgeball* ball);
  void ProcessBallMiss(Dodgeball* ball);
  // True when a ball in flight passes through the kid.
  bool LetsBallThrough(const Dodgeball* ball) const;

  // Elimination.
  void Eliminate();
  void ReturnToCourt();
  void ReturnToCourtAtRandomLocation();
  void ReportRevivedKid();
  void ReportMiss() {}

  // Queries.
  hmVector3 GetPos() const;
  float GetRot() const;
  float GetPersonalSpace() const;
  bool IsDoneThrowing() const;
  bool IsDoneCatching() const;
  void GetDodgeWindow(int& from, int& to) const;
  void GetCatchWindow(int& from, int& to) const;
  hmMatrix4 GetHeldBallMatrix() const;
  hmVector3 GetArrowOrigin() const;
  bool DoesStateAllowThrowing() const;
  bool DoesStateAllowDodging() const;
  bool DoesStateAllowCatching() const;
  bool DoesStateAllowBoosting() const;
  bool DoesStateAllowPickingUp() const;
  // Static because the answer depends on the state passed in, not on a kid, so it can be asked
  // about a state before entering it.
  static bool IsMovementState(DodgeballState s);
  DodgeballState GetMovementState(const hmVector3& direction) const;
  // Unlike the queries around it, this one isn't const: a call may change the kid, so don't use it
  // merely to look.
  DodgeballThrowSpeed GetThrowSpeed(bool power);
  bool ShouldBobbleCatch(DodgeballThrowSpeed speed) const;

  bool IsAnimationComplete() const;
  // The state is tested first, here and in the six queries below. Once the kid has left the state
  // the answer is false, however far the animation got, so ask before changing state.
  bool IsThrowAnimationComplete() const { return mState == STATE_THROW && IsAnimationComplete(); }
  bool IsDodgeAnimationComplete() const { return mState == STATE_DODGE && IsAnimationComplete(); }
  bool IsCatchAnimationComplete() const { return mState == STATE_CATCH && IsAnimationComplete(); }
  bool IsBobbleAnimationComplete() const { return mState == STATE_BOBBLE && IsAnimationComplete(); }
  bool IsBoostAnimationComplete() const { return mState == STATE_BOOST && IsAnimationComplete(); }
  bool IsHitAnimationComplete() const { return mState == STATE_HIT && IsAnimationComplete(); }
  bool IsReadyAnimationComplete() const { return mState == STATE_GETTING_READY && IsAnimationComplete(); }

  Character* GetCharacter() const { return mCharacter; }
  DodgeballAIEntity* GetAIEntity() const { return mAI; }
  int GetPlayerIndex() const { return mPlayer; }
  int GetTeam() const { return mTeam; }
  DodgeballState GetState() const { return mState; }
  bool IsMoving() const { return mMoving; }
  bool IsActionDone() const { return mActionDone; }
  bool IsReady() const { return mReady; }
  bool IsOnCourt() const { return mOnCourt; }
  // Covers both the way out and the wait outside. A kid in STATE_RETURNING no longer counts as
  // out, even before it's back in play.
  bool IsOut() const { return mState == STATE_GOING_OUT || mState == STATE_OUT; }
  // Follows the state, not the hit: during STATE_HIT this is still false even when
  // IsHitEliminating is true.
  bool IsEliminated() const { return IsOut(); }
  bool IsCelebrating() const { return mCelebrating; }
  bool IsDodging() const { return mDodging; }
  // Two independent protections, either one enough. The switch timer protects while it is above
  // zero: 1 ms left still counts, 0 doesn't.
  bool IsInvincible() const { return mThrowInvincible || mSwitchInvincibleMs > 0; }
  bool IsCatchWindowOpen() const { return mCatchWindowOpen; }
  // The bare flag, not tied to STATE_HIT; check the state as well when asking about a hit in
  // progress.
  bool IsHitEliminating() const { return mHitEliminating; }
  // Reads the same flag as IsActionDone, so the two can't disagree.
  bool IsFinished() const { return mActionDone; }
  Dodgeball* GetHeldBall() const { return mHeldBall; }
  // Looks at mHeldBall alone. A ball being bobbled is tracked in mBobbleBall and doesn't count as
  // held.
  bool HasBall() const { return mHeldBall != nullptr; }
  Dodgeball* GetThrownBall() const { return mThrownBall; }
  DodgeballThrowSpeed GetThrowSpeedClass() const { return mThrowSpeed; }
  DodgeballTarget GetThrowTarget() const { return mThrowTarget; }
  int GetStateClock() const { return mStateMs; }
  int GetEliminationQueueIndex() const { return mQueueIndex; }
  void SetEliminationQueueIndex(int i) { mQueueIndex = i; }
  float GetBoostSpeed() const { return mBoostSpeed; }
  float GetCourtAngle() const { return mCourtAngle; }
  // The non-const form lets a caller change the kid's power directly; through a const kid only the
  // reading form is available.
  DodgeballPowerMeter& GetPowerMeter() { return mMeter; }
  const DodgeballPowerMeter& GetPowerMeter() const { return mMeter; }
  // The time left on the switch protection alone; zero doesn't rule out throw invincibility, so
  // use IsInvincible for the yes or no.
  int GetSwitchInvincibility() const { return mSwitchInvincibleMs; }
  // A reference into the kid, so it changes with the next bobble and dies with the kid; copy it to
  // keep a value.
  const hmVector3& GetBobbleStart() const { return mBobbleStart; }

  // Each counter defaults to zero, so assigning a fresh Stats{} clears them together.
  struct Stats {
    int hits = 0, powerHits = 0, megaHits = 0, revived = 0, blocks = 0, catches = 0, dodges = 0;
  };
  const Stats& GetStats() const { return mStats; }

 private:
  void ChangeState(DodgeballState s);
  void ChangeStateKeepClock(DodgeballState s);
  int ReadySlot() const;
  void SetCharacterAnimation();
  void PlayAnimation(AnimStates a);
  void Stop();
  void MoveBy(const hmVector3& direction, float speed, int ms);
  void ReadControls();
  void PickUpBall(Dodgeball* ball);
  void CatchBall(Dodgeball* ball, DodgeballThrowSpeed speed, bool pushBack);
  void BlockBall(Dodgeball* ball);
  void BobbleBall(Dodgeball* ball, DodgeballThrowSpeed speed);
  void AttemptToCatchOrBlock(Dodgeball* ball, DodgeballThrowSpeed speed, bool bobble);
  void SetHitState(Dodgeball* ball, bool eliminating);
  void ProcessDelayedHit();
  void DropHeldBall(const hmVector3* velocity);
  void ClearBobble(bool drop);
  void CreditThrower(DodgeballCharacter* thrower, DodgeballThrowSpeed speed);
  // Takes the report to send as a pointer to an MGDodgeball method, so one helper serves several
  // reports; only methods that take one int and return nothing fit.
  void Report(void (MGDodgeball::*report)(int));
  void PlayGameSound(int sfx) const;
  void PlayHudSound(int sfx) const;
  void PlayRemoteSound(int sfx) const;
  void Rumble(int ms, float strength) const;
  void UpdateReady(int ms);
  void UpdateBoost(int ms);
  void UpdateDodge(int ms);
  void UpdateCatch(int ms);
  void UpdateBobble(int ms);
  void UpdateThrow(int ms);
  void UpdateGetHit(int ms);
  void UpdateEliminated(int ms);
  void UpdateReturning(int ms);
  float CenterLineDistance() const;

  // Has no default here, so the constructor must set it before anything uses the game.
  MGDodgeball* mGame;
  bool mInitialized = false;
  bool mSpawned = false;
  bool mSavedIndicator = false;
  Character* mCharacter = nullptr;
  DodgeballAIEntity* mAI = nullptr;
  int mPlayer = -1;       // the player steering the kid, -1 the computer
  int mStartPlayer = -1;  // as set at the start of the game
  int mTeam = -1;
  float mCourtAngle = 0.0f;
  hmVector3 mStartPos{0.0f, 0.0f, 0.0f};
  float mStartRot = 0.0f;
  bool mReady = false;
  int mReadyCountdown = 0;
  bool mReadyAnimationChosen = false;
  bool mCelebrating = false;
  AnimStates mCelebration = kNoAnimation;
  int mSwitchInvincibleMs = 0;
  // A flag with no timer of its own, unlike the switch protection: it lasts until code clears it,
  // so each way out of a throw has to be considered.
  bool mThrowInvincible = false;
  // Kept apart from mState: IsOnCourt reads this flag and IsOut reads the state, so changing one
  // doesn't bring the other along.
  bool mOnCourt = true;
  // Starts at -1, which can't be mistaken for the first place, 0.
  int mQueueIndex = -1;
  int mAlphaFadeMs = -1;
  DodgeballPowerMeter mMeter;
  // Starts in getting ready although the zero value is STATE_IDLE, so zeroing this field wouldn't
  // restore the starting state.
  DodgeballState mState = STATE_GETTING_READY;
  int mStateMs = 0;
  bool mMoving = false;
  bool mActionDone = false;
  // Null means empty hands. It is separate from mThrownBall, so a ball that has left the hand can
  // still be followed.
  Dodgeball* mHeldBall = nullptr;
  // The listener keeps a raw pointer to this kid, so it must stop receiving callbacks before the
  // kid is destroyed.
  DodgeballCharacterCollisionListener* mListener = nullptr;
  GUID mIndicator = GUID_BAD;
  GUID mSecondEffect = GUID_BAD;
  // Throw.
  Dodgeball* mThrownBall = nullptr;
  DodgeballTarget mThrowTarget = DODGEBALL_TARGET_NEAREST;
  DodgeballThrowSpeed mThrowSpeed = DODGEBALL_THROW_NORMAL;
  bool mReleased = false;
  // Dodge.
  bool mDodging = false;
  bool mDodgeLeft = false;
  bool mDodgeFirstFrame = false;
  // Catch.
  DodgeballCatchResult mCatchWanted = DODGEBALL_CATCH_BY_TIMING;
  bool mCatchWindowOpen = false;
  bool mBlocking = false;
  // Bobble.
  Dodgeball* mBobbleBall = nullptr;
  // Stored apart from mThrowSpeed, so the speed of a bobbled ball doesn't overwrite that of the
  // kid's own throw.
  DodgeballThrowSpeed mBobbleSpeed = DODGEBALL_THROW_NORMAL;
  hmVector3 mBobbleStart{0.0f, 0.0f, 0.0f};
  bool mBobbleSecondPhase = false;
  // Boost.
  bool mBoostGood = false;
  float mBoostSpeed = 0.0f;
  Dodgeball* mBoostTarget = nullptr;
  // GUID_BAD marks that there is no trail, as it does for the two effects above.
  GUID mBoostTrail = GUID_BAD;
  // Hit.
  bool mHitEliminating = false;
  DodgeballThrowSpeed mHitSpeed = DODGEBALL_THROW_NORMAL;
  hmVector3 mPushDirection{0.0f, 0.0f, 0.0f};
  bool mHitFromTeammate = false;
  // Going out and coming back.
  bool mReturnAtRandom = false;
  Stats mStats;
  int mAzimuth = 0;
  // Movement the last event asked for, carried out in the update.
  hmVector3 mMoveDirection{0.0f, 0.0f, 0.0f};
  float mMoveSpeed = 0.0f;
  AnimStates mAnimation = kNoAnimation;
};
