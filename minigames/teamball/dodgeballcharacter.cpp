/*
 * Runs one dodgeball kid as a state machine. Pad input and the Add...InputEvent calls start
 * actions if the current state allows them, and Update then advances the state by mStateMs, the
 * time since the last ChangeState. Ball contacts come in through the collision listener and end in
 * a pickup, block, catch, bobble or hit. An eliminating hit leads through going out to out, and a
 * revived kid returns to idle. The held, bobbled and thrown balls are borrowed pointers, and the
 * animation is picked from the state at the end of each Update.
 */
#include "minigames/teamball/dodgeballcharacter.h"

#include <cmath>
#include <cstdio>

#include "audio/game/Audio.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsuserdata.h"
#include "input/controller.h"
#include "input/pad.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballai.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/characterrenderentity.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Radians, about 30 degrees, to each side of straight ahead and straight back. Forward and back so
// cover about 60 degrees each, and the two strafes share the rest at about 120 degrees each.
constexpr float kStrafeSpread = 0.52f;
// After a fake has run this long the kid may start a new throw without waiting for the fake to
// end.
constexpr int kFakeThrowLockMs = 400;
// From here a normal throw counts as done, so a dodge or catch may cut off the rest of its
// animation.
constexpr int kNormalThrowDoneMs = 600;
constexpr int kDodgeDoneMs = 600;
constexpr int kDodgeEndMs = 900;
constexpr int kCatchEndMs = 500;
constexpr int kBobbleSecondPhaseMs = 600;
constexpr int kBobbleEndMs = 1000;
// Floor for the bobbled ball, measured from its start height. BobbleBall starts it 0.75 above the
// kid's position, so it never sinks below 0.2 above it.
constexpr float kBobbleLowest = -0.55f;
constexpr int kGoodBoostMs = 1500;
constexpr int kPoorBoostMs = 10000;
constexpr float kBoostBackDistance = 1.75f;
constexpr float kBoostCenterMargin = 0.4f;
constexpr int kHitMinMs = 500;
constexpr int kHitMaxMs = 5000;
constexpr int kReturnFadeMs = 150;
constexpr float kStickDeadZone = 0.05f;
constexpr float kHoldAhead = 0.275f, kHoldUp = 0.525f;
constexpr int kHandMarker = 15;

// Milliseconds from the start of the throw until the ball leaves the hand. Each value must stay
// below the time limit in UpdateThrow (1500, or 2000 for the stronger throws), or the state would
// end with the ball still held.
int ReleaseTime(DodgeballThrowSpeed s) {
  switch (s) {
    case DODGEBALL_THROW_POWER:
    case DODGEBALL_THROW_POWER_UPGRADE: return 740;
    case DODGEBALL_THROW_MEGA: return 675;
    default: return 250;
  }
}

bool Chance(int percent) { return hmRandRange(0, 99) < percent; }

// Brings an angle into the range from 0 up to, but not including, a full turn: -0.52 becomes about
// 5.76. The second loop also catches a tiny negative angle that rounds up to exactly a full turn
// in the first.
float WrapAngle(float a) {
  while (a < 0.0f) a += 2.0f * kPi;
  while (a >= 2.0f * kPi) a -= 2.0f * kPi;
  return a;
}

// Whether angle x lies on the arc from a up to b (all wrapped).
bool OnArc(float x, float a, float b) {
  x = WrapAngle(x);
  a = WrapAngle(a);
  b = WrapAngle(b);
  // When a is greater than b the arc crosses zero, so x may lie past a or before b: from 5.76 to
  // 0.52, the angle 6.0 is inside and 3.0 is not. The start counts and the end does not, so
  // neighbouring arcs don't overlap.
  return a <= b ? x >= a && x < b : x >= a || x < b;
}

}  // namespace

// Compares fullness before and after, so the sound marks the moment the meter fills and stays
// silent for gains made while it is already full.
void DodgeballPowerMeter::IncrementPower(int n) {
  const bool wasFull = IsFull();
  mPower += n;
  if (mPower > mMaxPower) mPower = mMaxPower;
  if (!wasFull && IsFull())
    if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(34), 0, 100);
}

// Stops at zero instead of failing, so a throw that costs more than is left simply uses up the
// rest.
void DodgeballPowerMeter::DecrementPower(int n) {
  mPower -= n;
  if (mPower < 0) mPower = 0;
}

namespace {

// Checks the type tag before the cast, because the owner pointer of another kind of object must
// not be read as a ball. Null covers both a missing tag and a wrong type, so callers need one
// test.
Dodgeball* BallOf(const PhysicsUserData* tag) {
  return tag != nullptr && tag->mType == PhysicsUserData::TYPE_DODGEBALL ? static_cast<Dodgeball*>(tag->mOwner) : nullptr;
}

}  // namespace

void DodgeballCharacterCollisionListener::ObjectInteractionCallback(const PhysicsUserData* other,
                                                                    const PhysicsContactPoint*) {
  if (Dodgeball* ball = BallOf(other))
    if (mOwner != nullptr) mOwner->ProcessBallCollision(ball);
}

// Answers false just for a ball in flight that LetsBallThrough accepts. A loose ball gets true
// even during a dodge, since a dodging kid may still pick one up.
bool DodgeballCharacterCollisionListener::OverlapAddedCallback(const PhysicsUserData* other) {
  const Dodgeball* ball = BallOf(other);
  if (ball == nullptr || !ball->IsInFlight() || mOwner == nullptr) return true;
  return !mOwner->LetsBallThrough(ball);
}

DodgeballCharacter::DodgeballCharacter(MGDodgeball* game) : mGame(game) {}

// Does nothing more if UnInitialize was already called. Otherwise the game and its character
// manager must still exist, because giving back player control goes through them.
DodgeballCharacter::~DodgeballCharacter() { UnInitialize(); }

