/*
 * Drives one wallball kid, human or computer, as a state machine whose current state and time in
 * that state decide movement, hits, sounds and animation. Update first works out where the kid
 * should go, then runs the handler for the current state, and only then moves the kid and picks
 * the animation. DoServe and DoSwing merely enter a state; the ball is launched later, by the
 * serve and swing handlers, which also pass the turn to the other kid. Decisions are made in court
 * coordinates and turned into world coordinates for moving. Initialize must come before Update,
 * and SetPlayerControl after Initialize, which sets the player back to -1.
 */
#include "minigames/court/wallballcharacter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/cameramanager.h"
#include "engine/render/tarmanager.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/state.h"
#include "input/controller.h"
#include "input/gestures/zembahistory.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballai.h"
#include "minigames/court/wallballcourt.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/characterrenderentity.h"
#include "world/worldcameraview.h"

const WallballCharacter::AnimStates WallballCharacter::kWallballCharacterCelebrationAnims[4] = {
    AnimationStateGraph::ANIM_CELEB_GENERIC1, AnimationStateGraph::ANIM_CELEB_GENERIC2,
    AnimationStateGraph::ANIM_CELEB_GENERIC3, AnimationStateGraph::ANIM_CELEB_GENERIC4};
// Given in court axes: it is added to the court position before the sum is turned into world
// coordinates, so the x part points ahead of the kid whichever way the court lies.
const hmVector3 WallballCharacter::kDodgeballCharacterGetHitEffectOffset(1.0f, 0.6f, 0.0f);

namespace {

using G = AnimationStateGraph;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// Half the width of the forward and backward arcs, in radians. At about 30 degrees, running
// forward and back get 60 degrees each and the two strafes 120 each.
constexpr float kStrafeSpread = 0.52f;
constexpr float kHalfWidth = WallballCourt::kWallballCourtWidth / 2.0f;
constexpr float kDodgeStep = 1.0f;
constexpr float kArrowHeight = 1.3f;
constexpr int kArrowFadeMs = 250;
constexpr int kAlphaBlendMs = 250;
constexpr float kPositiveHeight = 0.55f;
constexpr int kPositiveMs = 4000, kHitByBallMs = 1500;
// Squared, to compare with a squared distance: the ball must come within 0.3 of the kid.
constexpr float kKnockDownRangeSq = 0.09f;
constexpr int kWinMs = 1750, kLossMs = 500;
constexpr int kTurnMs = 250, kCelebrationHoldMs = 3250, kCelebrationEndMs = 100;
// Reach of a swing in court units: 0.8 ahead, 0.55 behind and 0.9 to either side.
// CalcHitTimingWindow uses the first two as well, so the predicted window and the real contact
// test agree.
constexpr float kContactFront = 0.8f, kContactBack = 0.55f, kContactAcross = 0.9f;
constexpr float kHoldAhead = 0.3f, kHoldUp = 1.0f;

float WrapAngle(float a) {
  a = std::fmod(a, kTwoPi);
  // fmod keeps the sign of its input, so a negative angle needs one more turn: -0.5 becomes about
  // 5.78.
  return a < 0.0f ? a + kTwoPi : a;
}

// Whether angle x lies on the arc from a up to b (all wrapped).
bool OnArc(float x, float a, float b) {
  x = WrapAngle(x);
  a = WrapAngle(a);
  b = WrapAngle(b);
  // When a is greater than b the arc runs through zero and either end will do: on an arc from 5.76
  // to 0.52, both 6.0 and 0.1 lie inside. The upper end is left out so that neighbouring arcs do
  // not share an angle.
  return a <= b ? x >= a && x < b : x >= a || x < b;
}

}  // namespace

void WallballPowerMeter::IncrementPower(int n) {
  // The sound belongs to the step that fills the meter; a meter that is already full fails the
  // first test and stays silent.
  if (mLevel < mNumLevels && mLevel + n >= mNumLevels)
    if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(34), 0, 100);
  mLevel = mLevel + n > mNumLevels ? mNumLevels : mLevel + n;
}

WallballCharacter::WallballCharacter(MGWallball* game) : mGame(game) { hmSetIdentity(mHeldBallMatrix); }

WallballCharacter::~WallballCharacter() {
  UnInitialize();
  // The drawer outlives UnInitialize so that a later Initialize can use it again; it is freed only
  // here.
  delete mIndicatorDrawer;
  mIndicatorDrawer = nullptr;
}

void WallballCharacter::Initialize(Character* character, Enums::MiniGameDifficultyLevel difficulty,
                                   const WallballCourt* court, TarManager* textures, bool spawned) {
  // Initializing twice is allowed: the old effects, AI entity and character are let go before the
  // new ones replace them.
  if (mInitialized) UnInitialize();
  mCharacter = character;
  mSpawned = spawned;
  mTextures = textures;
  mCourt = court;
  // A negative player means the computer. Rumble, camera shake, remote sounds, the arrow and the
  // floor indicator are all skipped for it.
  mPlayer = -1;
  mMoveSpeedSetting = kMoveSpeed;
  mState = STATE_READY;
  mHeldBall = nullptr;
  mAI = character != nullptr ? NewAIEntity<WallballAIEntity>(character) : nullptr;
  if (mAI != nullptr) {
    mAI->SetWallballCharacter(this, mGame);
    mAI->SetDifficultyLevel(difficulty);
    // Noted at the moment of the hand-over, because by the time of UnInitialize the control may
    // have dropped the entity, and its pointer alone would not tell who had to destroy it.
    mAIHandedOver = character->mAIControl != nullptr;
    if (mAIHandedOver) static_cast<AICharacterControl*>(character->mAIControl)->SetAIEntity(mAI);
  }
  if (mIndicatorDrawer == nullptr) mIndicatorDrawer = new VornGL::DrawTextured();
  if (mIndicatorDrawer != nullptr) mIndicatorDrawer->Init(0);
  mMeter = WallballPowerMeter();
  mAlphaFrom = mAlphaTo = mAlpha = 1.0f;
  mAlphaMs = mAlphaDuration = 0;
  // ResetRound turns the kid to this heading and asks the court for a start position, so both must
  // be set before it is called.
  mCourtHeading = court != nullptr ? court->GetStartDirection() : 0.0f;
  SetMegaHitEffect();
  ResetRound(true);
  mInitialized = true;
  Reset();
}

