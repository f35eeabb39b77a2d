/*
 * Runs one player of a footie match on top of a world character. Input events switch a main state
 * and, inside a jump, a second jump state; Update then advances whichever is active. Touches of
 * the ball mostly follow one pattern: the press is rated, an animation is timed to meet the ball,
 * and at contact the game is asked whether the touch counts before it is told the result.
 * Animations are derived from the states, not played by the events. Initialize takes over the
 * character and UnInitialize gives it back, so the two must pair.
 */
#include "minigames/teamball/footiecharacter.h"

#include <cmath>
#include <cstdio>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"
#include "input/controller.h"
#include "minigames/teamball/footieai.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecamera.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/characterrenderentity.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kBallBone = 67;
constexpr int kJumpTimeoutMs = 3000;
constexpr float kLandedHeight = 0.03f, kLandingHeight = 0.07f, kMinKickHeight = 0.3f;
constexpr float kJuggleReachSq = 0.5625f, kShotReachSq = 1.0f, kHitReachSq = 0.36f;
constexpr int kTouchEndMs = 400;
constexpr int kSoundJump = 92, kSoundJumpShot = 93, kSoundMega1 = 94, kSoundMega2 = 101, kSoundDive = 95;
constexpr int kSoundBlock = 96, kSoundBlockShot = 97, kSoundJuggle = 99, kSoundServe = 100;
constexpr int kSoundHit = 102, kSoundMegaHit = 103;
constexpr int kSpeakerJumpShot = 44, kSpeakerHit = 45, kSpeakerMegaHit = 46, kSpeakerServe = 47;
constexpr int kSpeakerMega = 48, kSpeakerJuggle = 49;

float Wrap(float a) {
  while (a < 0.0f) a += 2.0f * kPi;
  while (a >= 2.0f * kPi) a -= 2.0f * kPi;
  return a;
}

// The smaller turn between two angles, 0 to pi.
float AngleBetween(float a, float b) {
  // With a at 10 and b at 350 degrees the difference wraps to 20; swapped it is 340, which the
  // next line folds back to 20.
  const float d = Wrap(a - b);
  return d > kPi ? 2.0f * kPi - d : d;
}

// The roll runs from 0 to 99, so 100 always passes and 0 never does.
bool Chance(int percent) { return hmRandRange(0, 99) < percent; }

float SquaredReach(const FootieBall* ball, const hmVector3& at) { return hmDistanceSquaredXZ(ball->GetPos(), at); }

// The animation rate that makes a touch delay of `base` meet the ball t ms away.
float RateFor(int base, int t) {
  // The rate stretches the animation both ways: a base of 300 gives 2 with the ball 150 ms away
  // and 0.5 with the ball 600 ms away. Only the fast side is capped, at 3, which is also the
  // answer for a ball that is already there.
  if (t <= 0) return 3.0f;
  const float r = static_cast<float>(base) / static_cast<float>(t);
  return r < 3.0f ? r : 3.0f;
}

}  // namespace

bool FootieCharacterCollisionListener::OverlapAddedCallback(const PhysicsUserData* other) {
  // False is returned only when the other body belongs to a character in the same game; a missing
  // body, owner or game gives true.
  if (other == nullptr || other->mType != PhysicsUserData::TYPE_CHARACTER || mOwner == nullptr) return true;
  const MGFootie* game = mOwner->GetMinigame();
  return game == nullptr || game->GetFootieCharacter(static_cast<const Character*>(other->mOwner)) == nullptr;
}