// Sets up the kid for a game, undoing an earlier setup first so that effects, listener and brain
// are not leaked. The kid starts under AI control with no start player. mInitialized is set last,
// and Update does nothing before that.
void DodgeballCharacter::Initialize(Character* character, Enums::MiniGameDifficultyLevel difficulty,
                                    const hmMatrix4*, TarManager*, bool spawned) {
  if (mInitialized) UnInitialize();
  mCharacter = character;
  mSpawned = spawned;
  mPlayer = -1;
  mStartPlayer = -1;
  mTeam = -1;
  mCourtAngle = 0.0f;
  mState = STATE_GETTING_READY;
  mMeter = DodgeballPowerMeter();
  mAI = character != nullptr ? NewAIEntity<DodgeballAIEntity>(character) : nullptr;
  if (mAI != nullptr) {
    // The brain gets its kid and game before the difficulty and before the control can run it, so
    // it does not run with null pointers.
    mAI->SetDodgeballCharacter(this, mGame);
    mAI->SetDifficultyLevel(difficulty);
    if (character->mAIControl != nullptr) static_cast<AICharacterControl*>(character->mAIControl)->SetAIEntity(mAI);
  }
  mStats = Stats();
  if (character != nullptr && character->mPhysics != nullptr)
    mListener = new ("Minigame::DodgeballCharacterCollisionListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
        DodgeballCharacterCollisionListener(character->mPhysics, this);
  if (gPartFxManager != nullptr && character != nullptr)
    mIndicator = gPartFxManager->CreatePartFx("bk_dodgeball_mega_-1", character->GetPosition());
  ResetRound();
  mInitialized = true;
}

void DodgeballCharacter::UnInitialize() {
  if (!mInitialized) return;
  // The world gets its kids back as the game found them: a player handed to a
  // teammate returns to its own kid.
  if (mStartPlayer >= 0 && mPlayer != mStartPlayer)
    SetPlayerControl(mStartPlayer);
  else if (mStartPlayer < 0 && mPlayer >= 0)
    SetAIControl();
  if (gPartFxManager != nullptr) {
    gPartFxManager->DestroyPartFx(mIndicator, 0);
    gPartFxManager->DestroyPartFx(mSecondEffect, 0);
    gPartFxManager->DestroyPartFx(mBoostTrail, 0);
  }
  mIndicator = mSecondEffect = mBoostTrail = GUID_BAD;
  delete mListener;
  mListener = nullptr;
  if (mAI != nullptr) {
    AICharacterControl* control =
        mCharacter != nullptr ? static_cast<AICharacterControl*>(mCharacter->mAIControl) : nullptr;
    // Handed to the kid's control, the brain is the control's: it destroys
    // it when it is replaced or emptied (as the world's fade does), so only a
    // brain still in it, or one never handed over, is destroyed here.
    if (control != nullptr) {
      if (control->GetAIEntity() == mAI) control->SetAIEntity(nullptr);
    } else if (ZizizurEvor* ai = ZizizurEvor::Get()) {
      ai->DestroyAIEntity(mAI);
    }
    mAI = nullptr;
  }
  // The kid may have been half transparent from a player switch or faded out by an elimination, so
  // full opacity is restored before it goes back to the world.
  if (mCharacter != nullptr && mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, 0);
  mHeldBall = nullptr;
  mCharacter = nullptr;
  mInitialized = false;
}

// Puts the kid back at its start place for a new round. Ball pointers are only forgotten here, not
// dropped as in DropHeldBall, so this call does not change a ball's own grabbed state. Score
// figures and the power meter are left as they are.
void DodgeballCharacter::ResetRound() {
  mHeldBall = nullptr;
  mThrownBall = nullptr;
  mReleased = false;
  mDodging = false;
  mCatchWindowOpen = false;
  mBlocking = false;
  mBobbleBall = nullptr;
  mBobbleSecondPhase = false;
  mBoostTarget = nullptr;
  mHitEliminating = false;
  mHitFromTeammate = false;
  mCelebrating = false;
  mCelebration = kNoAnimation;
  mSwitchInvincibleMs = 0;
  mThrowInvincible = false;
  mQueueIndex = -1;
  mReturnAtRandom = false;
  mMoveSpeed = 0.0f;
  mMoving = false;
  mActionDone = false;
  ChangeState(STATE_GETTING_READY);
  mReady = false;
  mReadyAnimationChosen = false;
  // A kid without a player uses this in UpdateReady: it reports ready after its own random wait,
  // counted only while the game is waiting for everyone.
  mReadyCountdown = hmRandRange(100, 1000);
  SetPos(mStartPos);
  SetRot(mCourtAngle);
  mOnCourt = true;
  // Undoes handovers made during the round: the kid goes back to its start player or, if it had
  // none, to the AI.
  if (mStartPlayer >= 0)
    SetPlayerControl(mStartPlayer);
  else if (mPlayer >= 0)
    SetAIControl();
  if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mSecondEffect, 0);
  mSecondEffect = GUID_BAD;
}

// Remembers who steers the kid at the start, with a negative number for the AI. ResetRound and
// UnInitialize return control to this choice, whereas SetPlayerControl alone lasts only until
// then.
void DodgeballCharacter::SetStartPlayerControl(int player) {
  mStartPlayer = player;
  if (player >= 0)
    SetPlayerControl(player);
  else
    SetAIControl();
}

// The player number is stored first because the remote sound below is sent to mPlayer. The
// indicator effect is made anew since its name holds the number, such as bk_dodgeball_mega_2 for
// player 2.
void DodgeballCharacter::SetPlayerControl(int player) {
  mPlayer = player;
  if (mGame != nullptr && mGame->mCharacterManager != nullptr && mCharacter != nullptr)
    mGame->mCharacterManager->SetPlayerCharacter(mCharacter, player);
  if (gPartFxManager != nullptr && mCharacter != nullptr) {
    gPartFxManager->DestroyPartFx(mIndicator, 0);
    char name[32];
    std::snprintf(name, sizeof name, "bk_dodgeball_mega_%d", player);
    mIndicator = gPartFxManager->CreatePartFx(name, mCharacter->GetPosition());
  }
  // Only a handover during play to a kid still in the game is announced; setup and round resets in
  // other game states stay silent.
  if (mGame != nullptr && mGame->mGameState == Minigame::MGSTATE_GAME && !IsOut()) {
    PlayHudSound(35);
    PlayRemoteSound(1);
  }
}

void DodgeballCharacter::SetAIControl() {
  // Must run before mPlayer is cleared, since the test uses it to release the character only if a
  // player was steering it.
  if (mPlayer >= 0 && mGame != nullptr && mGame->mCharacterManager != nullptr && mCharacter != nullptr)
    mGame->mCharacterManager->UnSetPlayerCharacter(mCharacter);
  mPlayer = -1;
  if (gPartFxManager != nullptr && mCharacter != nullptr) {
    gPartFxManager->DestroyPartFx(mIndicator, 0);
    mIndicator = gPartFxManager->CreatePartFx("bk_dodgeball_mega_-1", mCharacter->GetPosition());
  }
}

void DodgeballCharacter::SetToReady() {
  mReady = true;
  ChangeState(STATE_START_IDLE);
}

// Empties the kid's hands before the final state. For a winner, mCelebrating makes
// ProcessBallCollision switch off balls that touch the kid until Update sees the celebration end.
void DodgeballCharacter::SetWinOrLose(bool won, AnimStates animation) {
  DropHeldBall(nullptr);
  ClearBobble(false);
  if (won) {
    mCelebrating = true;
    mCelebration = animation;
    ChangeState(STATE_WON);
  } else {
    ChangeState(STATE_LOST);
  }
}