void WallballCharacter::UnInitialize() {
  if (!mInitialized) return;
  ClearControlIndicator();
  if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mMegaEffect, 0);
  mMegaEffect = GUID_BAD;
  if (mAI != nullptr) {
    AICharacterControl* control =
        mCharacter != nullptr ? static_cast<AICharacterControl*>(mCharacter->mAIControl) : nullptr;
    // A kid's control owns the entity handed to it and destroys it when it
    // drops it (the world's fade does for the player's kid), so only an entity
    // the control still holds, or one never handed over, is destroyed here.
    if (control != nullptr && control->GetAIEntity() == mAI)
      control->SetAIEntity(nullptr);  // destroys it
    else if (!mAIHandedOver)
      if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->DestroyAIEntity(mAI);
    mAI = nullptr;
  }
  mAIHandedOver = false;
  if (mCharacter != nullptr) {
    // Gives the character back to the world opaque, with head tracking off and an idle animation,
    // whatever state the game left it in.
    if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, 0);
    mCharacter->SetHeadTrackingEnabled(false);
    if (mCharacter->mAnimation != nullptr && mCharacter->mAnimationReady)
      mCharacter->mAnimation->SetNextAnimState(G::ANIM_IDLE, 1.0f, false, -1);
  }
  mHeldBall = nullptr;
  mCharacter = nullptr;
  mInitialized = false;
}

void WallballCharacter::Reset() {
  mFirstCounter = mMegaHits = mLobs = mMegaBoosts = mSuperBallHits = mWarpBalls = 0;
}

void WallballCharacter::ResetRound(bool first) {
  mHeldBall = nullptr;
  ClearControlIndicator();
  ChangeState(STATE_IDLE);
  mReadyDelay = hmRandRange(100, 1000);
  mStartPos = mCourt != nullptr ? mCourt->GetStartPosition(mActive) : GetPos();
  // Only the first round places the kid at the start. In later rounds the position is just stored,
  // and Update walks the kid there during the intro.
  if (first) SetPos(mStartPos);
  SetRot(mCourtHeading);
  UpdateIndicator(1, true);
  mMeter.Empty();
  mSpeedMultiplier = 1.0f;
  mMoving = false;
  mMoveSpeed = 0.0f;
  mDodgeSideChosen = false;
  mCelebrationRunning = false;
  mFacingOffset = 0.0f;
}

void WallballCharacter::SetPlayerControl(int player) {
  mPlayer = player;
  if (mGame != nullptr && mGame->mCharacterManager != nullptr && mCharacter != nullptr)
    mGame->mCharacterManager->SetPlayerCharacter(mCharacter, player);
  // The effect and the texture both have the player number in their names, so they are fetched
  // again once it changes.
  SetMegaHitEffect();
  UpdateIndicator(1, true);
}

void WallballCharacter::SetActivePlayer(bool active) {
  if (active == mActive) return;
  mActive = active;
  mAlphaFrom = mAlpha;
  mAlphaTo = 1.0f;
  mAlphaMs = 0;
  mAlphaDuration = kAlphaBlendMs;
}

Wallball* WallballCharacter::Ball() const { return mGame != nullptr ? mGame->GetWallball(0) : nullptr; }

bool WallballCharacter::InGameState() const { return mGame != nullptr && mGame->mGameState == Minigame::MGSTATE_GAME; }

// Finds the first character that is not this one. With no such character it returns this, so
// callers need no null check but must compare with this before treating the result as an opponent.
const WallballCharacter* WallballCharacter::Other() const {
  if (mGame == nullptr) return this;
  for (int i = 0; i < mGame->GetNumCharacters(); ++i) {
    const WallballCharacter* c = mGame->GetWallballCharacter(i);
    if (c != nullptr && c != this) return c;
  }
  return this;
}

void WallballCharacter::SetPlayerAsServer() {
  ChangeState(STATE_WAITING_TO_SERVE);
  // The ball is marked as grabbed and remembered; from then on UpdateServeState carries it along
  // with the hand until the launch.
  if (Wallball* ball = Ball()) {
    ball->SetGrabbed(true);
    mHeldBall = ball;
  }
}

// Restarts the state clock even if the state stays the same, so every time limit counts from the
// last call. Calling it each frame with one state would hold that clock near zero.
void WallballCharacter::ChangeState(WallballState s) {
  mState = s;
  mStateMs = 0;
}

hmVector3 WallballCharacter::GetPos() const {
  return mCharacter != nullptr ? mCharacter->GetPosition() : hmVector3(0.0f, 0.0f, 0.0f);
}

hmVector3 WallballCharacter::GetCourtPos() const { return mCourt != nullptr ? mCourt->ToCourt(GetPos()) : GetPos(); }

void WallballCharacter::SetPos(const hmVector3& p) {
  if (mCharacter != nullptr) mCharacter->mState.SetPosition(p);
}

void WallballCharacter::SetRot(float angle) {
  if (mCharacter != nullptr) mCharacter->mState.SetRot(angle);
}

// Looks only across the court, along z, and uses the same limit that makes DoSwing choose a dive:
// in range means a standing swing will do. Without a ball it answers true.
bool WallballCharacter::IsInSwingRange() const {
  const Wallball* ball = Ball();
  if (ball == nullptr) return true;
  hmVector3 t;
  ball->GetTargetPos(t);
  return hmfAbs(t.z - GetCourtPos().z) <= kDiveDistance;
}

// Milliseconds to run straight to the ball's target: with a speed of 4, a distance of 2 takes 500.
// Zero also stands for no answer, as when the kid is not active or the ball is not in play.
int WallballCharacter::GetTimeToBallLocation() const {
  const Wallball* ball = Ball();
  if (!mActive || !InGameState() || ball == nullptr || !ball->IsBallInPlay()) return 0;
  hmVector3 t;
  ball->GetTargetPos(t);
  const hmVector3 c = GetCourtPos();
  const float dx = t.x - c.x, dz = t.z - c.z;
  return static_cast<int>(1000.0f * std::sqrt(dx * dx + dz * dz) / (mMoveSpeedSetting * mSpeedMultiplier));
}

// Contact can be made once the lead has passed and until the length has run out after it: between
// 30 and 340 ms for a standing swing, between 150 and 550 ms for a dive. CalcHitTimingWindow holds
// the same four numbers and must change along with these.
void WallballCharacter::SwingLeadAndLength(int& lead, int& length) const {
  const bool dive = IsDiveState(mState);
  lead = dive ? 150 : 30;
  length = dive ? 400 : 310;
}