FootieCharacter::FootieCharacter(MGFootie* game) : mGame(game) {
  mPowerMeter = new ("Minigame::FootiePowerMeter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FootiePowerMeter(0);
  mPowerMeter->SetMinigame(game);
}

FootieCharacter::~FootieCharacter() {
  UnInitialize();
  delete mPowerMeter;
  mPowerMeter = nullptr;
}

void FootieCharacter::Initialize(Character* kid, const hmMatrix4* field, const FootieCharacterStartInfo* start) {
  // A second set-up on top of the first would save the already cleared animation flag as if it
  // were the character's own and lose the old listener, so the first is undone here. start is read
  // without a check and must not be null.
  if (mInitialized) UnInitialize();
  mKid = kid;
  mStartTeam = mTeam = start->mTeam;
  mStartController = start->mController;
  mDifficulty = start->mDifficulty;
  mMegaShot1 = start->mMegaShot1;
  mMegaShot2 = start->mMegaShot2;
  mBlockShot = start->mBlockShot;
  mAssisted = start->mAssisted;
  mSpawned = start->mSpawned;
  if (kid != nullptr) {
    // Footie picks the kid's animations itself.
    mSavedStateFlag = kid->mState.mMovementAnimations;
    kid->mState.mMovementAnimations = false;
    // Kept so that UnInitialize can hand the character back to the same player slot; only slots 0
    // to 3 are restored.
    mPlayerSlot = kid->GetPlayerIndex();
    mAI = NewAIEntity<FootieAIEntity>(kid);
    if (mAI != nullptr) {
      mAI->SetFootieCharacter(this, mGame);
      mAI->SetDifficultyLevel(static_cast<Enums::MiniGameDifficultyLevel>(mDifficulty));
      if (kid->mAIControl != nullptr) static_cast<AICharacterControl*>(kid->mAIControl)->SetAIEntity(mAI);
    }
  }
  mController = -2;  // so that the first control change takes
  if (start->mController >= 0)
    SetPlayerControl(start->mController);
  else
    SetAIControl();
  if (kid != nullptr) kid->SwitchToAIControl();
  hmMatrix4 identity;
  hmSetIdentity(identity);
  const hmMatrix4& f = field != nullptr ? *field : identity;
  mPowerMeter->Initialize(&f, mController);
  mStrafeTime = 0;
  // Jump and landing tests measure from this one height, the translation of the field matrix, so
  // the field is taken to be level.
  mGroundHeight = f(3, 1);
  if (kid != nullptr && kid->mPhysics != nullptr)
    mListener = new ("Minigame::FootieCharacterCollisionListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
        FootieCharacterCollisionListener(kid->mPhysics, this);
  mState = STATE_IDLE;
  mAnimation = AnimationStateGraph::ANIM_NONE;
  mJumpState = JUMP_NONE;
  mRole = FOOTIE_ROLE_NONE;
  mWinAnimation = AnimationStateGraph::ANIM_NONE;
  mMegaKind = 1;
  mAIShotSpeed = FOOTIE_SHOT_NONE;
  mInitialized = true;
}

void FootieCharacter::UnInitialize() {
  // Only a player that is set up is torn down, so the destructor can follow an explicit call
  // without restoring the character twice.
  if (!mInitialized) return;
  DisablePlayerIndicatorArrow();
  if (mKid != nullptr && mKid->mRenderEntity != nullptr) mKid->mRenderEntity->SetAlphaFade(1.0f, 0);
  delete mListener;
  mListener = nullptr;
  mPowerMeter->UnInitialize();
  CharacterManager* manager = mGame != nullptr ? mGame->mCharacterManager : nullptr;
  if (mKid != nullptr) {
    if (manager != nullptr) {
      if (mPlayerSlot >= 0 && mPlayerSlot <= 3) {
        manager->SetPlayerCharacter(mKid, mPlayerSlot);
      } else if (mKid->GetPlayerIndex() >= 0) {
        manager->UnSetPlayerCharacter(mKid);
      }
    }
    if (mPlayerSlot >= 0 && mPlayerSlot <= 3) mKid->SwitchToLocalControl();
    AICharacterControl* control = static_cast<AICharacterControl*>(mKid->mAIControl);
    // Handed to the kid's control, the brain is the control's: it destroys
    // it when it is replaced or emptied (as the world's fade does), so only a
    // brain still in it, or one never handed over, is destroyed here.
    if (mAI != nullptr) {
      if (control != nullptr) {
        if (control->GetAIEntity() == mAI) control->SetAIEntity(nullptr);
      } else if (ZizizurEvor* ai = ZizizurEvor::Get()) {
        ai->DestroyAIEntity(mAI);
      }
    }
    mKid->mState.mMovementAnimations = mSavedStateFlag;
    if (mKid->mAnimationReady && mKid->mAnimation != nullptr)
      mKid->mAnimation->SetNextAnimState(AnimationStateGraph::ANIM_IDLE, 1.0f, false, -1);
  }
  mAI = nullptr;
  ReleaseBall();
  mKid = nullptr;
  mInitialized = false;
}

// Puts the player back to standing idle but keeps controller, team and role. The one-shot flags of
// jumps and touches are cleared here, and a new flag of that kind has to be added, or it would
// carry over past the reset. A null pos keeps the present place.
void FootieCharacter::Reset(const hmVector3* pos, float facing) {
  if (pos != nullptr) SetPos(*pos);
  SetRot(facing);
  ReleaseBall();
  mState = STATE_IDLE;
  mStateTime = 0;
  mJumpState = JUMP_NONE;
  mPostJumpState = STATE_IDLE;
  mJumpStateTime = 0;
  mInTheAir = false;
  mVerticalSpeed = mGravity = 0.0f;
  mJumpMovePending = false;
  mJuggledRising = mJuggledFalling = mTouchDone = mKickDone = false;
  mBlockDone = mBlockShotDone = mMadeContact = mKickedRising = mKickedFalling = false;
  mDiveSide = 0;
  mMegaBallTaken = false;
  mMegaKind = 1;
  mJuggleBall = mShotBall = nullptr;
  mJugglePending = false;
  mJuggleTiming = mShotTiming = FOOTIE_TIMING_NONE;
  mShotTarget = FOOTIE_TARGET_NONE;
  mJuggleDelay = mShotDelay = 0;
  mTouchHeight = kTouchHeight;
  mHitByShot = false;
  mKnockTime = 0;
  mAnimationRate = 1.0f;
  mCelebrationDelay = mDisappointmentDelay = mWinWait = 0;
  mWinAnimation = AnimationStateGraph::ANIM_NONE;
  mSlideDelay = mSlideDuration = mSlideTime = 0;
  mSlideMagnitude = 0.0f;
  StopMoving();
  RefreshAnimation();
}

hmVector3 FootieCharacter::GetPos() const { return mKid != nullptr ? mKid->GetPosition() : hmVector3(0, 0, 0); }

float FootieCharacter::GetRot() const { return mKid != nullptr ? mKid->mState.mFacingAngle.GetValue() : 0.0f; }

void FootieCharacter::SetPos(const hmVector3& p) {
  if (mKid != nullptr) mKid->mState.SetPosition(p);
}

void FootieCharacter::SetRot(float angle) {
  if (mKid != nullptr) mKid->mState.SetRot(Wrap(angle));
}

float FootieCharacter::Height() const { return GetPos().y - mGroundHeight; }

bool FootieCharacter::InPlay() const { return mGame != nullptr && mGame->IsGameStarted(); }

void FootieCharacter::SetPlayerControl(int controller) {
  // Setting the same controller again must not stop a player who is moving. The value -1 means AI:
  // it loads no marker and causes no rumble, camera shake or speaker sound.
  if (controller == mController) return;
  mController = controller;
  mPowerMeter->SetPlayerIndex(controller);
  AddStopInputEvent();
}

void FootieCharacter::SetAIControl() { SetPlayerControl(-1); }

void FootieCharacter::GetSaveWindow(int* start, int* end) const {
  *start = mGame != nullptr ? kSaveWindowStart : 0;
  *end = mGame != nullptr ? kSaveWindowEnd : 0;
}

bool FootieCharacter::IsShooting() const {
  return IsJumping() && (mJumpState == JUMP_SHOT || mJumpState == JUMP_MEGA_SHOT || mJumpState == DEFEND_BLOCK_SHOT);
}

bool FootieCharacter::AllowsMovement() const {
  // A juggling player can still be steered until the touch; after it the player stays put until
  // the state ends.
  return mState == STATE_IDLE || mState == STATE_RUN || mState == STATE_STRAFE ||
         (mState == STATE_JUGGLE && !mTouchDone);
}

FootieTiming FootieCharacter::RateJuggle(float d) {
  // d is how far above the ideal height the ball will be. The GOOD band reaches 1.4 above but only
  // 0.6 below, so with a falling ball an early press is forgiven more than a late one: 0.1 is
  // PERFECT, 1.0 GOOD and -0.7 MISS.
  if (d > -0.2f && d < 0.2f) return FOOTIE_TIMING_PERFECT;
  if (d > -0.6f && d < 1.4f) return FOOTIE_TIMING_GOOD;
  return FOOTIE_TIMING_MISS;
}

FootieTiming FootieCharacter::RateShot(float d) {
  if (d > -0.4f && d < 0.4f) return FOOTIE_TIMING_PERFECT;
  if (d > -0.6f && d < 1.4f) return FOOTIE_TIMING_GOOD;
  return FOOTIE_TIMING_MISS;
}

FootieTiming FootieCharacter::RateBlock(float d) {
  if (d > -0.2f && d < 0.2f) return FOOTIE_TIMING_PERFECT;
  if (d > -0.5f && d < 0.5f) return FOOTIE_TIMING_GOOD;
  return FOOTIE_TIMING_MISS;
}

FootieTiming FootieCharacter::RateBlockShot(float d) {
  if (d > -0.2f && d < 0.2f) return FOOTIE_TIMING_PERFECT;
  if (d > -0.35f && d < 0.35f) return FOOTIE_TIMING_GOOD;
  return FOOTIE_TIMING_MISS;
}

float FootieCharacter::GetDistanceFromPerfectJuggle(const FootieBall* ball) const {
  // A jumping player meets the ball kJumpReach higher than a standing one. The result is zero
  // when, after the juggle delay, the ball will be 0.8 below that reach plus kTouchHeight, and
  // positive while it will be higher.
  float r = GetPos().y;
  if (IsJumping()) r += kJumpReach;
  return (ball->PredictHeight(kJuggleDelayMs) - r - kTouchHeight) + 0.8f;
}

float FootieCharacter::GetDistanceFromPerfectShot(const FootieBall* ball) const {
  // Zero means that after the shot delay the ball will be 0.3 above the player's position plus
  // kJumpReach: the 0.7 and the 0.4 together make that offset.
  return (ball->PredictHeight(kShotDelayMs) - (GetPos().y + kJumpReach) - 0.7f) + 0.4f;
}

FootieTiming FootieCharacter::CalculateBlockTiming(const FootieBall* ball) const {
  // Blocks use the ball's height at this moment, with no prediction. With the player at height 1.0
  // the ideal is 1.68, so a ball at 1.78 is PERFECT, one at 2.08 GOOD and one at 2.28 MISS.
  return RateBlock(ball->GetPos().y - (0.68f + GetPos().y));
}

FootieTiming FootieCharacter::CalculateBlockShotTiming(const FootieBall* ball) const {
  return RateBlockShot(ball->GetPos().y - (0.8f + GetPos().y));
}

bool FootieCharacter::ShouldJuggleNow(const FootieBall* ball, FootieTiming wanted) const {
  if (ball == nullptr || (IsJumping() && Height() < kMinKickHeight)) return false;
  const float d = GetDistanceFromPerfectJuggle(ball);
  const FootieTiming r = RateJuggle(d);
  // The ball can drop through a band between two updates, so GOOD and PERFECT also accept a ball
  // that is already low, with d below 0. GOOD still holds back while the ball is inside the
  // PERFECT band. MISS simply waits until d is negative.
  switch (wanted) {
    case FOOTIE_TIMING_MISS: return d < 0.0f;
    case FOOTIE_TIMING_BAD: return r == FOOTIE_TIMING_BAD;
    case FOOTIE_TIMING_GOOD: return r == FOOTIE_TIMING_GOOD || (d < 0.0f && r != FOOTIE_TIMING_PERFECT);
    case FOOTIE_TIMING_PERFECT: return r == FOOTIE_TIMING_PERFECT || d < 0.0f;
    default: return false;
  }
}

bool FootieCharacter::ShouldShootNow(const FootieBall* ball, FootieTiming wanted) const {
  if (ball == nullptr || Height() < kMinKickHeight) return false;
  const float d = GetDistanceFromPerfectShot(ball);
  const FootieTiming r = RateShot(d);
  switch (wanted) {
    case FOOTIE_TIMING_MISS: return d < 0.0f;
    case FOOTIE_TIMING_BAD: return r == FOOTIE_TIMING_BAD;
    case FOOTIE_TIMING_GOOD: return r == FOOTIE_TIMING_GOOD || (d < 0.0f && r != FOOTIE_TIMING_PERFECT);
    case FOOTIE_TIMING_PERFECT: return r == FOOTIE_TIMING_PERFECT || d < 0.0f;
    default: return false;
  }
}

hmMatrix4 FootieCharacter::GetBallMatrix() const {
  hmMatrix4 m;
  const AnimationState* a = mKid != nullptr && mKid->mAnimationReady ? mKid->mAnimation : nullptr;
  if (a != nullptr)
    for (int i = 0; i < a->GetMarkerCount(); ++i)
      if (a->GetMarkerID(i) == kBallBone) {
        hmMult(a->GetMarkerMatrix(i), mKid->mWorldMatrix, m);
        return m;
      }
  const float r = GetRot();
  const hmVector3 p = GetPos();
  // Without the marker the ball sits half a unit ahead and 0.1 up. A facing of 0 looks along +z,
  // so the sine goes to x and the cosine to z.
  hmMatrix4FromTranslation(hmVector3(p.x + 0.5f * std::sin(r), p.y + 0.1f, p.z + 0.5f * std::cos(r)), m);
  return m;
}

void FootieCharacter::ChangeState(FootieState s) {
  mState = s;
  mStateTime = 0;
  RefreshAnimation();
}

void FootieCharacter::ChangeJumpState(FootieJumpState s) {
  // mStateTime is left alone, so it keeps counting the whole jump and EndJumpIfDone can time it
  // out. Shot, juggle and mega states replace the vertical speed by a small lift under weak
  // gravity, which makes the player float; the rise, fall and landing states keep the speed and
  // change only the pull.
  mJumpState = s;
  mJumpStateTime = 0;
  // After contact, and for assisted players, gravity goes from -18 to -40, so the way back to the
  // ground is much shorter.
  const bool fast = mAssisted || mMadeContact;
  switch (s) {
    case JUMP_START:
    case JUMP_RISE:
    case JUMP_FALL:
    case JUMP_LAND: mGravity = fast ? -40.0f : -18.0f; break;
    case JUMP_SHOT:
    case JUMP_JUGGLE:
    case DEFEND_BLOCK_SHOT:
      mVerticalSpeed = 1.0f;
      mGravity = -7.0f;
      break;
    case JUMP_MEGA_SHOT:
      mVerticalSpeed = 1.0f;
      mGravity = -2.5f;
      break;
    case DEFEND_HIT_BY_SHOT:
      mVerticalSpeed = 3.0f;
      mGravity = -10.0f;
      break;
    case DEFEND_START:
    case DEFEND_RISE:
    case DEFEND_BLOCK:
    case DEFEND_FALL:
    case DEFEND_LAND: mGravity = -25.0f; break;
    default: break;
  }
  RefreshAnimation();
}

FootieCharacter::AnimStates FootieCharacter::JumpAnimation() const {
  using G = AnimationStateGraph;
  switch (mJumpState) {
    case JUMP_START: return G::ANIM_SC_JUMPSTART;
    case JUMP_RISE:
    case JUMP_FALL:
    case JUMP_QUICK_SHOT_READY: return G::ANIM_SC_JUMPIDLE;
    case JUMP_SHOT: return G::ANIM_SC_JUMPKICKSTART;
    case JUMP_MEGA_SHOT: return mMegaKind == 2 ? G::ANIM_SC_MEGAKICK2 : G::ANIM_SC_MEGAKICK1;
    case JUMP_JUGGLE: return G::ANIM_SC_JUGGLE;
    case JUMP_LAND: return mKickDone ? G::ANIM_SC_JUMPKICKEND : G::ANIM_SC_JUMPEND;
    case DEFEND_START: return G::ANIM_SC_JUMPSTART;
    case DEFEND_RISE: return G::ANIM_SC_JUMPIDLE;
    case DEFEND_BLOCK: return G::ANIM_SC_BLOCKSTART;
    case DEFEND_BLOCK_SHOT: return G::ANIM_SC_SPIKEHEADERSTART;
    case DEFEND_FALL: return mBlockDone ? G::ANIM_SC_BLOCKEND : G::ANIM_SC_JUMPIDLE;
    case DEFEND_HIT_BY_SHOT: return G::ANIM_DB_HIT_PAUSE;
    case DEFEND_LAND: return G::ANIM_SC_JUMPEND;
    default: return G::ANIM_SC_IDLE;
  }
}

FootieCharacter::AnimStates FootieCharacter::StateAnimation() const {
  using G = AnimationStateGraph;
  const bool canJuggle = mGame != nullptr && mGame->CanJuggleBall(this);
  switch (mState) {
    case STATE_IDLE: return canJuggle ? G::ANIM_SC_JUGGLEIDLE : G::ANIM_SC_IDLE;
    case STATE_RUN: return G::ANIM_SC_RUN;
    case STATE_STRAFE:
      if (canJuggle) return G::ANIM_SC_JUGGLEIDLE;
      // Left is a quarter turn added to the facing: facing 0 and moving at 80 degrees is 10 away
      // from left and 170 from right.
      return AngleBetween(mMoveAngle, mFacingAngle + kPi / 2.0f) < AngleBetween(mMoveAngle, mFacingAngle - kPi / 2.0f)
                 ? G::ANIM_SC_STRAFELEFT
                 : G::ANIM_SC_STRAFERIGHT;
    case STATE_SERVE_READY: return G::ANIM_SC_SERVEIDLE;
    case STATE_SERVE: return G::ANIM_SC_SERVE;
    case STATE_JUGGLE: return G::ANIM_SC_JUGGLE;
    case STATE_OFFENSIVE_JUMP:
    case STATE_DEFENSIVE_JUMP: return JumpAnimation();
    case STATE_DIVE: return mDiveSide == 0 ? G::ANIM_SC_DIVERIGHT : G::ANIM_SC_DIVELEFT;
    case STATE_GOAL_CELEBRATION: return mCelebrationDelay > 0 ? mAnimation : G::ANIM_SC_CELEBGOAL;
    case STATE_GOAL_DISAPPOINTMENT: return mDisappointmentDelay > 0 ? mAnimation : G::ANIM_EMOTE_MISSSHOT;
    case STATE_END_GAME_WIN:
      return mWinWait > 0 || mWinAnimation == G::ANIM_NONE ? mAnimation : mWinAnimation;
    default: return G::ANIM_SC_IDLE;
  }
}

void FootieCharacter::RefreshAnimation() {
  // An animation is sent only when the wanted one differs from the last, so calling this on every
  // update does not restart it. mAnimationRate is used up by that change and goes back to 1, which
  // is why a caller sets the rate before it changes the state.
  const AnimStates want = StateAnimation();
  float rate = mAnimationRate;
  if (mState == STATE_DIVE) rate = 1.5f;
  if (want != mAnimation) {
    mAnimation = want;
    mAppliedRate = rate;
    if (mKid != nullptr && mKid->mAnimationReady && mKid->mAnimation != nullptr && want != AnimationStateGraph::ANIM_NONE)
      mKid->mAnimation->SetNextAnimState(want, rate, false, -1);
    mAnimationRate = 1.0f;
  }
}

bool FootieCharacter::IsAnimationComplete() const {
  const AnimationState* a = mKid != nullptr && mKid->mAnimationReady ? mKid->mAnimation : nullptr;
  // The state check keeps the end of the previous animation from being taken for the end of this
  // one. Without a ready animation the answer is false, so callers pair it with a time or height
  // limit.
  return a != nullptr && a->GetCurrentState() == mAnimation && a->IsAnimationComplete();
}

void FootieCharacter::StopMoving() {
  mMoving = false;
  mMoveSpeed = 0.0f;
}

void FootieCharacter::MoveAlong(const hmVector3& dir, float speed, int ms) {
  if (mKid == nullptr || speed <= 0.0f) return;
  hmVector3 d;
  // Only the direction of dir counts. speed is in units per second, so 6 over a 16 ms step moves
  // 0.096. The height is untouched.
  hmNormalizeXZ(dir, d);
  const float step = speed * static_cast<float>(ms) / 1000.0f;
  const hmVector3 p = GetPos();
  SetPos(hmVector3(p.x + d.x * step, p.y, p.z + d.z * step));
}

void FootieCharacter::Update(int ms) {
  if (!mInitialized || mKid == nullptr) return;
  const hmVector3 p = GetPos();
  mPowerMeter->Update(ms, hmVector3(p.x, mGroundHeight, p.z), GetRot());
  if (mArrow != GUID_BAD && gPartFxManager != nullptr)
    if (PartFx* fx = gPartFxManager->GetPartFx(mArrow)) {
      fx->SetPos(hmVector3(p.x, p.y + 1.3f, p.z));
      fx->SetScale(0.0f);
    }
  mStrafeTime += ms;
  // The ball follows its holder ahead of the in-play test, so a server keeps hold of it even while
  // the game is not running.
  if (mHeldBall != nullptr) {
    const hmMatrix4 m = GetBallMatrix();
    mHeldBall->SetManualMat(&m);
  }
  // Outside play the states and their timers stand still, and a running player is brought to a
  // stop.
  if (!InPlay()) {
    AddStopInputEvent();
    return;
  }
  if (mJugglePending && mJuggleBall != nullptr) AddJuggleInputEvent(mJuggleBall);
  mStateTime += ms;
  if (mMoving && AllowsMovement()) MoveAlong(mMoveDir, mMoveSpeed, ms);
  switch (mState) {
    case STATE_SERVE_READY: AddStopInputEvent(); break;
    case STATE_SERVE: UpdateServe(ms); break;
    case STATE_JUGGLE: UpdateJuggle(ms); break;
    case STATE_OFFENSIVE_JUMP: UpdateOffensiveJump(ms); break;
    case STATE_DEFENSIVE_JUMP: UpdateDefensiveJump(ms); break;
    case STATE_DIVE: UpdateDive(ms); break;
    case STATE_GOAL_CELEBRATION:
    case STATE_GOAL_DISAPPOINTMENT: UpdateCelebration(ms); break;
    case STATE_END_GAME_WIN: UpdateEndGameWin(ms); break;
    default: break;
  }
  RefreshAnimation();
  mAzimuth = Audio::GetAzimuth(GetPos());
}

void FootieCharacter::Draw() {
  if (mGame != nullptr) {
    const int s = mGame->mGameState;
    if (s == Minigame::MGSTATE_OUTRO || s == Minigame::MGSTATE_POSTGAME ||
        (s == MGFootie::MGSTATE_GOAL && mGame->mMatchOver))
      return;
  }
  if (mState == STATE_END_GAME_WIN) return;
  mPowerMeter->Draw();
}

// Movement.

void FootieCharacter::AddMoveInputEvent(const hmVector3* dir, float speed) {
  if (dir == nullptr || speed <= 0.0f || !AllowsMovement()) return;
  SetRot(hmAngle(*dir).GetValue());
  mMoveDir = *dir;
  mMoveSpeed = speed * 6.0f;
  mMoving = true;
  // A juggling player moves without leaving the juggle state; switching to running would drop the
  // touch that is still to come.
  if (mState != STATE_JUGGLE && mState != STATE_RUN) ChangeState(STATE_RUN);
}

void FootieCharacter::AddStrafeInputEvent(const hmVector3* dir, float speed, float facing) {
  if (!AllowsMovement()) return;
  // The facing is applied before the direction is tested, so a strafe without movement still turns
  // the player on the spot.
  SetRot(facing);
  if (dir == nullptr || speed <= 0.0f) return;
  mMoveDir = *dir;
  mMoveSpeed = speed * 5.0f;
  mMoving = true;
  mMoveAngle = hmAngle(*dir).GetValue();
  mFacingAngle = Wrap(facing);
  mStrafeTime = 0;
  if (mState != STATE_JUGGLE && mState != STATE_STRAFE) ChangeState(STATE_STRAFE);
}

void FootieCharacter::AddJumpMoveInputEvent(const hmVector3* dir, float speed, float facing) {
  if (!IsJumping() || mJumpState == JUMP_MEGA_SHOT || mJumpState == DEFEND_HIT_BY_SHOT || speed <= 0.0f ||
      dir == nullptr)
    return;
  // The request lasts for one height update, so steering in the air needs a new event each time.
  // After contact with the ball it is discarded.
  mJumpMovePending = true;
  mJumpMoveAngle = hmAngle(*dir).GetValue();
  mJumpFacing = facing;
  mJumpMoveSpeed = speed * 5.0f;
}

void FootieCharacter::AddStopInputEvent() {
  if (mState == STATE_DIVE) return;
  StopMoving();
  // Movement has already stopped here, but the strafe state is held until 250 ms after the last
  // strafe event, so short gaps in the input do not flicker to idle.
  if (mState == STATE_STRAFE && mStrafeTime < 250) return;
  if ((mState == STATE_RUN || mState == STATE_STRAFE)) ChangeState(STATE_IDLE);
}

// Serving.

void FootieCharacter::TakeControlOfBall(FootieBall* ball) {
  mHeldBall = ball;
  if (ball == nullptr) return;
  ball->SetManualControl(true);
  const hmMatrix4 m = GetBallMatrix();
  // Placing the ball before it is shown keeps it from appearing for a moment at its old spot.
  ball->SetManualMat(&m);
  ball->Show();
  if (mGame != nullptr) mGame->RequestPlayerControl(this);
}

void FootieCharacter::ReleaseBall() {
  if (mHeldBall != nullptr) mHeldBall->SetManualControl(false);
  mHeldBall = nullptr;
}

void FootieCharacter::SetServing(FootieBall* ball) {
  TakeControlOfBall(ball);
  ChangeState(STATE_SERVE_READY);
}

void FootieCharacter::AddServeInputEvent() {
  if (mState != STATE_SERVE_READY) return;
  ChangeState(STATE_SERVE);
  StopMoving();
  PlayGameSound(kSoundServe);
  PlaySpeakerSound(kSpeakerServe);
}

void FootieCharacter::UpdateServe(int) {
  if (mHeldBall != nullptr) {
    // mHeldBall also marks the phase: while it is set the serve waits for kServeReleaseMs, and
    // after the release the method only waits for the end. Manual control is dropped before
    // ProcessServe, so the game gets a ball that is no longer placed by hand.
    if (mStateTime > kServeReleaseMs) {
      GenerateControllerRumble(100, 1.0f);
      ReleaseBall();
      if (mGame != nullptr) mGame->ProcessServe(this);
    }
    return;
  }
  if (IsAnimationComplete() || mStateTime > kServeEndMs) ChangeState(STATE_IDLE);
}

// Juggling.

void FootieCharacter::AddJuggleInputEvent(FootieBall* ball) {
  if (ball == nullptr) return;
  const bool ground = mState == STATE_IDLE || mState == STATE_RUN || mState == STATE_STRAFE;
  const bool air = mState == STATE_OFFENSIVE_JUMP &&
                   (mJumpState == JUMP_RISE || mJumpState == JUMP_FALL || mJumpState == JUMP_QUICK_SHOT_READY);
  if (!IsOnOffense() || (!ground && !air)) {
    // A refused press also clears the pending juggle, unless a juggle is already under way and
    // still needs its ball.
    if (mState != STATE_JUGGLE && !IsJumpJuggling()) {
      mJugglePending = false;
      mJuggleBall = nullptr;
    }
    return;
  }
  mJuggleDelay = kJuggleDelayMs;
  mTouchHeight = kTouchHeight;
  mJuggleBall = ball;
  // A press that was left pending has not been timed, so it is rated BAD whatever the height of
  // the ball.
  const FootieTiming rating = mJugglePending ? FOOTIE_TIMING_BAD : RateJuggle(GetDistanceFromPerfectJuggle(ball));
  if (ground) {
    if (rating == FOOTIE_TIMING_MISS) return;
    mJuggleTiming = rating;
    const int t = ball->PredictTime(GetPos().y + mTouchHeight);
    // Speed and delay are scaled together so that the touch falls when the ball arrives. With a
    // normal delay of 300 ms and the ball 150 ms away, the rate is 2 and the delay 150; with the
    // ball 50 ms away the rate stops at 3 and the delay at 100.
    mAnimationRate = RateFor(kJuggleDelayMs, t);
    mJuggleDelay = static_cast<int>(static_cast<float>(kJuggleDelayMs) / mAnimationRate);
    mTouchDone = false;
    ChangeState(STATE_JUGGLE);
    AddStopInputEvent();
    return;
  }
  // In the air: at least 0.3 up, once while rising and once while falling.
  if (Height() < kMinKickHeight) return;
  const bool falling = mJumpState == JUMP_FALL;
  if (falling ? mJuggledFalling : mJuggledRising) return;
  if (rating == FOOTIE_TIMING_MISS) return;
  (falling ? mJuggledFalling : mJuggledRising) = true;
  mJuggleTiming = rating;
  const int t = ball->PredictTime(GetPos().y + kJumpReach + mTouchHeight);
  mAnimationRate = RateFor(kJuggleDelayMs, t);
  mJuggleDelay = static_cast<int>(static_cast<float>(kJuggleDelayMs) / mAnimationRate);
  mTouchDone = false;
  ChangeJumpState(JUMP_JUGGLE);
  AddStopInputEvent();
}

bool FootieCharacter::TouchJuggledBall(FootieTiming* rating) {
  FootieBall* ball = mJuggleBall;
  if (ball == nullptr || mGame == nullptr || !mGame->CanJuggleBall(this)) return false;
  // The ball may have drifted out of reach since the press was rated.
  *rating = SquaredReach(ball, GetPos()) > kJuggleReachSq ? FOOTIE_TIMING_MISS : mJuggleTiming;
  if (*rating == FOOTIE_TIMING_MISS) return false;
  if (*rating == FOOTIE_TIMING_PERFECT) TriggerPositiveEffect();
  PlayGameSound(kSoundJuggle);
  PlayGruntSfx(30);
  PlaySpeakerSound(kSpeakerJuggle);
  return true;
}

void FootieCharacter::EndJuggleTouch() {
  mTouchDone = true;
  mJugglePending = false;
  mJuggleBall = nullptr;
}

void FootieCharacter::UpdateJuggle(int) {
  // The touch is tried once. Hit or miss, EndJuggleTouch sets mTouchDone, and from then on the
  // method waits for the animation or for 400 ms past the delay.
  if (!mTouchDone) {
    if (mStateTime < mJuggleDelay) return;
    FootieTiming rating;
    if (TouchJuggledBall(&rating)) {
      GenerateControllerRumble(75, 1.0f);
      mGame->ProcessJuggle(this, rating);
      if (mKid != nullptr && mKid->mAnimationReady && mKid->mAnimation != nullptr) mAnimationRate = 1.0f;
    }
    EndJuggleTouch();
    AddStopInputEvent();
    return;
  }
  if (IsAnimationComplete() || mStateTime > mJuggleDelay + kTouchEndMs) ChangeState(STATE_IDLE);
}

// Jumping.

void FootieCharacter::AddJumpInputEvent() {
  // Keepers dive instead of jumping, blockers jump to defend, and players in any other role jump
  // to attack.
  if (!(mState == STATE_IDLE || mState == STATE_RUN || mState == STATE_STRAFE) || mRole == FOOTIE_ROLE_KEEPER) return;
  mJuggledRising = mJuggledFalling = mTouchDone = mKickDone = false;
  mBlockDone = mBlockShotDone = mMadeContact = mKickedRising = mKickedFalling = false;
  mHitByShot = false;
  mPostJumpState = STATE_IDLE;
  StopMoving();
  if (mRole == FOOTIE_ROLE_BLOCKER) {
    // mState is set directly, because ChangeState would pick an animation from the old jump state
    // before ChangeJumpState sets the new one.
    mState = STATE_DEFENSIVE_JUMP;
    mStateTime = 0;
    ChangeJumpState(DEFEND_START);
  } else {
    mState = STATE_OFFENSIVE_JUMP;
    mStateTime = 0;
    ChangeJumpState(JUMP_START);
  }
  PlayGameSound(kSoundJump);
}

void FootieCharacter::UpdateJumpHeight(int ms) {
  if (mKid == nullptr) return;
  if (mKid->mPhysics != nullptr) {
    const hmVector3 none(0.0f, 0.0f, 0.0f);
    // The physics gravity is cancelled on each step because this method works out the jump itself;
    // with both at work the player would fall too fast.
    mKid->mPhysics->OverrideGravity(&none);
  }
  const float dt = static_cast<float>(ms) / 1000.0f;
  // The speed changes before the position does. Rising at 7.5 under -18, a 100 ms step leaves 5.7
  // and moves the player up by 0.57.
  mVerticalSpeed += mGravity * dt;
  hmVector3 p = GetPos();
  const float y = p.y + mVerticalSpeed * dt;
  // The second test lets a player who stands on the ground leave it. At or below the ground with
  // no upward speed the player is set exactly on it.
  if (y > mGroundHeight || mVerticalSpeed > 0.0f) {
    p.y = y;
    if (mJumpMovePending && !mMadeContact) {
      const float step = mJumpMoveSpeed * dt;
      p.x += step * std::sin(mJumpMoveAngle);
      p.z += step * std::cos(mJumpMoveAngle);
      SetRot(mJumpFacing);
    }
    mJumpMovePending = false;
    SetPos(p);
  } else {
    mVerticalSpeed = 0.0f;
    if (p.y != mGroundHeight) {
      p.y = mGroundHeight;
      SetPos(p);
    }
  }
}

void FootieCharacter::HoldHeight() {
  // Only the physics gravity is cancelled. The jump's own height changes come from
  // UpdateJumpHeight, so a state that skips that call hangs in the air.
  if (mKid != nullptr && mKid->mPhysics != nullptr) {
    const hmVector3 none(0.0f, 0.0f, 0.0f);
    mKid->mPhysics->OverrideGravity(&none);
  }
}

void FootieCharacter::SetUpPostJumpState(FootieState s) { mPostJumpState = s; }

void FootieCharacter::EndJumpIfDone(bool landed) {
  // The time limit frees a player who never gets down to the ground. mPostJumpState carries a
  // celebration or win that was set in the air, and it is cleared so that the next jump ends in
  // idle again.
  if (!(landed && Height() <= kLandedHeight) && mStateTime <= kJumpTimeoutMs) return;
  mJumpState = JUMP_NONE;
  mInTheAir = false;
  mVerticalSpeed = 0.0f;
  const FootieState next = mPostJumpState;
  mPostJumpState = STATE_IDLE;
  ChangeState(next);
}

void FootieCharacter::RunAutomaticKick() {
  if (!mAssisted || mGame == nullptr || mGame->mNextHitter != this) return;
  FootieBall* ball = mGame->mBall;
  if (ball == nullptr || !ball->IsLive()) return;
  // An assisted player only has to jump: the kick follows by itself once the ball is in the
  // PERFECT band, or already lower, and less than 1 unit away. Modifier B turns it into a juggle;
  // an AI player has no pad and shoots.
  if (!ShouldShootNow(ball, FOOTIE_TIMING_PERFECT) || SquaredReach(ball, GetPos()) >= 1.0f) return;
  const Controller* pad = mController >= 0 ? Controller::Get(mController) : nullptr;
  if (pad != nullptr && pad->GetEventState(EVENT_FOOTIE_MODIFIERB).mFired != 0)
    AddJuggleInputEvent(ball);
  else
    AddShotInputEvent(ball, hmRandRange(0, 1) == 0 ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT);
}

void FootieCharacter::UpdateOffensiveJump(int ms) {
  mJumpStateTime += ms;
  switch (mJumpState) {
    case JUMP_START:
      if (mJumpStateTime > 100) {
        // The peak is the squared speed over twice the gravity: 7.5 under 18 rises about 1.56 in
        // 0.42 s, while an assisted 12.5 under 40 rises about 1.95 in 0.31 s.
        mVerticalSpeed = mAssisted ? 12.5f : 7.5f;
        mInTheAir = true;
        ChangeJumpState(JUMP_RISE);
      }
      break;
    case JUMP_RISE: {
      const float before = mVerticalSpeed;
      UpdateJumpHeight(ms);
      if (before >= 0.0f && mVerticalSpeed <= 0.0f) ChangeJumpState(JUMP_FALL);
      break;
    }
    case JUMP_SHOT:
      UpdateJumpHeight(ms);
      UpdateJumpShot(ms);
      break;
    case JUMP_MEGA_SHOT:
      UpdateJumpHeight(ms);
      UpdateMegaShot(ms);
      break;
    case JUMP_JUGGLE:
      UpdateJumpHeight(ms);
      UpdateJumpJuggle(ms);
      break;
    case JUMP_FALL:
      UpdateJumpHeight(ms);
      if (Height() < kLandingHeight) ChangeJumpState(JUMP_LAND);
      break;
    case JUMP_LAND: UpdateJumpHeight(ms); break;
    case JUMP_QUICK_SHOT_READY:
      // The player rises normally and then hangs at the peak. Once 300 ms have passed in this
      // state the fall begins, whether or not a shot came.
      if (mVerticalSpeed > 0.0f)
        UpdateJumpHeight(ms);
      else
        HoldHeight();
      if (mJumpStateTime > 300) {
        // The tiny speed starts the fall from near rest, without whatever the state before it had
        // left behind.
        mVerticalSpeed = 0.01f;
        ChangeJumpState(JUMP_FALL);
      }
      break;
    default: break;
  }
  if (mJumpState == JUMP_START || mJumpState == JUMP_RISE || mJumpState == JUMP_FALL ||
      mJumpState == JUMP_QUICK_SHOT_READY)
    RunAutomaticKick();
  if (mState == STATE_OFFENSIVE_JUMP) EndJumpIfDone(mJumpState == JUMP_LAND);
}

void FootieCharacter::UpdateJumpJuggle(int) {
  HoldHeight();
  if (!mTouchDone) {
    if (mJumpStateTime < mJuggleDelay) return;
    FootieTiming rating;
    if (TouchJuggledBall(&rating)) {
      mMadeContact = true;
      mGame->ProcessJuggle(this, rating);
    }
    EndJuggleTouch();
    return;
  }
  if (IsAnimationComplete() || mJumpStateTime > mJuggleDelay + kTouchEndMs) {
    mVerticalSpeed = 0.01f;
    ChangeJumpState(JUMP_FALL);
  }
}

void FootieCharacter::AddShotInputEvent(FootieBall* ball, FootieShotTarget target) {
  if (ball == nullptr || mState != STATE_OFFENSIVE_JUMP) return;
  if (!(mJumpState == JUMP_RISE || mJumpState == JUMP_FALL || mJumpState == JUMP_QUICK_SHOT_READY)) return;
  if (Height() < kMinKickHeight) return;
  const bool falling = mJumpState == JUMP_FALL;
  // One kick is allowed on the way up and one on the way down, and a mistimed kick uses up its
  // turn as well.
  if (falling ? mKickedFalling : mKickedRising) return;
  (falling ? mKickedFalling : mKickedRising) = true;
  mShotBall = ball;
  mShotTarget = target;
  mShotDelay = kShotDelayMs;
  mKickDone = false;
  FootieTiming rating = RateShot(GetDistanceFromPerfectShot(ball));
  if (SquaredReach(ball, GetPos()) > kShotReachSq) rating = FOOTIE_TIMING_MISS;
  mShotTiming = rating;
  // An assisted human must also press modifier A for a mega shot; other players get one whenever
  // the remaining conditions hold.
  bool modifier = true;
  if (mAssisted && mController >= 0) {
    const Controller* pad = Controller::Get(mController);
    modifier = pad != nullptr && pad->GetEventState(EVENT_FOOTIE_MODIFIERA).mFired != 0;
  }
  if ((mMegaShot1 || mMegaShot2) && rating == FOOTIE_TIMING_PERFECT && !ball->IsShot() && ball->IsMega() && modifier) {
    mMegaKind = mMegaShot1 && mMegaShot2 ? hmRandRange(1, 2) : mMegaShot2 ? 2 : 1;
    mMegaBallTaken = false;
    ChangeJumpState(JUMP_MEGA_SHOT);
    PlayGameSound(mMegaKind == 2 ? kSoundMega2 : kSoundMega1);
    PlayMegaGruntSfx(100);
    PlaySpeakerSound(kSpeakerMega);
  } else {
    // A miss still plays the kick, at normal speed, but UpdateJumpShot then reports no shot to the
    // game.
    if (rating != FOOTIE_TIMING_MISS) {
      mAnimationRate = RateFor(kShotDelayMs, ball->PredictTime(GetPos().y + 0.76f));
      mShotDelay = static_cast<int>(static_cast<float>(kShotDelayMs) / mAnimationRate);
    }
    ChangeJumpState(JUMP_SHOT);
    PlayGameSound(kSoundJumpShot);
    PlayGruntSfx(100);
    PlaySpeakerSound(kSpeakerJumpShot);
  }
  StopMoving();
}

void FootieCharacter::UpdateJumpShot(int) {
  HoldHeight();
  if (!mKickDone && mJumpStateTime >= mShotDelay) {
    // The game is asked only now, at contact, whether the shot counts, because the ball may have
    // been played by someone else since the press.
    if (mShotTiming != FOOTIE_TIMING_MISS && mGame != nullptr && mGame->CanShootBall(this)) {
      if (mShotTiming == FOOTIE_TIMING_PERFECT) TriggerPositiveEffect();
      GenerateControllerRumble(100, 1.0f);
      // An ordinary kick is reported as GOOD even when its own rating was PERFECT; that rating
      // brings only the positive effect here. Among the shots, PERFECT is passed on by the mega
      // shot alone.
      mGame->ProcessShot(this, mShotTarget, FOOTIE_TIMING_GOOD);
      mMadeContact = true;
      if (mShotBall != nullptr) ImpactEffect(mShotBall->GetPos());
      mAnimationRate = 1.0f;
    }
    mKickDone = true;
  }
  if (mKickDone && (IsAnimationComplete() || Height() <= kLandingHeight)) ChangeJumpState(JUMP_FALL);
}

void FootieCharacter::UpdateMegaShot(int) {
  HoldHeight();
  if (!mKickDone) {
    // From 200 ms on the ball is held and follows GetBallMatrix, so it moves with the player until
    // the kick. It is released before ProcessShot, so that the game gets a ball no longer placed
    // by hand.
    if (!mMegaBallTaken && mJumpStateTime > 200 && mShotBall != nullptr) {
      mMegaBallTaken = true;
      TakeControlOfBall(mShotBall);
    }
    if (mJumpStateTime >= kMegaShotReleaseTime[mMegaKind == 2 ? 1 : 0]) {
      ReleaseBall();
      if (mShotTiming != FOOTIE_TIMING_MISS && mGame != nullptr && mGame->CanShootBall(this)) {
        if (mShotTiming == FOOTIE_TIMING_PERFECT) TriggerPositiveEffect();
        GenerateControllerRumble(130, 1.0f);
        GenerateCameraShake(400, 0.4f);
        mGame->ProcessShot(this, mShotTarget, FOOTIE_TIMING_PERFECT);
        mMadeContact = true;
        if (mShotBall != nullptr) ImpactEffect(mShotBall->GetPos());
      }
      mKickDone = true;
    }
    return;
  }
  if (IsAnimationComplete() || Height() <= kLandingHeight) {
    mVerticalSpeed = 0.01f;
    ChangeJumpState(JUMP_FALL);
  }
}

void FootieCharacter::PrepareForQuickPass() {
  if (mState == STATE_OFFENSIVE_JUMP) ChangeJumpState(JUMP_QUICK_SHOT_READY);
}

// Defence.

void FootieCharacter::CheckForAutoBlock() {
  // A rising blocker needs no press to block. This only starts the move; the touch itself is
  // reported by a later update.
  if (mGame == nullptr || mGame->mBall == nullptr || mBlockDone) return;
  const FootieBall* ball = mGame->mBall;
  if (mGame->CanBlockBall(this) && mGame->IsBallInBlockPosition(this) &&
      CalculateBlockTiming(ball) != FOOTIE_TIMING_MISS)
    ChangeJumpState(DEFEND_BLOCK);
}

void FootieCharacter::CheckForHitByShot() {
  if (mHitByShot || mGame == nullptr || mGame->mBall == nullptr) return;
  const FootieBall* ball = mGame->mBall;
  // The shot must come while the other team has possession and be less than 0.6 away horizontally;
  // its height is not looked at.
  if (mGame->mPossession == mTeam || !ball->IsShot() || SquaredReach(ball, GetPos()) >= kHitReachSq) return;
  if (mKid != nullptr && mKid->mPhysics != nullptr) {
    // Half a turn is added to the facing, so the push goes backwards. mKnockTime then holds the
    // player in the hit state for 750 ms.
    const hmVector3 back = hmAngle(GetRot() + kPi).AsDir();
    const hmVector3 push(back.x * 5.0f, 0.0f, back.z * 5.0f);
    mKid->mPhysics->ApplyVelocity(&push, 500);
  }
  mKnockTime = 750;
  mHitByShot = true;
  ChangeJumpState(DEFEND_HIT_BY_SHOT);
  ImpactEffect(ball->GetPos());
  const bool mega = ball->GetShotSpeed() == FOOTIE_SHOT_MEGA;
  PlayGameSound(mega ? kSoundMegaHit : kSoundHit);
  PlaySpeakerSound(mega ? kSpeakerMegaHit : kSpeakerHit);
}

void FootieCharacter::AddBlockShotInputEvent(FootieShotTarget) {
  if (!mBlockShot || mState != STATE_DEFENSIVE_JUMP || mJumpState != DEFEND_RISE) return;
  mBlockShotDone = false;
  ChangeJumpState(DEFEND_BLOCK_SHOT);
  StopMoving();
  PlayGruntSfx(50);
}

void FootieCharacter::UpdateDefensiveJump(int ms) {
  mJumpStateTime += ms;
  FootieBall* ball = mGame != nullptr ? mGame->mBall : nullptr;
  switch (mJumpState) {
    case DEFEND_START:
      if (mJumpStateTime > 100) {
        // A speed of 8 under the defensive pull of 25 peaks at about 1.28 after 0.32 s, lower and
        // sooner than the normal attacking jump.
        mVerticalSpeed = 8.0f;
        mInTheAir = true;
        ChangeJumpState(DEFEND_RISE);
      }
      break;
    case DEFEND_RISE: {
      const float before = mVerticalSpeed;
      UpdateJumpHeight(ms);
      CheckForAutoBlock();
      // The state is tested again because CheckForAutoBlock may have just started a block, which
      // the fall must not overwrite.
      if (mJumpState == DEFEND_RISE && before >= 0.0f && mVerticalSpeed <= 0.0f) ChangeJumpState(DEFEND_FALL);
      break;
    }
    case DEFEND_BLOCK:
      HoldHeight();
      if (!mBlockDone && mJumpStateTime > 0 && mGame != nullptr && mGame->CanBlockBall(this)) {
        GenerateControllerRumble(100, 1.0f);
        mGame->ProcessBlock(this, ball != nullptr ? CalculateBlockTiming(ball) : FOOTIE_TIMING_GOOD);
        PlayGameSound(kSoundBlock);
        mMadeContact = true;
        mBlockDone = true;
      }
      if (IsAnimationComplete() || mJumpStateTime > 400) {
        mVerticalSpeed = 0.01f;
        ChangeJumpState(DEFEND_FALL);
      }
      break;
    case DEFEND_BLOCK_SHOT:
      HoldHeight();
      if (!mBlockShotDone && mGame != nullptr && ball != nullptr && mGame->CanBlockShotBall(this) &&
          mGame->IsBallInBlockShotPosition(this)) {
        // Set before the rating is known, so a badly timed block shot is spent and cannot be tried
        // again during the same move.
        mBlockShotDone = true;
        const FootieTiming rating = CalculateBlockShotTiming(ball);
        if (rating != FOOTIE_TIMING_MISS) {
          if (rating == FOOTIE_TIMING_PERFECT) TriggerPositiveEffect();
          const FootieShotTarget target = hmRandRange(0, 2) == 0 ? FOOTIE_TARGET_RIGHT : FOOTIE_TARGET_LEFT;
          GenerateControllerRumble(130, 1.0f);
          GenerateCameraShake(400, 0.4f);
          mGame->ProcessBlockShot(this, target, rating);
          ImpactEffect(ball->GetPos());
          PlayGameSound(kSoundBlockShot);
          mMadeContact = true;
        }
      }
      if (IsAnimationComplete() || mJumpStateTime > 250) {
        mVerticalSpeed = 0.01f;
        ChangeJumpState(DEFEND_FALL);
      }
      break;
    case DEFEND_FALL:
      UpdateJumpHeight(ms);
      CheckForHitByShot();
      if (mJumpState == DEFEND_FALL && Height() < kLandingHeight) {
        mHitByShot = false;
        ChangeJumpState(DEFEND_LAND);
      }
      break;
    case DEFEND_HIT_BY_SHOT:
      UpdateJumpHeight(ms);
      if (mJumpStateTime > mKnockTime) ChangeJumpState(DEFEND_LAND);
      break;
    case DEFEND_LAND: UpdateJumpHeight(ms); break;
    default: break;
  }
  if (mState == STATE_DEFENSIVE_JUMP) EndJumpIfDone(mJumpState == DEFEND_LAND);
}

// The keeper's dive.

void FootieCharacter::AddDiveInputEvent(FootieShotTarget target) {
  if (mRole != FOOTIE_ROLE_KEEPER || !(mState == STATE_IDLE || mState == STATE_RUN || mState == STATE_STRAFE)) return;
  // The player turns first because the dive direction is taken from the new facing: a quarter turn
  // less for side 0 and a quarter turn more for side 1.
  if (mGame != nullptr) SetRot(mGame->GetDesiredRotation(this));
  mDiveSide = target == FOOTIE_TARGET_LEFT || target == FOOTIE_TARGET_LEFT_CROSSBAR ? 0 : 1;
  mDiveDirection = hmAngle(GetRot() + (mDiveSide == 0 ? -kPi / 2.0f : kPi / 2.0f)).AsDir();
  mDiveStart = GetPos();
  StopMoving();
  ChangeState(STATE_DIVE);
  PlayGameSound(kSoundDive);
  PlayGruntSfx(100);
}

void FootieCharacter::UpdateDive(int) {
  const int t = mStateTime;
  // The offset depends on time alone: 0 until 20 ms, growing to 0.4 at 170, held until 850 and
  // back to 0 at 950. At 95 ms it is 0.4 * 75 / 150 = 0.2, and at 900 it is 0.2 again. The keeper
  // therefore ends where the dive began.
  float s = 0.0f;
  if (t >= 20 && t < 170)
    s = 0.4f * hmfClamp(static_cast<float>(t - 20) / 150.0f, 0.0f, 1.0f);
  else if (t >= 170 && t < 850)
    s = 0.4f;
  else if (t >= 850 && t < 950)
    s = 0.4f * (1.0f - hmfClamp(static_cast<float>(t - 850) / 100.0f, 0.0f, 1.0f));
  const hmVector3 want(mDiveStart.x + mDiveDirection.x * s, mDiveStart.y, mDiveStart.z + mDiveDirection.z * s);
  if (hmDistance(want, GetPos()) > 0.01f) SetPos(want);
  StopMoving();
  int from = 0, to = 0;
  GetSaveWindow(&from, &to);
  if (t >= from && t <= to && mGame != nullptr &&
      mGame->IsBallInSavePosition(this, mDiveSide == 0 ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT)) {
    GenerateControllerRumble(100, 1.0f);
    // The ball's place is read before ProcessDiveSave, which may move it, so the effect appears
    // where the ball was met.
    const hmVector3 at = mGame->mBall != nullptr ? mGame->mBall->GetPos() : GetPos();
    mGame->ProcessDiveSave(this);
    ImpactEffect(at);
  }
  // The dive lasts until the save window closes even if the animation ends sooner; after that it
  // ends with the animation or past 1000 ms.
  if (t >= to && (IsAnimationComplete() || t > 1000)) ChangeState(STATE_IDLE);
}

// Messages, effects and voices.

void FootieCharacter::AddTeammateMessageEvent() { GenerateControllerRumble(100, 0.98f); }

void FootieCharacter::AddMessageSentEvent(const FootieCharacter*) { GenerateControllerRumble(100, 0.4f); }

void FootieCharacter::GenerateControllerRumble(int ms, float strength) const {
  if (mController < 0) return;
  if (Controller* pad = Controller::Get(mController)) pad->StartRumble(ms, strength);
}

void FootieCharacter::GenerateCameraShake(int ms, float strength) const {
  if (mController < 0) return;
  CameraManager* cameras = CameraManager::Get();
  if (Camera* cam = cameras != nullptr ? cameras->GetCamera(0) : nullptr) cam->Shake(ms, strength);
}

void FootieCharacter::TriggerPositiveEffect() const {
  if (mController < 0) return;
  const hmVector3 p = GetPos();
  if (gPartFxManager != nullptr) {
    const GUID id = gPartFxManager->CreatePartFx(kFootieCharacterPosFeedbackEffectName, hmVector3(p.x, p.y + 0.55f, p.z));
    gPartFxManager->DisableAndDestroyPartFx(id, 4000);
  }
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(30), 0, 100);
}

void FootieCharacter::ImpactEffect(const hmVector3& at) const {
  if (gPartFxManager == nullptr) return;
  const GUID id = gPartFxManager->CreatePartFx("bk_footie_impact", at);
  gPartFxManager->DisableAndDestroyPartFx(id, 3000);
}

void FootieCharacter::PlayGameSound(int sfx) const {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), mAzimuth, 100);
}