// Shows the kid at half opacity for the given time. Update counts it down and fades the kid back
// to full.
void DodgeballCharacter::SetPlayerSwitchInvincibility(int ms) {
  mSwitchInvincibleMs = ms;
  if (mCharacter != nullptr && mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(0.5f, 0);
}

void DodgeballCharacter::SetPos(const hmVector3& p) {
  if (mCharacter != nullptr) mCharacter->mState.SetPosition(p);
}

void DodgeballCharacter::SetRot(float angle) {
  if (mCharacter != nullptr) mCharacter->mState.SetRot(angle);
}

hmVector3 DodgeballCharacter::GetPos() const {
  return mCharacter != nullptr ? mCharacter->GetPosition() : hmVector3(0.0f, 0.0f, 0.0f);
}

float DodgeballCharacter::GetRot() const {
  return mCharacter != nullptr ? mCharacter->mState.mFacingAngle.GetValue() : 0.0f;
}

float DodgeballCharacter::GetPersonalSpace() const {
  return mCharacter != nullptr ? mCharacter->mState.mPersonalSpace : 0.0f;
}

// Restarts the state clock and closes the catch window, even when the state stays the same. It
// does not touch mActionDone or mDodging, so a caller that starts an action must set those itself,
// and anything that needs the old clock must read it first.
void DodgeballCharacter::ChangeState(DodgeballState s) {
  mState = s;
  mCatchWindowOpen = false;
  mStateMs = 0;
}

// Depends on the enumerators from running forward to strafing right being next to each other; a
// state inserted between them would count as movement.
bool DodgeballCharacter::IsMovementState(DodgeballState s) {
  return s == STATE_IDLE || (s >= STATE_RUN_FORWARD && s <= STATE_STRAFE_RIGHT);
}

// Also checks that the animation asked for is the one playing, since otherwise the end of the
// previous one could finish a new state at once. It answers false when no animation is ready,
// which is why the timed states also have a limit in milliseconds.
bool DodgeballCharacter::IsAnimationComplete() const {
  const AnimationState* a = mCharacter != nullptr && mCharacter->mAnimationReady ? mCharacter->mAnimation : nullptr;
  return a != nullptr && a->GetCurrentState() == mAnimation && a->IsAnimationComplete();
}

// A ball in hand is required in every case. It can appear during a bobble, once the catch
// succeeds, and during a dodge, by picking one up; after a dodge the throw has to wait for
// mActionDone.
bool DodgeballCharacter::DoesStateAllowThrowing() const {
  if (mHeldBall == nullptr) return false;
  if (IsMovementState(mState) || mState == STATE_CATCH || mState == STATE_BOBBLE) return true;
  if (mState == STATE_THROW) return mThrowSpeed == DODGEBALL_THROW_FAKE && mStateMs > kFakeThrowLockMs;
  return mState == STATE_DODGE && mActionDone;
}

// Only empty-handed kids dodge. After a normal throw the dodge may start at 600 ms, before the
// throw animation ends.
bool DodgeballCharacter::DoesStateAllowDodging() const {
  if (mHeldBall != nullptr) return false;
  return IsMovementState(mState) || (mState == STATE_THROW && mActionDone);
}

// Needs no empty hands, because the same input is a block when a ball is held.
bool DodgeballCharacter::DoesStateAllowCatching() const {
  return IsMovementState(mState) || ((mState == STATE_THROW || mState == STATE_DODGE) && mActionDone);
}

bool DodgeballCharacter::DoesStateAllowBoosting() const {
  return IsMovementState(mState) || mState == STATE_START_IDLE;
}

bool DodgeballCharacter::DoesStateAllowPickingUp() const {
  return IsMovementState(mState) || mState == STATE_BOOST || mState == STATE_DODGE;
}

bool DodgeballCharacter::IsDoneThrowing() const { return mState != STATE_THROW || mActionDone; }

bool DodgeballCharacter::IsDoneCatching() const { return mState != STATE_CATCH && mState != STATE_BOBBLE; }

void DodgeballCharacter::GetDodgeWindow(int& from, int& to) const {
  from = 0;
  to = kDodgeProtectMs;
}

// Answers for a catch started now, judging by the ball in hand. UpdateCatch goes by mBlocking
// instead, which was fixed when its catch began.
void DodgeballCharacter::GetCatchWindow(int& from, int& to) const {
  from = 0;
  to = mHeldBall != nullptr ? kBlockWindowMs : kCatchWindowMs;
}

hmMatrix4 DodgeballCharacter::GetHeldBallMatrix() const {
  hmMatrix4 m;
  const AnimationState* a = mCharacter != nullptr && mCharacter->mAnimationReady ? mCharacter->mAnimation : nullptr;
  if (a != nullptr)
    for (int i = 0; i < a->GetMarkerCount(); ++i)
      if (a->GetMarkerID(i) == kHandMarker) {
        hmMult(a->GetMarkerMatrix(i), mCharacter->mWorldMatrix, m);
        return m;
      }
  const float r = GetRot();
  const hmVector3 p = GetPos();
  hmMatrix4FromTranslation(hmVector3(p.x + kHoldAhead * std::sin(r), p.y + kHoldUp, p.z + kHoldAhead * std::cos(r)),
                           m);
  return m;
}

hmVector3 DodgeballCharacter::GetArrowOrigin() const {
  const hmVector3 p = GetPos();
  return hmVector3(p.x - 0.5f * std::sin(mCourtAngle), p.y + 0.01f, p.z - 0.5f * std::cos(mCourtAngle));
}

// Picks the run or strafe by the angle between the direction and the court angle; the vector's
// length does not matter. With court angle 0, +z gives forward, +x (1.57, inside 0.52 to 2.62)
// strafe left, -z back and -x strafe right.
DodgeballCharacter::DodgeballState DodgeballCharacter::GetMovementState(const hmVector3& direction) const {
  const float d = std::atan2(direction.x, direction.z);
  const float a = mCourtAngle;
  if (OnArc(d, a + kStrafeSpread, kPi + a - kStrafeSpread)) return STATE_STRAFE_LEFT;
  if (OnArc(d, kPi + a - kStrafeSpread, kPi + a + kStrafeSpread)) return STATE_RUN_BACK;
  if (OnArc(d, kPi + a + kStrafeSpread, a - kStrafeSpread)) return STATE_STRAFE_RIGHT;
  return STATE_RUN_FORWARD;
}

void DodgeballCharacter::Stop() {
  mMoveSpeed = 0.0f;
  mMoving = false;
}

// Speed is in units per second and direction should have length 1: speed 5 for 20 ms moves the kid
// 0.1.
void DodgeballCharacter::MoveBy(const hmVector3& direction, float speed, int ms) {
  if (mCharacter == nullptr || speed <= 0.0f) return;
  hmVector3 p = GetPos();
  const float step = speed * static_cast<float>(ms) / 1000.0f;
  p.x += direction.x * step;
  p.z += direction.z * step;
  // The court's walls and centre line stop kids; on court the kid keeps to its half.
  if (mOnCourt && mGame != nullptr && mGame->GetCourt() != nullptr) {
    // The limits are applied in court space and the result is turned back to the world. Team 0
    // keeps to negative x and the other team to positive x, each a full personal-space radius off
    // the centre line and walls. Kids off court skip this, as their waiting places need not lie
    // within a half.
    const DodgeballCourt* court = mGame->GetCourt();
    hmVector3 c = court->ToCourt(p);
    const float r = GetPersonalSpace();
    const float lo = mTeam == 0 ? -DodgeballCourt::kHalfLength + r : r;
    const float hi = mTeam == 0 ? -r : DodgeballCourt::kHalfLength - r;
    c.x = hmfClamp(c.x, lo, hi);
    c.z = hmfClamp(c.z, -DodgeballCourt::kHalfWidth + r, DodgeballCourt::kHalfWidth - r);
    p = court->ToWorld(c);
  }
  SetPos(p);
}

// Starts, changes or stops a run; a null direction or zero speed means stop. During a boost the
// call is ignored, so the stop events that Update and ReadControls send cannot halt it.
void DodgeballCharacter::AddMoveInputEvent(const hmVector3* direction, float speed) {
  if (mState == STATE_BOOST) return;
  if (direction != nullptr && speed != 0.0f && IsMovementState(mState)) {
    ChangeStateKeepClock(GetMovementState(*direction));
    mActionDone = false;
    mMoveDirection = *direction;
    mMoveSpeed = speed * kRunSpeed;
    mMoving = true;
    // The kid faces along the court angle whichever way it moves, which is why sideways movement
    // is shown as a strafe.
    SetRot(mCourtAngle);
    return;
  }
  Stop();
  if (mState == STATE_WON)
    SetRot(mTeam == 0 ? mCourtAngle + kPi : mCourtAngle);
  else if (IsMovementState(mState))
    ChangeStateKeepClock(STATE_IDLE);
}

// Move events arrive on every update, and a plain ChangeState would set the clock back to zero
// each time.
void DodgeballCharacter::ChangeStateKeepClock(DodgeballState s) {
  if (s != mState) ChangeState(s);
}

// Chooses the strongest throw the meter and the team's abilities allow, and pays for it at once,
// so call it once per throw. A mega throw needs a full meter and empties it. A power throw needs
// only some power: DecrementPower takes what is there when that is less than the cost.
DodgeballThrowSpeed DodgeballCharacter::GetThrowSpeed(bool power) {
  if (!power || mGame == nullptr) return DODGEBALL_THROW_NORMAL;
  if (mMeter.IsFull() && mGame->CharacterHasMegaThrowAbility(mTeam)) {
    mMeter.Empty();
    return DODGEBALL_THROW_MEGA;
  }
  if (mMeter.GetPower() > 0) {
    if (mGame->CharacterHasPowerThrowUpgradeAbility(mTeam)) {
      mMeter.DecrementPower(kPowerThrowCost);
      return DODGEBALL_THROW_POWER_UPGRADE;
    }
    if (mGame->CharacterHasPowerThrowAbility(mTeam)) {
      mMeter.DecrementPower(kPowerThrowCost);
      return DODGEBALL_THROW_POWER;
    }
  }
  return DODGEBALL_THROW_NORMAL;
}

// Starts the throwing motion only; the ball leaves the hand later, in UpdateThrow. An explicit
// speed is used as given and costs no power, while the from-meter value goes through
// GetThrowSpeed.
void DodgeballCharacter::AddThrowInputEvent(bool power, DodgeballTarget target, DodgeballThrowSpeed speed) {
  if (!DoesStateAllowThrowing()) return;
  ClearBobble(false);
  mDodging = false;
  mCatchWindowOpen = false;
  mThrownBall = nullptr;
  ChangeState(STATE_THROW);
  mActionDone = false;
  mReleased = false;
  mThrowTarget = target;
  mThrowSpeed = speed == DODGEBALL_THROW_FROM_METER ? GetThrowSpeed(power) : speed;
  Stop();
  // Relies on the power, upgrade and mega values lying together in that order in the enum.
  mThrowInvincible = mThrowSpeed >= DODGEBALL_THROW_POWER && mThrowSpeed <= DODGEBALL_THROW_MEGA;
  switch (mThrowSpeed) {
    case DODGEBALL_THROW_MEGA:
      PlayGameSound(44);
      PlayRemoteSound(24);
      PlayGameSound(9);
      break;
    case DODGEBALL_THROW_POWER:
    case DODGEBALL_THROW_POWER_UPGRADE:
      PlayGameSound(40);
      PlayRemoteSound(24);
      PlayGameSound(7);
      break;
    default:
      PlayGameSound(34);
      PlayRemoteSound(22);
      if (Chance(75)) PlayGameSound(7);
      break;
  }
}

// Uses the throw state with the ball kept in hand, and makes the same sounds as a normal throw, so
// the two cannot be told apart by ear.
void DodgeballCharacter::AddFakeThrowInputEvent() {
  if (!DoesStateAllowThrowing()) return;
  ClearBobble(false);
  ChangeState(STATE_THROW);
  mActionDone = false;
  mReleased = true;  // nothing leaves the hand
  mThrowSpeed = DODGEBALL_THROW_FAKE;
  mThrowInvincible = false;
  Stop();
  PlayGameSound(34);
  PlayRemoteSound(22);
  if (Chance(75)) PlayGameSound(7);
}

void DodgeballCharacter::AddDodgeInputEvent(bool left) {
  if (!DoesStateAllowDodging()) return;
  mThrownBall = nullptr;
  ChangeState(STATE_DODGE);
  mActionDone = false;
  mDodgeLeft = left;
  // Set here as well as in UpdateDodge, so a ball that touches the kid before its next update
  // already passes through.
  mDodging = true;
  mDodgeFirstFrame = true;
  Stop();
  PlayGameSound(left ? 35 : 36);
  if (Chance(75)) PlayGameSound(7);
}

// Starts a catch, or a block if a ball is held. The window is still closed here and opens in
// UpdateCatch, so a ball arriving before the next update hits the kid. The wanted result is kept
// for ShouldBobbleCatch, where it can replace the timing test.
void DodgeballCharacter::AddCatchInputEvent(DodgeballCatchResult result) {
  if (!DoesStateAllowCatching()) return;
  mThrownBall = nullptr;
  mDodging = false;
  ChangeState(STATE_CATCH);
  mActionDone = false;
  mBlocking = mHeldBall != nullptr;
  mCatchWanted = result;
  mCatchWindowOpen = false;
  Stop();
  if (Chance(75)) PlayGameSound(7);
}

// Begins the run for a ball at the start line. A good boost asks the game for a loose ball to run
// to, and a null answer sends the kid to the centre line instead; a poor boost becomes a stumble.
void DodgeballCharacter::AddBoostInputEvent(bool good) {
  if (!DoesStateAllowBoosting()) return;
  mBoostGood = good;
  if (good) {
    Rumble(600, 0.4f);
    PlayGameSound(46);
    PlayRemoteSound(25);
  } else {
    Rumble(100, 1.0f);
  }
  ChangeState(STATE_BOOST);
  mActionDone = false;
  // Varies the speed between 6.6 and 7.4 so that good boosts are not all equal; a draw of 50 gives
  // 7.2.
  mBoostSpeed = 7.0f + 0.4f * static_cast<float>(hmRandRange(-100, 100)) / 100.0f;
  mBoostTarget = mGame != nullptr ? mGame->RequestLooseBall(this, mTeam) : nullptr;
  if (gPartFxManager != nullptr) {
    char name[40];
    std::snprintf(name, sizeof name, "bk_dodgeball_boosttrail_%d", mPlayer);
    mBoostTrail = gPartFxManager->CreatePartFx(name, GetPos());
  }
}

bool DodgeballCharacter::LetsBallThrough(const Dodgeball* ball) const {
  return ball != nullptr && (IsInvincible() || ball->GetThrower() == this || mDodging);
}

// A kid holds one ball at a time and cannot take one that is already grabbed. Setting the grabbed
// flag is what keeps other kids from taking this one.
void DodgeballCharacter::PickUpBall(Dodgeball* ball) {
  if (!DoesStateAllowPickingUp() || mHeldBall != nullptr || ball->IsGrabbed()) return;
  mHeldBall = ball;
  ball->SetGrabbed(true);
  Rumble(50, 1.0f);
  if (mMeter.IsFull()) ball->TriggerMegaTrailEffect(this);
}

// Sorts a touch by what ball and kid are doing, and the order matters. Loose balls are handled
// before the out-of-play test, a teammate's ball before the catch window so that it cannot be
// caught, and a hit that eliminates comes last, when nothing else applied.
void DodgeballCharacter::ProcessBallCollision(Dodgeball* ball) {
  // The kid's own throw starts in its hand, so contact with it is ignored until mThrownBall is
  // cleared.
  if (ball == nullptr || ball == mThrownBall) return;
  ball->LeaveParked();
  if (mCelebrating) {
    ball->SetInactive();
    return;
  }
  if (!ball->IsInFlight()) {
    if (!ball->IsGrabbed()) PickUpBall(ball);
    return;
  }
  if (IsOut() || mState == STATE_RETURNING || !mOnCourt) return;
  // A kid already going down is not hit again: a new hit would restart its
  // fall (which could then never end) and credit the thrower twice.
  if (mState == STATE_HIT && mHitEliminating) {
    ball->SetInactive();
    return;
  }
  DodgeballCharacter* thrower = ball->GetThrower();
  const DodgeballThrowSpeed speed = ball->GetSpeed();
  if (thrower != nullptr && thrower->GetTeam() == mTeam) {
    SetHitState(ball, false);
    ball->SetInactive();
    return;
  }
  if (mCatchWindowOpen) {
    AttemptToCatchOrBlock(ball, speed, ShouldBobbleCatch(speed));
    return;
  }
  CreditThrower(thrower, speed);
  SetHitState(ball, true);
  ball->SetInactive();
}

// The hit is counted on the thrower, not on this kid. Both power speeds share one counter.
void DodgeballCharacter::CreditThrower(DodgeballCharacter* thrower, DodgeballThrowSpeed speed) {
  if (thrower == nullptr) return;
  switch (speed) {
    case DODGEBALL_THROW_MEGA:
      ++thrower->mStats.megaHits;
      thrower->Report(&MGDodgeball::ReportSuccessfulMegaHit);
      break;
    case DODGEBALL_THROW_POWER:
    case DODGEBALL_THROW_POWER_UPGRADE:
      ++thrower->mStats.powerHits;
      thrower->Report(&MGDodgeball::ReportSuccessfulPowerHit);
      break;
    default:
      ++thrower->mStats.hits;
      thrower->Report(&MGDodgeball::ReportSuccessfulHit);
      break;
  }
}

// Takes the game method to call, so the different reports share one test. Reports are made by
// player number, so a kid steered by the AI sends none, though its own figures still count.
void DodgeballCharacter::Report(void (MGDodgeball::*report)(int)) {
  if (mGame != nullptr && mPlayer >= 0) (mGame->*report)(mPlayer);
}

// A wanted bobble or clean result decides at once. Otherwise one draw in about five bobbles
// whatever the timing, and the rest depend on the clock: 180 ms after the input is good for a
// normal throw (50 to 200) but too late for a faster one (50 to 150).
bool DodgeballCharacter::ShouldBobbleCatch(DodgeballThrowSpeed speed) const {
  if (mState != STATE_CATCH) return true;
  if (mCatchWanted == DODGEBALL_CATCH_BOBBLE) return true;
  if (mCatchWanted == DODGEBALL_CATCH_CLEAN) return false;
  if (hmRandRange(0, 99) < 20) return true;
  const int last = speed == DODGEBALL_THROW_NORMAL ? 200 : 150;
  return !(mStateMs >= 50 && mStateMs <= last);
}

// Holding a ball comes first, so a block works even in games where catching is not allowed and
// never bobbles. Where catching is not allowed, an empty-handed attempt counts as a full hit and
// credits the thrower.
void DodgeballCharacter::AttemptToCatchOrBlock(Dodgeball* ball, DodgeballThrowSpeed speed, bool bobble) {
  DodgeballCharacter* thrower = ball->GetThrower();
  ball->SetInactive();
  if (mHeldBall != nullptr) {
    BlockBall(ball);
  } else if (mGame != nullptr && !mGame->CatchingIsAllowed()) {
    CreditThrower(thrower, speed);
    SetHitState(ball, true);
  } else if (bobble) {
    BobbleBall(ball, speed);
  } else {
    CatchBall(ball, speed, true);
  }
}

// Reached directly for a good catch and from UpdateBobble for a rescued one, so both count the
// same and both can bring back a teammate. The state does not change here; the catch or bobble
// runs on to its own end.
void DodgeballCharacter::CatchBall(Dodgeball* ball, DodgeballThrowSpeed speed, bool pushBack) {
  mHeldBall = ball;
  ball->SetGrabbed(true);
  if (mMeter.IsFull()) ball->TriggerMegaTrailEffect(this);
  PlayGameSound(speed >= DODGEBALL_THROW_POWER ? 45 : 41);
  PlayRemoteSound(27);
  Rumble(100, 1.0f);
  (void)pushBack;  // the push-back impulse needs the kid's physics body
  ++mStats.catches;
  Report(&MGDodgeball::ReportSuccessfulCatch);
  if (mGame != nullptr && mGame->CatchingRevivesPlayers()) mGame->RemoveNextCharacterFromEliminationQueue(mTeam, this);
  if (gPartFxManager != nullptr) {
    hmVector3 at = GetArrowOrigin();
    at.y += 0.55f;
    const GUID fx = gPartFxManager->CreatePartFx("bk_dodgeball_positive", at);
    if (fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, 4000);
  }
  if (mPlayer >= 0) PlayHudSound(30);
}

// The ball in hand is kept, and the incoming one was already made inactive by
// AttemptToCatchOrBlock, so only figures and feedback remain.
void DodgeballCharacter::BlockBall(Dodgeball*) {
  ++mStats.blocks;
  Report(&MGDodgeball::ReportSuccessfulBlock);
  PlayGameSound(42);
  if (Chance(75)) PlayGameSound(7);
  PlayRemoteSound(26);
  Rumble(100, 0.8f);
}

// The ball is marked as grabbed so that nobody picks it up while it is in the air, but mHeldBall
// stays null until the catch succeeds. The speed is stored because CatchBall needs it later.
void DodgeballCharacter::BobbleBall(Dodgeball* ball, DodgeballThrowSpeed speed) {
  ChangeState(STATE_BOBBLE);
  mActionDone = false;
  mBobbleBall = ball;
  mBobbleSpeed = speed;
  mBobbleSecondPhase = false;
  ball->SetGrabbed(true);
  const float r = GetRot();
  const hmVector3 p = GetPos();
  mBobbleStart = hmVector3(p.x + 0.4f * std::sin(r), p.y + 0.75f, p.z + 0.4f * std::cos(r));
  hmMatrix4 m;
  hmMatrix4FromTranslation(mBobbleStart, m);
  ball->SetGrabPos(&m);
  Stop();
  PlayGameSound(48);
}

// With drop set, the ball is released at the vertical speed it has at this moment of its arc in
// UpdateBobble. That speed comes from mStateMs, so call this before ChangeState. Without drop, the
// ball is only forgotten.
void DodgeballCharacter::ClearBobble(bool drop) {
  if (mBobbleBall == nullptr) return;
  if (drop) {
    const float t = static_cast<float>(mStateMs) / 1000.0f;
    const float g = mBobbleBall->GetGravity().y;
    const hmVector3 v(0.0f, kBobbleUpSpeed + g * t, 0.0f);
    mBobbleBall->Drop(this, &v);
  }
  mBobbleBall = nullptr;
}

void DodgeballCharacter::DropHeldBall(const hmVector3* velocity) {
  if (mHeldBall == nullptr) return;
  Dodgeball* ball = mHeldBall;
  // Cleared before the ball is released, so the kid no longer counts as holding it while Drop
  // runs.
  mHeldBall = nullptr;
  ball->Drop(this, velocity);
}

// Knocks the kid down. An eliminating hit takes it out only when UpdateGetHit ends; the other
// kind, from a teammate, lets it stand up again.
void DodgeballCharacter::SetHitState(Dodgeball* ball, bool eliminating) {
  if (IsOut()) return;
  // Has to come before ChangeState, which would reset the clock that gives the dropped ball its
  // speed.
  ClearBobble(true);
  ChangeState(STATE_HIT);
  mActionDone = false;
  mHitEliminating = eliminating;
  mHitSpeed = ball != nullptr ? ball->GetSpeed() : DODGEBALL_THROW_NORMAL;
  mHitFromTeammate = !eliminating;
  if (ball != nullptr) hmNormalizeXZ(ball->GetVelocity(), mPushDirection);
  ProcessDelayedHit();
}

// Called straight from SetHitState, after the hit fields are filled in, since it reads them. Each
// hit costs the kid its ball and ends its throw or dodge, but only an eliminating one empties the
// meter.
void DodgeballCharacter::ProcessDelayedHit() {
  mThrownBall = nullptr;
  mDodging = false;
  mCatchWindowOpen = false;
  mThrowInvincible = false;
  DropHeldBall(nullptr);
  Stop();
  if (mHitEliminating) {
    if (gPartFxManager != nullptr) {
      hmVector3 at = GetArrowOrigin();
      at.y += 0.65f;
      const GUID fx = gPartFxManager->CreatePartFx("bk_dodgeball_negative", at);
      if (fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, 4000);
    }
    if (mPlayer >= 0) PlayHudSound(31);
    mMeter.Empty();
  }
  if (mHitSpeed >= DODGEBALL_THROW_POWER) {
    Rumble(130, 1.0f);
    if (mPlayer >= 0 && CameraManager::Get() != nullptr)
      if (Camera* cam = CameraManager::Get()->GetDodgeballCamera(0)) cam->Shake(400, 0.2f);
    if (mHitEliminating) PlayGameSound(mHitSpeed == DODGEBALL_THROW_MEGA ? 39 : 38);
  } else {
    Rumble(100, 0.98f);
    if (mHitEliminating) PlayGameSound(37);
  }
  if (mHitFromTeammate) PlayGameSound(47);
  PlayGameSound(11);
  PlayRemoteSound(23);
}

// A miss counts only while the kid is in a dodge. With the mega ability each one adds power. With
// only a power ability a dodge refills the meter just from zero, so charges do not pile up. AI
// kids earn nothing in the two game types tested here.
void DodgeballCharacter::ProcessBallMiss(Dodgeball*) {
  if (mState != STATE_DODGE) return;
  ++mStats.dodges;
  Report(&MGDodgeball::ReportSuccessfulDodge);
  if (mGame == nullptr) return;
  const MGDodgeball::GamePlayType type = mGame->GetGamePlayType();
  if (mPlayer < 0 && (type == MGDodgeball::TIME_SURVIVE || type == MGDodgeball::DODGE_N_BALLS)) return;
  if (mGame->CharacterHasMegaThrowAbility(mTeam))
    mMeter.IncrementPower(kDodgePower);
  else if ((mGame->CharacterHasPowerThrowAbility(mTeam) || mGame->CharacterHasPowerThrowUpgradeAbility(mTeam)) &&
           mMeter.GetPower() == 0)
    mMeter.IncrementPower(kDodgePower);
}

void DodgeballCharacter::ReportRevivedKid() {
  ++mStats.revived;
  Report(&MGDodgeball::ReportRevivedKid);
}

// The first test keeps a kid from joining the elimination queue twice. The queue index is stored
// because UpdateEliminated uses it to choose the waiting place once the fade is over.
void DodgeballCharacter::Eliminate() {
  if (IsOut()) return;
  if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mIndicator, 0);
  mIndicator = GUID_BAD;
  if (mCharacter != nullptr && mCharacter->mRenderEntity != nullptr)
    mCharacter->mRenderEntity->SetAlphaFade(0.0f, kOutFadeMs);
  DropHeldBall(nullptr);
  ChangeState(STATE_GOING_OUT);
  mQueueIndex = mGame != nullptr ? mGame->AddCharacterToEliminationQueue(this) : -1;
}