// Tells how a swing begun now would meet the ball. A positive early means contact ends before the
// ball is in front; a negative late means it starts after the ball has gone by. With the ball 200
// ms from the front reach and 500 ms from the back one, a standing swing gets early -140 and late
// 470, which is good. On false, neither output is written.
bool WallballCharacter::CalcHitTimingWindow(int& early, int& late, bool dive) const {
  const Wallball* ball = Ball();
  if (ball == nullptr || !ball->IsBallInPlay() || !mActive) return false;
  const int lead = dive ? 150 : 30;
  const int length = dive ? 400 : 310;
  const float x = GetCourtPos().x;
  early = ball->CalcTimeToXPos(x + kContactFront) - (lead + length);
  late = ball->CalcTimeToXPos(x - kContactBack) - lead;
  return true;
}

// Maps the strongest recent gesture from the range 200 to 800 onto 0 to 1, so 500 gives 0.5. The
// peak starts at 200, which keeps the result from going below zero. A computer kid gets 1.
float WallballCharacter::GetPeakControllerMagnitude(int samples) const {
  if (mPlayer < 0) return 1.0f;
  float peak = 200.0f;
  if (Vorn::Zemba::ZembaHistory* history = Vorn::Zemba::ZembaHistory::Peek()) {
    for (int i = 0; i < samples; ++i) {
      const Vorn::Zemba::ZembaOutput* a = history->GetHistoryOutput(mPlayer, i);
      // A sample counts only if the next entry in the history exists too; the search ends at the
      // first gap.
      if (a == nullptr || history->GetHistoryOutput(mPlayer, i + 1) == nullptr) break;
      const float m = a->remote.acc.gesture.Magnitude();
      if (m > peak) peak = m;
    }
  }
  if (peak > 800.0f) peak = 800.0f;
  return (peak - 200.0f) / 600.0f;
}

// Sorts the direction into one of four arcs around the court heading. The three tested arcs leave
// only the forward one, which passes through the heading itself and is the fallback.
WallballCharacter::WallballState WallballCharacter::GetMovementState(const hmVector3& dir) const {
  const float a = std::atan2(dir.x, dir.z);
  const float h = mCourtHeading;
  if (OnArc(a, h + kStrafeSpread, h + kPi - kStrafeSpread)) return STATE_STRAFE_LEFT;
  if (OnArc(a, h + kPi - kStrafeSpread, h + kPi + kStrafeSpread)) return STATE_RUN_BACK;
  if (OnArc(a, h + kPi + kStrafeSpread, h - kStrafeSpread)) return STATE_STRAFE_RIGHT;
  return STATE_RUN_FORWARD;
}

// Sets direction and speed for MoveBy, which does the moving at the end of Update. A null
// direction or zero scale means stop. With keepState the kid moves without changing state, which a
// dive needs; without it, a kid in a state that is not a movement state is refused and false is
// returned.
bool WallballCharacter::AddMoveInputEvent(const hmVector3* dir, float scale, bool keepState) {
  if (dir != nullptr && scale != 0.0f) {
    if (!IsMovementState(mState) && !keepState) return false;
    if (!keepState) {
      const WallballState s = GetMovementState(*dir);
      // Only a real change goes through, otherwise the state clock would restart on each frame of
      // a run.
      if (s != mState) ChangeState(s);
    }
    hmNormalizeXZ(*dir, mMoveDir);
    mMoveSpeed = scale * mMoveSpeedSetting * mSpeedMultiplier;
    SetRot(mCourtHeading);
    mMoving = true;
    return true;
  }
  mMoveSpeed = 0.0f;
  mMoving = false;
  if (mState == STATE_CELEBRATING) {
    // The turn worked out by UpdateWinLossState takes effect here, as Update asks for a stop on
    // each frame in which the kid is not running.
    SetRot(WrapAngle(mCourtHeading + mFacingOffset));
  } else {
    SetRot(mCourtHeading);
    if (IsMovementState(mState) && mState != STATE_IDLE) ChangeState(STATE_IDLE);
  }
  return true;
}

void WallballCharacter::MoveBy(int ms) {
  if (!mMoving || mMoveSpeed <= 0.0f) return;
  hmVector3 p = GetPos();
  const float step = mMoveSpeed * static_cast<float>(ms) / 1000.0f;
  p.x += mMoveDir.x * step;
  p.z += mMoveDir.z * step;
  SetPos(p);
}

// Steers the active kid to the play line at the ball's target and the other one to the middle of
// the inactive line. True means a run was set up; on false Update stops the kid, either because it
// has arrived or because its state does not allow running.
bool WallballCharacter::UpdateAutoMovement(int ms) {
  const Wallball* ball = Ball();
  if (!InGameState() || ball == nullptr || !ball->IsBallInPlay() || mCourt == nullptr) return false;
  const WallballCharacter* other = Other();
  const hmVector3 c = GetCourtPos();
  hmVector3 target(WallballCourt::kInactiveLineX, 0.0f, 0.0f);
  if (mActive) {
    hmVector3 t;
    ball->GetTargetPos(t);
    // While the other kid is still in a standing swing, the active one lines up on the inactive
    // line instead of running into it.
    const bool otherSwinging = other != this && (other->GetState() == STATE_BACKHAND || other->GetState() == STATE_FOREHAND);
    target = hmVector3(otherSwinging ? WallballCourt::kInactiveLineX : WallballCourt::kPlayLineX, 0.0f,
                       hmfClamp(t.z, -kMaxRunZ, kMaxRunZ));
  }
  const hmVector3 o = other->GetCourtPos();
  // The kid leaving play steps around its opponent while it is still more than 0.1 from its line
  // and the two are within 1.0 of each other across the court.
  const bool dodging = hmfAbs(c.x - target.x) > 0.1f && !mActive && other != this && hmfAbs(c.z - o.z) <= kDodgeStep;
  if (dodging) {
    // The side is picked once per dodge and kept; picking it anew each frame could make the kid
    // waver between both sides.
    if (!mDodgeSideChosen) mDodgeNegative = c.z <= target.z;
    float z = mDodgeNegative ? o.z - kDodgeStep : o.z + kDodgeStep;
    // A step that would leave the court goes to the opponent's other side instead.
    if (mDodgeNegative && z < -kHalfWidth) z = o.z + kDodgeStep;
    if (!mDodgeNegative && z > kHalfWidth) z = o.z - kDodgeStep;
    // On the negative side the target may only fall, on the other only rise. If the opponent moves
    // from 0.5 to 0.8, the new target of -0.2 is dropped and -0.5 stays, so the kid does not turn
    // back.
    if (mDodgeSideChosen) z = mDodgeNegative ? (z < mDodgeZ ? z : mDodgeZ) : (z > mDodgeZ ? z : mDodgeZ);
    mDodgeSideChosen = true;
    mDodgeZ = z;
    target.z = z;
  } else {
    mDodgeSideChosen = false;
  }
  const hmVector3 world = mCourt->ToWorld(target);
  const hmVector3 p = GetPos();
  const hmVector3 offset(world.x - p.x, 0.0f, world.z - p.z);
  // Anything closer than 1.1 frame steps is reached by placing the kid there, which avoids running
  // past the target and back again. At speed 4 and 16 ms that distance is about 0.07.
  if (hmMagnitudeXZ(offset) > 1.1f * mMoveSpeedSetting * mSpeedMultiplier * static_cast<float>(ms) / 1000.0f)
    return AddMoveInputEvent(&offset, 1.0f, false);
  SetPos(hmVector3(world.x, p.y, world.z));
  return false;
}