void FootieCharacter::PlaySpeakerSound(int sfx) const {
  if (mController < 0) return;
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(mController, static_cast<AUDIOWIIMOTESFX>(sfx), 4096);
}

void FootieCharacter::PlayGruntSfx(int chance) const {
  if (!Chance(chance)) return;
  const bool alternate = mKid != nullptr && mKid->mState.mGender != 0;
  PlayGameSound(alternate ? 8 : 7);
}

void FootieCharacter::PlayMegaGruntSfx(int chance) const {
  if (!Chance(chance)) return;
  const bool alternate = mKid != nullptr && mKid->mState.mGender != 0;
  PlayGameSound(alternate ? 10 : 9);
}

void FootieCharacter::EnablePlayerIndicatorArrow() {
  if (mController < 0 || mArrow != GUID_BAD || gPartFxManager == nullptr) return;
  char name[48];
  // The effect names count from 1, so controller 0 uses arrow 1. A player who already has an arrow
  // does not get here and keeps it.
  std::snprintf(name, sizeof name, "bk_footie_player_arrow_%d", mController + 1);
  const hmVector3 p = GetPos();
  mArrow = gPartFxManager->CreatePartFx(name, hmVector3(p.x, p.y + 1.3f, p.z));
}

void FootieCharacter::DisablePlayerIndicatorArrow() {
  if (mArrow != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mArrow, 0);
  mArrow = GUID_BAD;
}