// Only starts the fade-out. UpdateReturning moves the kid when it is over, so the jump to the
// court is not seen.
void DodgeballCharacter::ReturnToCourt() {
  if (mCharacter != nullptr && mCharacter->mRenderEntity != nullptr)
    mCharacter->mRenderEntity->SetAlphaFade(0.0f, kOutFadeMs);
  ChangeState(STATE_RETURNING);
  mQueueIndex = -1;
  PlayGameSound(43);
}

void DodgeballCharacter::ReturnToCourtAtRandomLocation() {
  mReturnAtRandom = true;
  ReturnToCourt();
}

void DodgeballCharacter::ReadControls() {
  const Controller* pad = Controller::Get(mPlayer);
  if (pad == nullptr) return;
  float x = 0.0f, y = 0.0f;
  // The stick is read first, and the direction pad only when the stick event has not fired.
  if (pad->GetEventState(EVENT_DODGEBALL_MOVE).mFired != 0) {
    x = Controller::GetControllerAnalogScale(pad->mStick[0]);
    y = Controller::GetControllerAnalogScale(pad->mStick[1]);
  } else if (pad->GetEventState(EVENT_DODGEBALL_DPADMOVE).mFired != 0) {
    const Controller::Point d = Controller::GetControllerDPadDirectionScale(pad->mHeldButtons);
    x = d.x;
    y = d.y;
  }
  if (hmfAbs(x) <= kStickDeadZone && hmfAbs(y) <= kStickDeadZone) {
    // Letting go must send a stop, because the kid would otherwise run on with its last direction.
    AddMoveInputEvent(nullptr, 0.0f);
    return;
  }
  const float m = std::sqrt(x * x + y * y);
  float turn = 0.0f;
  if (CameraManager* cams = CameraManager::Get())
    if (Camera* cam = cams->GetDodgeballCamera(0)) turn = hmDegToRad(cam->GetTotalCameraRotation());
  // Adds the camera's turn to the stick angle, so the same push gives the same direction on screen
  // wherever the camera stands. The length is limited to 1, as a diagonal of (1, 1) would
  // otherwise run at 1.41 times full speed.
  const float a = std::atan2(-x, -y) + turn;
  const hmVector3 dir(std::sin(a), 0.0f, std::cos(a));
  AddMoveInputEvent(&dir, m > 1.0f ? 1.0f : m);
}