// Slides a diving kid along z at three times the running speed, keeping its x. Returns false on
// arrival, and UpdateSwingState then stops it.
bool WallballCharacter::UpdateDiveMovement(int ms) {
  const Wallball* ball = Ball();
  if (!InGameState() || !mActive || ball == nullptr || !ball->IsBallInPlay() || mCourt == nullptr) return false;
  hmVector3 t;
  ball->GetTargetPos(t);
  const hmVector3 c = GetCourtPos();
  // Stops 0.8 short of the ball on the near side, just inside the 0.9 a swing reaches across. From
  // z 0 to a ball at 2, the kid ends at 1.2.
  const hmVector3 dive(c.x, 0.0f, c.z >= t.z ? t.z + 0.8f : t.z - 0.8f);
  const hmVector3 world = mCourt->ToWorld(dive);
  const hmVector3 p = GetPos();
  const hmVector3 offset(world.x - p.x, 0.0f, world.z - p.z);
  if (hmMagnitudeXZ(offset) > 1.1f * 3.0f * mMoveSpeedSetting * mSpeedMultiplier * static_cast<float>(ms) / 1000.0f)
    return AddMoveInputEvent(&offset, 3.0f, true);
  SetPos(hmVector3(world.x, p.y, world.z));
  return false;
}

void WallballCharacter::DoServe(bool super) {
  if (mState != STATE_WAITING_TO_SERVE) return;
  ChangeState(STATE_SERVING);
  // Kept until the launch, which comes later in UpdateServeState and checks the ability again.
  mSuperServeRequested = super;
  if (mSuperServeAbility && super) {
    PlayGameSound(110);
    PlaySpeakerSound(55);
  } else {
    PlayGameSound(108);
    PlaySpeakerSound(52);
  }
}

// Starts a swing if the kid is active, not already serving or swinging, and the ball has hit the
// wall since its launch. Timing is judged here, at the start; contact is looked for later by
// UpdateSwingState. A badly timed swing still plays, and the return value only says whether one
// began.
bool WallballCharacter::DoSwing(SwingType type, SwingModifierType modifier, bool computer, float power) {
  const Wallball* ball = Ball();
  if (!mActive || IsServeState(mState) || IsSwingState(mState) || ball == nullptr || !ball->HasHitWallSinceLaunch())
    return false;
  const hmVector3 c = GetCourtPos();
  hmVector3 t;
  ball->GetTargetPos(t);
  const bool dive = hmfAbs(t.z - c.z) > kDiveDistance;
  const bool negative = c.z >= t.z;
  int early = 0, late = 0;
  const bool window = CalcHitTimingWindow(early, late, dive);
  // Narrows the window by 20 ms at its early end. It also leaves early at 20 when there is no
  // window, so such a swing cannot count as good.
  early += 20;
  float timing = 1.0f;
  if (early < 0) {
    if (window && late != early) {
      // Where in the window the swing falls, with the outer fifths cut off and the rest stretched
      // to 0 to 1. With early -100 and late 100 the ratio is 0.5 and so is the timing; a ratio of
      // 0.35 gives 0.25.
      const float ratio = hmfClamp(static_cast<float>(-early) / static_cast<float>(late - early), 0.2f, 0.8f);
      timing = (ratio - 0.2f) / 0.6f;
    } else {
      timing = 0.0f;
    }
  }
  const bool good = early < 0 && late > 0;
  // A kid on the ground may swing its way out, but only with good timing.
  if (mState == STATE_KNOCKED_DOWN && !good) return false;
  mComputerSwing = computer;
  mComputerPower = power;
  mHitTiming = timing;
  mGoodTiming = good;
  // A ball above the raised speed class can only be lobbed back, and since this replaces the power
  // modifier it rules out a mega hit too.
  if (ball->GetSpeedClass() > Wallball::SPEED_RAISED) modifier = MODIFIER_LOB;
  const bool mega = modifier == MODIFIER_POWER && IsPowerHitAvailable() && IsMegaHitAvailable();
  WallballState s;
  // Reach comes first: a ball that needs a dive gets one even when a mega hit is ready.
  if (type == SWING_FOREHAND)
    s = dive ? (negative ? STATE_FOREHAND_DIVE_NEG_Z : STATE_FOREHAND_DIVE_POS_Z) : mega ? STATE_MEGA_FOREHAND : STATE_FOREHAND;
  else
    s = dive ? (negative ? STATE_BACKHAND_DIVE_NEG_Z : STATE_BACKHAND_DIVE_POS_Z) : mega ? STATE_MEGA_BACKHAND : STATE_BACKHAND;
  if (mega)
    PlayMegaGruntSfx(100);
  else if (dive)
    PlayGruntSfx(100);
  else
    PlayGruntSfx(40);
  if (!good) PlayGameSound(107);
  mModifier = modifier;
  ChangeState(s);
  mHitMade = false;
  // Requested at once, because the next Update asks IsSwingAnimationPlaying before it gets to its
  // own animation request, and another animation found there would end the swing.
  SetCharacterAnimation(true);
  return true;
}