// Celebrations.

void FootieCharacter::SetScoredGoal() {
  // The random wait lets players start at different moments. For a jumping player it is stored and
  // begins to count only after the landing, when UpdateCelebration first runs.
  const int wait = hmRandRange(200, 600);
  if (IsJumping()) {
    SetUpPostJumpState(STATE_GOAL_CELEBRATION);
    mCelebrationDelay = wait;
    return;
  }
  mCelebrationDelay = wait;
  ChangeState(STATE_GOAL_CELEBRATION);
}

void FootieCharacter::SetScoredUpon() {
  if (!Chance(50)) return;
  mDisappointmentDelay = hmRandRange(200, 1000);
  if (IsJumping()) {
    SetUpPostJumpState(STATE_GOAL_DISAPPOINTMENT);
    return;
  }
  ChangeState(STATE_GOAL_DISAPPOINTMENT);
}

void FootieCharacter::UpdateCelebration(int ms) {
  int& delay = mState == STATE_GOAL_CELEBRATION ? mCelebrationDelay : mDisappointmentDelay;
  if (delay > 0) {
    delay -= ms;
    if (delay <= 0) {
      delay = 0;
      // The state clock restarts together with the animation, so the 2000 ms limit does not
      // include the wait.
      mStateTime = 0;
    }
    return;
  }
  if (IsAnimationComplete() || mStateTime > 2000) ChangeState(STATE_IDLE);
}