void DodgeballCharacter::Update(int ms) {
  if (!mInitialized || mCharacter == nullptr) return;
  // The clock moves before input and state handling, so a state entered in this call starts from 0
  // and is seen by its own update at 0.
  mStateMs += ms;
  if (mSwitchInvincibleMs > 0) {
    mSwitchInvincibleMs -= ms;
    if (mSwitchInvincibleMs <= 0) {
      mSwitchInvincibleMs = 0;
      if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, kReturnFadeMs);
    }
  }
  const bool inGame = mGame != nullptr && mGame->mGameState == Minigame::MGSTATE_GAME;
  if (inGame) {
    // Play has started, so kids that were still getting ready or standing at the start line become
    // free to move.
    if (mState == STATE_GETTING_READY || mState == STATE_START_IDLE) ChangeState(STATE_IDLE);
    if (mPlayer >= 0) ReadControls();
  } else {
    // Sent on each update outside play, so runs stop when play stops and winning kids are turned
    // the right way.
    AddMoveInputEvent(nullptr, 0.0f);
  }
  // Done before the state update, so the ball is at the hand when UpdateThrow lets go of it.
  if (mHeldBall != nullptr) {
    const hmMatrix4 hand = GetHeldBallMatrix();
    mHeldBall->SetGrabPos(&hand);
  }
  // A negative value means no fade is waiting. Dropping below zero starts the fade-in once, and
  // the outer test then skips it.
  if (mAlphaFadeMs >= 0) {
    mAlphaFadeMs -= ms;
    if (mAlphaFadeMs < 0 && mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, 500);
  }
  switch (mState) {
    case STATE_GETTING_READY: UpdateReady(ms); break;
    case STATE_BOOST: UpdateBoost(ms); break;
    case STATE_DODGE: UpdateDodge(ms); break;
    case STATE_CATCH: UpdateCatch(ms); break;
    case STATE_BOBBLE: UpdateBobble(ms); break;
    case STATE_THROW: UpdateThrow(ms); break;
    case STATE_HIT: UpdateGetHit(ms); break;
    case STATE_GOING_OUT:
    case STATE_OUT: UpdateEliminated(ms); break;
    case STATE_RETURNING: UpdateReturning(ms); break;
    case STATE_WON:
      // Without an animation state there is no celebration to wait for.
      if (mCelebrating && (mCharacter->mAnimation == nullptr || IsAnimationComplete())) mCelebrating = false;
      break;
    default:
      if (IsMovementState(mState) && mMoving) MoveBy(mMoveDirection, mMoveSpeed, ms);
      break;
  }
  if (mBoostTrail != GUID_BAD && gPartFxManager != nullptr)
    if (PartFx* fx = gPartFxManager->GetPartFx(mBoostTrail)) fx->SetPos(GetPos());
  // Runs after the state update, so a state that ended in this call does not show its old
  // animation for another update.
  SetCharacterAnimation();
  mAzimuth = Audio::GetAzimuth(GetPos());
}