void WallballCharacter::UpdateSwingState(int ms) {
  int lead = 0, length = 0;
  SwingLeadAndLength(lead, length);
  Wallball* ball = Ball();
  // mHitMade allows one hit per swing, although the contact phase spans many frames.
  if (!mHitMade && mStateMs > lead && mStateMs < lead + length && ball != nullptr &&
      (mGame == nullptr || mGame->mGameState != Minigame::MGSTATE_WAIT_FOR_READY)) {
    const bool dive = IsDiveState(mState);
    // Update has already stopped the kid this frame, as a dive is no movement state; setting the
    // move again here, ahead of MoveBy, is what makes the dive travel.
    if (dive && !UpdateDiveMovement(ms)) AddMoveInputEvent(nullptr, 0.0f, false);
    const hmVector3 d(ball->GetPos().x - GetCourtPos().x, 0.0f, ball->GetPos().z - GetCourtPos().z);
    if (d.x >= -kContactBack && d.x <= kContactFront && hmfAbs(d.z) <= kContactAcross) {
      const bool forehand = mState == STATE_FOREHAND || mState == STATE_MEGA_FOREHAND ||
                            mState == STATE_FOREHAND_DIVE_NEG_Z || mState == STATE_FOREHAND_DIVE_POS_Z;
      // Forehand and backhand mirror each other. Timing from 0 to 1 swings the forehand angle from
      // pi/2 + 0.7 down to pi/2 - 0.1, and the backhand from pi/2 - 0.7 up to pi/2 + 0.1.
      const float u = forehand ? 1.0f - mHitTiming : mHitTiming;
      const float side = forehand ? 0.3f : -0.3f;
      const hmVector3 dir = hmAngle(side + kPi / 2.0f + 0.8f * (u - 0.5f)).AsDir();
      const bool megaAvailable = IsMegaHitAvailable();
      if (mModifier == MODIFIER_POWER && megaAvailable) {
        PlayGameSound(106);
        PlaySpeakerSound(55);
      } else if (dive || mModifier == MODIFIER_LOB || mState == STATE_FOREHAND) {
        PlayGameSound(dive ? 109 : 104);
        PlaySpeakerSound(51);
      } else {
        PlayGameSound(105);
        PlaySpeakerSound(50);
      }
      Wallball::WallballSpeed speed = Wallball::SPEED_NORMAL;
      // Checked again at contact, since the swing began earlier. A mega hit spends the whole
      // meter; any other hit adds one level to it.
      if (mModifier == MODIFIER_POWER && IsPowerHitAvailable() && megaAvailable && !dive) {
        GenerateCameraShake(400, 0.2f);
        mMeter.Empty();
        speed = Wallball::SPEED_MEGA;
        ++mMegaHits;
        GenerateControllerRumble(200, 1.0f);
      } else {
        mMeter.IncrementPower(1);
        GenerateControllerRumble(200, 0.82f);
      }
      // The computer's power was fixed in DoSwing. A player's is read now, over twice as many
      // samples for a dive.
      const float f = mComputerSwing ? mComputerPower : GetPeakControllerMagnitude(dive ? 20 : 10);
      const hmVector3 at = ball->GetPos();
      if (mModifier == MODIFIER_LOB) {
        ball->SetVerticalBoost(0.5f * f);
        ball->LaunchBall(at, speed, dir, mPowerHitsAbility, f, true);
      } else {
        // Harder hits start flatter: power 0 gives a boost of 0.2, 0.4 gives none and 1 gives
        // -0.3. A lob works the other way and rises with power, up to 0.5.
        ball->SetVerticalBoost((0.4f - f) * 0.5f);
        ball->LaunchBall(at, speed, dir, mPowerHitsAbility, f, false);
      }
      if (mGame != nullptr) mGame->CycleActiveCharacter();
      mHitMade = true;
    }
  }
  // Ends the swing whether or not it met the ball.
  if (!IsSwingAnimationPlaying()) ChangeState(STATE_IDLE);
}

void WallballCharacter::UpdateServeState(int) {
  if (mState == STATE_SERVING && mStateMs > kServeLaunchMs && mHeldBall != nullptr) {
    Wallball* ball = mHeldBall;
    // The matrix still holds last frame's hand position, as it is refreshed only at the end of
    // this method.
    const hmVector3 hand(mHeldBallMatrix(3, 0), mHeldBallMatrix(3, 1), mHeldBallMatrix(3, 2));
    const hmVector3 at = mCourt != nullptr ? mCourt->ToCourt(hand) : hand;
    const hmVector3 dir(1.0f, 0.0f, 0.3f);
    ball->SetVerticalBoost((0.2f - GetPeakControllerMagnitude(20)) * 0.5f);
    if (mSuperServeAbility && mSuperServeRequested) {
      ball->LaunchBall(at, Wallball::SPEED_SUPER, dir, mPowerHitsAbility, 1.0f, false);
      GenerateControllerRumble(250, 1.0f);
      PlayMegaGruntSfx(100);
    } else {
      ball->LaunchBall(at, Wallball::SPEED_NORMAL, dir, mPowerHitsAbility, 1.0f, false);
      GenerateControllerRumble(200, 0.82f);
      PlayGruntSfx(50);
    }
    ball->SetGrabbed(false);
    // Must be cleared before the block below, which would otherwise put the launched ball back in
    // the hand.
    mHeldBall = nullptr;
    if (mGame != nullptr) mGame->CycleActiveCharacter();
    ChangeState(STATE_SERVE_FOLLOW_THROUGH);
  } else if (mState == STATE_SERVE_FOLLOW_THROUGH && !IsServeAnimationPlaying()) {
    ChangeState(STATE_IDLE);
  }
  if (mHeldBall != nullptr) {
    mHeldBallMatrix = GetHeldBallMatrix(kHandBone);
    mHeldBall->SetGrabPos(&mHeldBallMatrix);
    mHeldBall->SetVisibility(true);
  }
}

// Runs the time on the ground and plays the hit once. The hit waits until a standing swing could
// no longer reach the ball, because DoSwing still lets a well timed swing rescue the kid.
void WallballCharacter::UpdateKnockedDownState(int) {
  if (static_cast<float>(mStateMs) > kWallballCharacterKnockdownTime) {
    ChangeState(STATE_IDLE);
    return;
  }
  if (mKnockDownHandled) return;
  // If there is no window, late stays at zero and the hit plays at once.
  int early = 0, late = 0;
  CalcHitTimingWindow(early, late, false);
  if (late > 0) return;
  if (gPartFxManager != nullptr && mCourt != nullptr) {
    hmVector3 at = GetCourtPos();
    at.x += kDodgeballCharacterGetHitEffectOffset.x;
    at.y += kDodgeballCharacterGetHitEffectOffset.y;
    at.z += kDodgeballCharacterGetHitEffectOffset.z;
    // Created and given straight to DestroyPartFx with its time, so no handle has to be kept.
    gPartFxManager->DestroyPartFx(gPartFxManager->CreatePartFx("bk_wallball_hit_by_ball", mCourt->ToWorld(at)),
                                  kHitByBallMs);
  }
  mKnockDownHandled = true;
  PlayGameSound(111);
  PlaySpeakerSound(56);
  GenerateControllerRumble(250, 0.7f);
  const int gender = mCharacter != nullptr ? mCharacter->mState.mGender : 0;
  PlayGameSound(gender == 0 ? 11 : 12);
  // Launching passes the turn on, so the kid who struck the ball is the inactive one by now.
  const WallballCharacter* hitter =
      mGame != nullptr ? mGame->GetWallballCharacter(mGame->GetInActiveCharacterIndex()) : nullptr;
  const int hitterGender = hitter != nullptr && hitter->mCharacter != nullptr ? hitter->mCharacter->mState.mGender : 0;
  PlayGameSound(hitterGender == 0 ? 14 : 16);
}