void FootieCharacter::SetWin(AnimStates animation, int wait, const hmTagPoint* tag, int slideDuration,
                             float slideMagnitude, int slideStart) {
  if (tag != nullptr) {
    SetPos(tag->GetPos());
    if (tag->HasHeading()) SetRot(tag->GetHeading().GetValue());
  }
  mWinAnimation = animation;
  mWinWait = wait;
  mSlideDuration = slideDuration;
  mSlideMagnitude = slideMagnitude;
  mSlideDelay = slideStart;
  mSlideTime = 0;
  // The tag's place and heading have been applied by now, even in the air; only the pose waits for
  // the landing.
  if (IsJumping()) {
    SetUpPostJumpState(STATE_END_GAME_WIN);
    return;
  }
  StopMoving();
  ChangeState(STATE_END_GAME_WIN);
}

void FootieCharacter::UpdateEndGameWin(int ms) {
  // The slide has its own delay and clock and runs even while the pose is still waiting. A
  // magnitude of 2 for 500 ms moves the player about 1 unit along the facing.
  if (mSlideDelay > 0) {
    mSlideDelay -= ms;
  } else if (mSlideTime < mSlideDuration) {
    mSlideTime += ms;
    MoveAlong(hmAngle(GetRot()).AsDir(), mSlideMagnitude, ms);
  }
  if (mWinWait > 0) {
    mWinWait -= ms;
    if (mWinWait <= 0) {
      mWinWait = 0;
      mStateTime = 0;
    }
    return;
  }
  // The limit of 10 seconds covers an animation that never reports its end. Clearing mWinAnimation
  // leaves no pose behind for a later win state to pick up.
  if (mWinAnimation != AnimationStateGraph::ANIM_NONE && (IsAnimationComplete() || mStateTime > 10000)) {
    mWinAnimation = AnimationStateGraph::ANIM_NONE;
    ChangeState(STATE_IDLE);
  }
}