// An AI kid is ready when its countdown ends. A player's kid first needs the button, which starts
// an animation, and is ready when that has played through.
void DodgeballCharacter::UpdateReady(int ms) {
  if (mGame == nullptr || mGame->mGameState != Minigame::MGSTATE_WAIT_FOR_READY || mReady) return;
  if (mPlayer < 0) {
    mReadyCountdown -= ms;
    if (mReadyCountdown <= 0) SetToReady();
    return;
  }
  if (!mReadyAnimationChosen) {
    const Controller* pad = Controller::Get(mPlayer);
    if (pad != nullptr && pad->GetEventState(EVENT_DODGEBALL_GETREADY).mFired != 0) {
      mReadyAnimationChosen = true;
      mStateMs = 0;
      PlayHudSound(36);
      PlayGameSound(53);
      PlayRemoteSound(2);
    }
  } else if (IsAnimationComplete()) {
    SetToReady();
  }
}

// Court x is zero on the centre line, so its absolute value is the distance. Without a court the
// answer is 0, as if the kid stood on the line.
float DodgeballCharacter::CenterLineDistance() const {
  if (mGame == nullptr || mGame->GetCourt() == nullptr) return 0.0f;
  return hmfAbs(mGame->GetCourt()->ToCourt(GetPos()).x);
}