// Only a win that ends the match gets the full celebration; a won point gets a short state of its
// own. A loser who is knocked down stays down rather than switching to the loss animation.
void WallballCharacter::DoWinOrLossSequence(bool won, bool boss, bool matchOver) {
  if (won && matchOver) {
    AnimStates anim;
    const AnimStates own = mCharacter != nullptr ? mCharacter->GetCelebrationAnimation() : kNoAnimation;
    if (boss)
      anim = G::ANIM_WB_BOSS_WIN;
    else if (own != static_cast<AnimStates>(-1) && own != kNoAnimation && hmRandRange(0, 99) < 50)
      anim = own;
    else
      anim = kWallballCharacterCelebrationAnims[hmRandRange(0, 3)];
    mCelebrationAnim = anim;
    ChangeState(STATE_CELEBRATING);
    mFacingOffset = 0.0f;
    mCelebrationRunning = true;
    mTurnBackStart = 0;
    // Forced now because IsWinAnimComplete compares the playing animation with the chosen one, and
    // would report the end on the next Update if another were still playing.
    SetCharacterAnimation(true);
  } else if (won) {
    ChangeState(STATE_POINT_WON);
  } else if (mState != STATE_KNOCKED_DOWN) {
    ChangeState(STATE_POINT_LOST);
  }
}

void WallballCharacter::UpdateWinLossState(int) {
  const int t = mStateMs;
  if (mState == STATE_POINT_WON) {
    if (t > kWinMs) ChangeState(STATE_IDLE);
    return;
  }
  if (mState == STATE_POINT_LOST) {
    if (t > kLossMs) ChangeState(STATE_IDLE);
    return;
  }
  if (mCelebrationRunning) {
    // The half turn takes 250 ms, so after 125 ms the kid stands at a right angle to the court
    // heading.
    mFacingOffset = t < kTurnMs ? kPi * static_cast<float>(t) / kTurnMs : kPi;
    if (IsWinAnimComplete()) {
      const AnimStates now = CurrentAnimation();
      // Takes over whatever animation followed the celebration, so that SetCharacterAnimation does
      // not start the celebration again while the kid turns back.
      if (now != kNoAnimation) mCelebrationAnim = now;
      mCelebrationRunning = false;
      // The kid faces away for at least 3250 ms. If the animation ends at 2000, the turn back runs
      // from 3250 to 3500 and the idle state follows at 3600.
      mTurnBackStart = t > kCelebrationHoldMs ? t : kCelebrationHoldMs;
    }
    return;
  }
  if (t < mTurnBackStart) {
    mFacingOffset = kPi;
  } else if (t - mTurnBackStart < kTurnMs) {
    mFacingOffset = kPi * static_cast<float>(kTurnMs - (t - mTurnBackStart)) / kTurnMs;
  } else {
    mFacingOffset = 0.0f;
  }
  if (t >= mTurnBackStart + kTurnMs + kCelebrationEndMs) ChangeState(STATE_IDLE);
}

void WallballCharacter::Update(int ms) {
  if (!mInitialized || mCharacter == nullptr) return;
  mStateMs += ms;
  if (mAlphaDuration > 0) {
    mAlphaMs = mAlphaMs + ms > mAlphaDuration ? mAlphaDuration : mAlphaMs + ms;
    mAlpha = mAlphaFrom + (mAlphaTo - mAlphaFrom) * static_cast<float>(mAlphaMs) / static_cast<float>(mAlphaDuration);
  }
  if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(mAlpha, 0);
  UpdateIndicator(ms, false);
  UpdateControlIndicator(ms);
  const int state = mGame != nullptr ? mGame->mGameState : Minigame::MGSTATE_NONE;
  Wallball* ball = Ball();
  if (state == Minigame::MGSTATE_GAME) {
    if (mState == STATE_READY || mState == STATE_GET_READY) ChangeState(STATE_IDLE);
    const bool moved = ball != nullptr && ball->IsBallInPlay() && UpdateAutoMovement(ms);
    if (!moved) AddMoveInputEvent(nullptr, 0.0f, false);
    // A ball coming off the wall knocks the active kid down on touching it, unless a well timed
    // swing is under way.
    if (mActive && ball != nullptr && ball->IsBallInPlay() && ball->HasHitWallSinceLaunch() &&
        hmDistanceSquaredXZ(ball->GetWorldPos(), GetPos()) < kKnockDownRangeSq && !(IsSwingState(mState) && mGoodTiming)) {
      ChangeState(STATE_KNOCKED_DOWN);
      mKnockDownHandled = false;
    }
    if (IsServeState(mState)) {
      mCharacter->SetHeadTrackingEnabled(false);
    } else if (ball != nullptr) {
      mCharacter->SetHeadTrackingEnabled(true);
      mCharacter->SetHeadTrackingTarget(ball->GetWorldPos());
    }
  } else if (state == Minigame::MGSTATE_INTRO) {
    // Between rounds the kid walks to its start position and is placed exactly on it once it is
    // about a frame's step away.
    const hmVector3 p = GetPos();
    const hmVector3 offset(mStartPos.x - p.x, 0.0f, mStartPos.z - p.z);
    if (hmMagnitudeXZ(offset) > 1.1f * mMoveSpeedSetting * static_cast<float>(ms) / 1000.0f) {
      AddMoveInputEvent(&offset, 1.0f, false);
    } else {
      SetPos(mStartPos);
      AddMoveInputEvent(nullptr, 0.0f, false);
    }
    mCharacter->SetHeadTrackingEnabled(false);
  } else {
    AddMoveInputEvent(nullptr, 0.0f, false);
    mCharacter->SetHeadTrackingEnabled(false);
  }
  // The handlers come after the general movement, which they may override, and before MoveBy,
  // which carries out whatever was decided last.
  if (IsSwingState(mState))
    UpdateSwingState(ms);
  else if (IsServeState(mState))
    UpdateServeState(ms);
  else if (mState == STATE_KNOCKED_DOWN)
    UpdateKnockedDownState(ms);
  else if (mState >= STATE_POINT_WON && mState <= STATE_CELEBRATING)
    UpdateWinLossState(ms);
  MoveBy(ms);
  if (gPartFxManager != nullptr)
    if (PartFx* fx = gPartFxManager->GetPartFx(mMegaEffect)) {
      fx->SetPos(GetPos());
      fx->EnableEmitters(IsMegaHitAvailable());
    }
  // Left until the state has settled, so a change made in this frame shows in this frame.
  SetCharacterAnimation(false);
  // Stored for PlayGameSound, so sounds are panned by where the kid stood at the end of the last
  // Update.
  mAzimuth = Audio::GetAzimuth(GetPos());
}

WallballCharacter::AnimStates WallballCharacter::CurrentAnimation() const {
  const AnimationState* a = mCharacter != nullptr && mCharacter->mAnimationReady ? mCharacter->mAnimation : nullptr;
  return a != nullptr ? a->GetCurrentState() : kNoAnimation;
}

bool WallballCharacter::IsSwingAnimationPlaying() const {
  const AnimStates a = CurrentAnimation();
  if (a == kNoAnimation) {
    // A kid without animations swings for the swing's contact phase.
    int lead = 0, length = 0;
    SwingLeadAndLength(lead, length);
    return mStateMs < lead + length;
  }
  return a == G::ANIM_WB_FOREHAND || a == G::ANIM_WB_BACKHAND || a == G::ANIM_WB_DIVE_LEFT ||
         a == G::ANIM_WB_DIVE_RIGHT || a == G::ANIM_WB_MEGAHIT_START || a == G::ANIM_WB_MEGAHIT_END;
}

bool WallballCharacter::IsServeAnimationPlaying() const {
  const AnimStates a = CurrentAnimation();
  return a == G::ANIM_WB_SERVE || a == G::ANIM_WB_SERVE_START;
}

// Any other animation counts as the end. Without animations that holds at once, and the kid simply
// waits out the hold time.
bool WallballCharacter::IsWinAnimComplete() const { return CurrentAnimation() != mCelebrationAnim; }

WallballCharacter::AnimStates WallballCharacter::StateAnimation() const {
  const bool ball = mHeldBall != nullptr;
  switch (mState) {
    case STATE_IDLE:
    case STATE_READY: return G::ANIM_DB_IDLE;
    case STATE_GET_READY: return G::ANIM_DB_STARTIDLE;
    case STATE_RUN_FORWARD: return ball ? G::ANIM_DB_RUNBALL : G::ANIM_DB_RUN;
    case STATE_RUN_BACK: return ball ? G::ANIM_DB_RUNBACKBALL : G::ANIM_DB_RUNBACK;
    case STATE_STRAFE_LEFT: return ball ? G::ANIM_DB_STRAFELEFTBALL : G::ANIM_DB_STRAFELEFT;
    case STATE_STRAFE_RIGHT: return ball ? G::ANIM_DB_STRAFERIGHTBALL : G::ANIM_DB_STRAFERIGHT;
    case STATE_BACKHAND: return G::ANIM_WB_BACKHAND;
    case STATE_FOREHAND: return G::ANIM_WB_FOREHAND;
    case STATE_MEGA_BACKHAND:
    case STATE_MEGA_FOREHAND:
      // The wind-up is asked for during the first 100 ms, then the strike. Once the strike is
      // playing it is kept, whatever the clock says.
      return mStateMs > 100 || CurrentAnimation() == G::ANIM_WB_MEGAHIT_END ? G::ANIM_WB_MEGAHIT_END
                                                                           : G::ANIM_WB_MEGAHIT_START;
    case STATE_WAITING_TO_SERVE: return G::ANIM_WB_SERVE_IDLE;
    case STATE_SERVING:
    case STATE_SERVE_FOLLOW_THROUGH: return G::ANIM_WB_SERVE;
    case STATE_FOREHAND_DIVE_NEG_Z:
    case STATE_BACKHAND_DIVE_NEG_Z: return G::ANIM_WB_DIVE_LEFT;
    case STATE_FOREHAND_DIVE_POS_Z:
    case STATE_BACKHAND_DIVE_POS_Z: return G::ANIM_WB_DIVE_RIGHT;
    case STATE_KNOCKED_DOWN: return G::ANIM_WB_GET_HIT;
    case STATE_POINT_WON: return G::ANIM_WB_WIN;
    case STATE_POINT_LOST: return G::ANIM_WB_LOSS;
    case STATE_CELEBRATING: return mCelebrationAnim;
  }
  return G::ANIM_DB_IDLE;
}

void WallballCharacter::SetCharacterAnimation(bool force) {
  AnimationState* a = mCharacter != nullptr && mCharacter->mAnimationReady ? mCharacter->mAnimation : nullptr;
  if (a == nullptr) return;
  const AnimStates want = StateAnimation();
  if (want == kNoAnimation) return;
  if (mState == STATE_READY || mState == STATE_GET_READY) {
    if (a->GetCurrentState() != want) {
      a->SetNextAnimState(want, 1.0f, true, -1);
      // Starts the idle at one of five points from 0 to 0.8, so that waiting kids need not move in
      // step.
      a->SetStateTime(hmfClamp(0.2f * static_cast<float>(hmRandRange(0, 4)), 0.0f, 1.0f));
    }
    mRequestedAnim = want;
    return;
  }
  // Asks again if the animation has moved on by itself while the state still wants the old one; an
  // unchanged request is left alone.
  if (!force && want == mRequestedAnim && a->GetCurrentState() == want) return;
  a->SetNextAnimState(want, 1.0f, force, -1);
  mRequestedAnim = want;
}

hmMatrix4 WallballCharacter::GetHeldBallMatrix(int bone) const {
  hmMatrix4 m;
  AnimationState* a = mCharacter != nullptr && mCharacter->mAnimationReady ? mCharacter->mAnimation : nullptr;
  if (a != nullptr && a->GetBoneMatrices() != nullptr) {
    hmMatrix4 b;
    a->GetCurrentBonePos(bone, b);
    // The bone's matrix is relative to the character, so the world matrix is applied after it.
    hmMult(b, mCharacter->mWorldMatrix, m);
    return m;
  }
  // Without a skeleton the ball sits in front of the kid at hand height.
  const hmVector3 p = GetPos();
  const hmVector3 ahead = mCourt != nullptr ? mCourt->DirToWorld(hmVector3(1.0f, 0.0f, 0.0f)) : hmVector3(1, 0, 0);
  hmMatrix4FromTranslation(hmVector3(p.x + kHoldAhead * ahead.x, p.y + kHoldUp, p.z + kHoldAhead * ahead.z), m);
  return m;
}

void WallballCharacter::TriggerPositiveEffect() {
  if (gPartFxManager != nullptr) {
    hmVector3 at = GetPos();
    at.y += kPositiveHeight;
    gPartFxManager->DestroyPartFx(gPartFxManager->CreatePartFx("bk_wallball_positive", at), kPositiveMs);
  }
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(30), 0, 100);
}