// A good boost runs to the ball it asked for, then backs off until it is more than 1.75 from the
// centre line. If there is no such ball or somebody else took it, the kid runs to the line and
// stops. The time limit of 1500 ms ends each of these. A poor boost just stumbles forward until
// its animation is over.
void DodgeballCharacter::UpdateBoost(int ms) {
  bool done = false;
  const DodgeballCourt* court = mGame != nullptr ? mGame->GetCourt() : nullptr;
  // Towards the centre line, in the world: the court's x, turned for this team.
  hmVector3 forward(std::sin(mCourtAngle), 0.0f, std::cos(mCourtAngle));
  if (mBoostGood) {
    if (mStateMs > kGoodBoostMs) done = true;
    if (mHeldBall != nullptr) {
      if (CenterLineDistance() <= kBoostBackDistance) {
        hmVector3 back;
        hmScale(forward, -1.0f, back);
        MoveBy(back, kBoostBackSpeed, ms);
      } else {
        done = true;
      }
    } else if (mBoostTarget != nullptr && !mBoostTarget->IsGrabbed()) {
      hmVector3 to;
      hmSub(mBoostTarget->GetPos(), GetPos(), to);
      // When the kid stands exactly on the ball there is no direction to normalise, so the move is
      // skipped.
      if (hmMagnitudeXZ(to) > 0.0f) {
        hmNormalizeXZ(to, to);
        MoveBy(to, mBoostSpeed, ms);
      }
    } else if (court != nullptr && CenterLineDistance() > kBoostCenterMargin + GetPersonalSpace()) {
      MoveBy(forward, mBoostSpeed, ms);
    } else {
      done = true;
    }
  } else {
    MoveBy(forward, kStumbleSpeed, ms);
    if (IsAnimationComplete() || mStateMs > kPoorBoostMs) done = true;
  }
  if (done) {
    if (gPartFxManager != nullptr) gPartFxManager->DisableAndDestroyPartFx(mBoostTrail, 1000);
    mBoostTrail = GUID_BAD;
    mBoostTarget = nullptr;
    ChangeState(STATE_IDLE);
  }
}

// The kid moves and lets balls through for the same span, kDodgeProtectMs. After 600 ms it may
// already catch or throw, and the state ends with the animation or after 900 ms at the latest.
void DodgeballCharacter::UpdateDodge(int ms) {
  if (mDodgeFirstFrame) {
    Rumble(100, 0.76f);
    mDodgeFirstFrame = false;
  }
  mDodging = mStateMs > 0 && mStateMs <= kDodgeProtectMs;
  if (mDodging) {
    // Left is a quarter turn added to the court angle, the same side that GetMovementState calls
    // strafe left.
    const float a = mCourtAngle + (mDodgeLeft ? kPi / 2.0f : -kPi / 2.0f);
    MoveBy(hmVector3(std::sin(a), 0.0f, std::cos(a)), kDodgeSpeed, ms);
  }
  if (mStateMs > kDodgeDoneMs) mActionDone = true;
  if (IsAnimationComplete() || mStateMs > kDodgeEndMs) {
    mDodging = false;
    ChangeState(STATE_IDLE);
  }
}

// The window opens on the first update with time on the clock and closes before the state ends.
// What remains of the state is a pause in which a ball hits the kid.
void DodgeballCharacter::UpdateCatch(int) {
  const int window = mBlocking ? kBlockWindowMs : kCatchWindowMs;
  mCatchWindowOpen = mStateMs > 0 && mStateMs < window;
  if (IsAnimationComplete() || mStateMs > kCatchEndMs) {
    mCatchWindowOpen = false;
    ChangeState(STATE_IDLE);
  }
}

void DodgeballCharacter::UpdateBobble(int) {
  if (mBobbleBall != nullptr) {
    const float t = static_cast<float>(mStateMs) / 1000.0f;
    const float g = mBobbleBall->GetGravity().y;
    // Height of a ball thrown straight up: start speed times t plus half of gravity times t
    // squared, with gravity negative. ClearBobble uses the matching speed formula, so change both
    // together.
    float h = kBobbleUpSpeed * t + 0.5f * g * t * t;
    if (h < kBobbleLowest) h = kBobbleLowest;
    hmMatrix4 m;
    hmMatrix4FromTranslation(hmVector3(mBobbleStart.x, mBobbleStart.y + h, mBobbleStart.z), m);
    mBobbleBall->SetGrabPos(&m);
  }
  if (mStateMs > kBobbleSecondPhaseMs) mBobbleSecondPhase = true;
  if (mBobbleBall != nullptr && mStateMs >= kBobbleCatchMs) {
    Dodgeball* ball = mBobbleBall;
    // Cleared before the catch, so the ClearBobble below does not drop the ball that was just
    // caught.
    mBobbleBall = nullptr;
    CatchBall(ball, mBobbleSpeed, false);
    PlayGameSound(13);
  }
  if (IsAnimationComplete() || mStateMs > kBobbleEndMs) {
    ClearBobble(true);
    ChangeState(STATE_IDLE);
  }
}