// Works the player's arrow through three states: 0 is none, 1 is on and 2 is fading. Switching on
// during a fade keeps the existing arrow and restarts its time.
void WallballCharacter::SetControlIndicatorActive(bool on, int ms) {
  if (mPlayer < 0) return;
  if (mIndicatorState == 0 && on) {
    if (gPartFxManager != nullptr) {
      char name[40];
      std::snprintf(name, sizeof name, "bk_wallball_ready_arrow_%d", mPlayer + 1);
      hmVector3 at = GetPos();
      at.y += kArrowHeight;
      mReadyArrow = gPartFxManager->CreatePartFx(name, at);
    }
    mIndicatorState = 1;
    mIndicatorTimer = 0;
    mIndicatorDuration = ms;
    PlaySpeakerSound(1);
  } else if (mIndicatorState == 1 && !on) {
    mIndicatorState = 2;
    mIndicatorTimer = 0;
  } else if (mIndicatorState == 2 && on) {
    mIndicatorState = 1;
    mIndicatorTimer = 0;
    mIndicatorDuration = ms;
  }
}

void WallballCharacter::UpdateControlIndicator(int ms) {
  mIndicatorTimer += ms;
  // A duration of zero or less sets no limit, and the arrow then stays until it is switched off.
  if (mIndicatorState == 1 && mIndicatorDuration > 0 && mIndicatorTimer >= mIndicatorDuration) {
    mIndicatorState = 2;
    mIndicatorTimer = 0;
  } else if (mIndicatorState == 2 && mIndicatorTimer >= kArrowFadeMs) {
    ClearControlIndicator();
    return;
  }
  if (mIndicatorState == 0 || gPartFxManager == nullptr) return;
  if (PartFx* fx = gPartFxManager->GetPartFx(mReadyArrow)) {
    hmVector3 at = GetPos();
    at.y += kArrowHeight;
    fx->SetPos(at);
    // The scale is 0 in state 1 and climbs to 1 over the 250 ms of state 2, passing 0.5 at 125.
    fx->SetScale(mIndicatorState == 1 ? 0.0f : static_cast<float>(mIndicatorTimer) / kArrowFadeMs);
  }
}

void WallballCharacter::ClearControlIndicator() {
  mIndicatorState = 0;
  mIndicatorTimer = 0;
  if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mReadyArrow, 0);
  mReadyArrow = GUID_BAD;
}

void WallballCharacter::SetMegaHitEffect() {
  if (gPartFxManager == nullptr) return;
  // The previous effect goes first, as its handle is about to be overwritten.
  gPartFxManager->DestroyPartFx(mMegaEffect, 0);
  char name[32];
  std::snprintf(name, sizeof name, "bk_wallball_mega_%d", mPlayer);
  mMegaEffect = gPartFxManager->CreatePartFx(name, GetPos());
  // Starts with its emitters off; Update switches them on whenever a mega hit is available.
  if (PartFx* fx = gPartFxManager->GetPartFx(mMegaEffect)) fx->EnableEmitters(false);
}

void WallballCharacter::UpdateIndicator(int, bool force) {
  const int level = mMeter.GetLevel();
  // The texture is looked up by name only when the level changes, or when forced because the
  // player number may have changed.
  if (level == mShownLevel && !force) return;
  mShownLevel = level;
  if (mPlayer < 0 || mTextures == nullptr) return;
  char name[32];
  std::snprintf(name, sizeof name, "wallball_mega_%d%d", mPlayer, level);
  mIndicatorTexture = mTextures->GetTar(name);
}

// Draws the power meter as a square of side 1 lying on the floor under the kid, turned by the
// angle between camera and court.
void WallballCharacter::DrawIndicator() {
  if (mPlayer < 0 || mIndicatorDrawer == nullptr || mIndicatorTexture == nullptr || mCharacter == nullptr) return;
  const float a = mCameraToCourtAngle, h = 0.5f;
  const hmVector3 u(h * std::sin(a), 0.0f, h * std::cos(a));
  const hmVector3 v(h * std::sin(a + kPi / 2.0f), 0.0f, h * std::cos(a + kPi / 2.0f));
  hmMatrix4 model;
  WorldCameraView::CalcRenderingModelMatrix(GetPos(), model);
  MATRIX4 m;
  std::memcpy(&m, &model, sizeof m);
  VornGL::DrawTextured& d = *mIndicatorDrawer;
  d.SetTexture(mIndicatorTexture);
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(d.GetState());
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  // The square is see-through and should not hide things drawn after it, so it leaves the depth
  // buffer alone.
  state->SetZWritesEnable(false);
  d.SetModelMatrix(m);
  const VornGL::Colour white(255, 255, 255, 255);
  const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
  d.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  // The corners run from -1 to 1 along both axes and map to texture coordinates 0 to 1. At angle 0
  // the first one lands at x -0.5, z -0.5 with texture point 0, 0. The height of 0.03 keeps the
  // square from flickering against the floor.
  for (const auto& k : corners)
    d.AddVertex(COORD3(u.x * k[0] + v.x * k[1], 0.03f, u.z * k[0] + v.z * k[1]), white,
                COORD2{(k[0] + 1.0f) / 2.0f, (k[1] + 1.0f) / 2.0f});
  d.End();
}

void WallballCharacter::PlayGruntSfx(int chance) const {
  // The chance is a percentage: 40 lets the draws 0 to 39 through, and 100 lets every draw
  // through.
  if (hmRandRange(0, 99) >= chance) return;
  PlayGameSound(mCharacter != nullptr && mCharacter->mState.mGender != 0 ? 8 : 7);
}

void WallballCharacter::PlayMegaGruntSfx(int chance) const {
  if (hmRandRange(0, 99) >= chance) return;
  PlayGameSound(mCharacter != nullptr && mCharacter->mState.mGender != 0 ? 10 : 9);
}

void WallballCharacter::PlayGameSound(int sfx) const {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), mAzimuth, 100);
}

void WallballCharacter::PlaySpeakerSound(int sfx) const {
  // The sound comes from the player's own remote, which a computer kid does not have.
  if (mPlayer < 0) return;
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(mPlayer, static_cast<AUDIOWIIMOTESFX>(sfx), 4096);
}

void WallballCharacter::GenerateControllerRumble(int ms, float strength) const {
  if (mPlayer < 0) return;
  if (Controller* pad = Controller::Get(mPlayer)) pad->StartRumble(ms, strength);
}

void WallballCharacter::GenerateCameraShake(int ms, float magnitude) const {
  if (mPlayer < 0) return;
  if (CameraManager* cams = CameraManager::Get())
    if (Camera* cam = cams->GetCamera(0)) cam->Shake(ms, magnitude);
}