// The target is chosen when the ball leaves the hand, not when the button was pressed, so it fits
// the positions at that moment. mReleased makes sure this happens once per throw, and a fake sets
// it from the start.
void DodgeballCharacter::UpdateThrow(int) {
  if (!mReleased && mHeldBall != nullptr && mStateMs >= ReleaseTime(mThrowSpeed)) {
    DodgeballCharacter* target = mGame != nullptr ? mGame->GetTargetedDodgeballCharacter(this, mThrowTarget) : nullptr;
    Dodgeball* ball = mHeldBall;
    mHeldBall = nullptr;
    mReleased = true;
    ball->Throw(this, target, mThrowSpeed);
    mThrownBall = ball;
  }
  // Once the ball is no longer flying, the kid may touch it again and pick it up.
  if (mThrownBall != nullptr && !mThrownBall->IsInFlight()) mThrownBall = nullptr;
  if (mThrowSpeed == DODGEBALL_THROW_NORMAL && mStateMs > kNormalThrowDoneMs) mActionDone = true;
  const int end = mThrowSpeed >= DODGEBALL_THROW_POWER ? 2000 : 1500;
  if (IsAnimationComplete() || mStateMs > end) {
    mThrowInvincible = false;
    const bool done = mActionDone;
    ChangeState(STATE_IDLE);
    mActionDone = done;
  }
}

void DodgeballCharacter::UpdateGetHit(int) {
  // The minimum keeps a hit visible for at least half a second even if the animation reports its
  // end early, and the maximum frees the kid if the end is never reported.
  if ((mStateMs >= kHitMinMs && IsAnimationComplete()) || mStateMs > kHitMaxMs) {
    if (mHitEliminating)
      Eliminate();
    else
      ChangeState(STATE_IDLE);
  }
}

// Waits until the kid has faded out, moves it to its waiting place beside the court and fades it
// in again. Changing to the out state makes this happen once; later calls return at the first
// test.
void DodgeballCharacter::UpdateEliminated(int) {
  if (mState != STATE_GOING_OUT || mStateMs < kOutFadeMs) return;
  if (mGame != nullptr && mGame->GetCourt() != nullptr) {
    SetPos(mGame->GetCourt()->GetEliminatedPosition(mQueueIndex, mTeam));
    SetRot(mGame->GetCourt()->GetEliminatedDirection(mQueueIndex, mTeam));
  }
  mOnCourt = false;
  if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, kOutFadeMs);
  ChangeState(STATE_OUT);
}

// The reverse trip: after the fade-out the kid appears at the return place, and mOnCourt lets
// balls hit it and the court limits hold it again. The random choice is used up here, so the next
// return is a normal one unless asked for again.
void DodgeballCharacter::UpdateReturning(int) {
  if (mStateMs < kOutFadeMs) return;
  if (mGame != nullptr)
    SetPos(mReturnAtRandom ? mGame->GetRandomReturnFromEliminationPos(mTeam)
                           : mGame->GetReturnFromEliminationPos(mTeam));
  mReturnAtRandom = false;
  SetRot(mCourtAngle);
  mOnCourt = true;
  if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, kReturnFadeMs);
  ChangeState(STATE_IDLE);
}

// Acts only when the animation differs from the last one asked for. SetCharacterAnimation calls it
// on each update and would otherwise restart the same animation every time.
void DodgeballCharacter::PlayAnimation(AnimStates a) {
  if (a == mAnimation) return;
  mAnimation = a;
  if (mCharacter != nullptr && mCharacter->mAnimation != nullptr && mCharacter->mAnimationReady)
    mCharacter->mAnimation->SetNextAnimState(a, false, -1);
}

void DodgeballCharacter::SetCharacterAnimation() {
  using G = AnimationStateGraph;
  const bool ball = mHeldBall != nullptr;
  switch (mState) {
    case STATE_IDLE: PlayAnimation(ball ? G::ANIM_DB_IDLEBALL : G::ANIM_DB_IDLE); break;
    case STATE_GETTING_READY:
      PlayAnimation(mReadyAnimationChosen && mGame != nullptr ? mGame->GetReadyAnimation(ReadySlot()) : G::ANIM_DB_IDLE);
      break;
    case STATE_START_IDLE: PlayAnimation(G::ANIM_DB_STARTIDLE); break;
    case STATE_RUN_FORWARD: PlayAnimation(ball ? G::ANIM_DB_RUNBALL : G::ANIM_DB_RUN); break;
    case STATE_RUN_BACK: PlayAnimation(ball ? G::ANIM_DB_RUNBACKBALL : G::ANIM_DB_RUNBACK); break;
    case STATE_STRAFE_LEFT: PlayAnimation(ball ? G::ANIM_DB_STRAFELEFTBALL : G::ANIM_DB_STRAFELEFT); break;
    case STATE_STRAFE_RIGHT: PlayAnimation(ball ? G::ANIM_DB_STRAFERIGHTBALL : G::ANIM_DB_STRAFERIGHT); break;
    case STATE_BOOST:
      PlayAnimation(mBoostGood ? (ball ? G::ANIM_DB_RUNBACKBALL : G::ANIM_DB_BOOST) : G::ANIM_DB_STUMBLE);
      break;
    case STATE_DODGE: PlayAnimation(mDodgeLeft ? G::ANIM_DB_DODGELEFTBALL : G::ANIM_DB_DODGERIGHTBALL); break;
    case STATE_CATCH: PlayAnimation(mBlocking ? G::ANIM_DB_BLOCK : G::ANIM_DB_CATCH); break;
    case STATE_BOBBLE: PlayAnimation(mBobbleSecondPhase ? G::ANIM_DB_BOBBLECATCH : G::ANIM_DB_BOBBLESTART); break;
    case STATE_THROW:
      PlayAnimation(mThrowSpeed == DODGEBALL_THROW_MEGA     ? G::ANIM_DB_THROWMEGA
                    : mThrowSpeed >= DODGEBALL_THROW_POWER ? G::ANIM_DB_THROWPOWER
                                                           : G::ANIM_DB_THROW);
      break;
    case STATE_HIT:
      if (mHitSpeed >= DODGEBALL_THROW_POWER)
        PlayAnimation(mHitEliminating ? G::ANIM_DB_HITPOWER_PAUSE : G::ANIM_DB_HITPOWER);
      else
        PlayAnimation(mHitEliminating ? G::ANIM_DB_HIT_PAUSE : G::ANIM_DB_HIT);
      break;
    case STATE_GOING_OUT:
      // The same choice as for an eliminating hit, so the kid stays in its fallen pose during the
      // fade without a new request.
      PlayAnimation(mHitSpeed >= DODGEBALL_THROW_POWER ? G::ANIM_DB_HITPOWER_PAUSE : G::ANIM_DB_HIT_PAUSE);
      break;
    case STATE_WON:
      if (mCelebration != kNoAnimation) PlayAnimation(mCelebration);
      break;
    default: PlayAnimation(G::ANIM_IDLE); break;
  }
}

// Finds the kid's place in its team, so that the game can choose a ready animation by slot. A kid
// that isn't found uses slot 0.
int DodgeballCharacter::ReadySlot() const {
  if (mGame != nullptr)
    for (int i = 0; i < MGDodgeball::kMaxTeamSize; ++i)
      if (mGame->GetDodgeballCharacter(mTeam, i) == this) return i;
  return 0;
}

// Pans the sound by mAzimuth, worked out at the end of each Update, so a sound played during an
// update uses the previous position.
void DodgeballCharacter::PlayGameSound(int sfx) const {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), mAzimuth, 100);
}

void DodgeballCharacter::PlayHudSound(int sfx) const {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}

// These sounds go to the player's own controller, so a kid steered by the AI makes none. Callers
// can therefore use this without a test, as they can with Rumble.
void DodgeballCharacter::PlayRemoteSound(int sfx) const {
  if (mPlayer < 0) return;
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(mPlayer, static_cast<AUDIOWIIMOTESFX>(sfx), 4096);
}

void DodgeballCharacter::Rumble(int ms, float strength) const {
  if (mPlayer < 0) return;
  if (Controller* pad = Controller::Get(mPlayer)) pad->StartRumble(ms, strength);
}
