/*
 * Walks a kid to its place beside the pole and chooses the computer player's swings. An evaluation
 * during play offers a walk if the kid is out of place, otherwise a hit if the ball is in its
 * half. The hit rolls its angle and type once, on activation, from the ball's state, the tunables
 * and the chances read at initialisation. After that it only compares the ball's angle with the
 * chosen one and writes the outcome into the running game.
 */
#include "minigames/court/tetherballai.h"

#include <new>

#include "core/db.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/court/tetherball.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "engine/animstate/animationstate.h"
#include "world/character.h"

namespace {

const ZizizurEvor::AIEntitySizeTracker kEntitySize(sizeof(TetherballAIEntity));
const ZizizurEvor::CompulsionSizeTracker kMoveSize(sizeof(TetherballMoveCompulsion));
const ZizizurEvor::CompulsionSizeTracker kHitSize(sizeof(TetherballHitCompulsion));

constexpr float kWindowShare = 0.83f;
constexpr int kEarlyFar = 800, kEarlyNear = 150;  // milliradians outside the window
constexpr float kSwingReach = 0.15f;

// The ball's half for this sign: from the pole angle up to the pole angle + pi
// for a positive sign, the other half otherwise.
bool InHalf(const Tetherball* ball, float poleAngle, float sign) {
  // Without a ball no half is occupied, so no hit is offered and a running one expires.
  if (ball == nullptr) return false;
  const hmAngle end = hmAngle(poleAngle + kTetherballPi);
  return ball->mAngle.IsBetween(hmAngle(poleAngle), end, sign < 0.0f);
}

void ReadWindows(const char* collection, float pre[3], float post[3], float apre[3], float apost[3]) {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_tetherball", collection);
  // A missing collection leaves the arrays as they were, which for a new hit compulsion means
  // zero-width windows.
  if (c == nullptr) return;
  ReadTetherballHitWindows(c, pre, post, apre, apost);
  bkIDatabase::DestroyCollection(c);
}

}  // namespace

MGTetherball* RunningTetherball() {
  return gWorld != nullptr ? static_cast<MGTetherball*>(gWorld->GetTetherballMinigame()) : nullptr;
}

void TetherballAIEntity::Initialize(bool enabled, AITetherballDifficultyType type, hmAngle poleAngle) {
  mEnabled = enabled;
  if (MGTetherball* game = RunningTetherball()) {
    if (bkDBCollection* c = bkIDatabase::GetCollection("mg_tetherball", game->GetTunablesCollectionName())) {
      // The chances are read only for an enabled kid. A disabled one is never offered a hit, so
      // its chances are not used.
      if (enabled) {
        mChances.mTooFast = c->GetUInt8FromArray("ai_toofastchance", type);
        mChances.mTooSlow = c->GetUInt8FromArray("ai_tooslowchance", type);
        mChances.mWrongHeight = c->GetUInt8FromArray("ai_wrongheightchance", type);
        mChances.mPowerHit = c->GetUInt8FromArray("ai_powerhitchance", type);
        mChances.mMegaHit = c->GetUInt8FromArray("ai_megahitchance", type);
        mChances.mPowerMessUp = c->GetUInt8FromArray("ai_powermessupfactor", type);
        mChances.mMegaMessUp = c->GetUInt8FromArray("ai_megamessupfactor", type);
      }
      bkIDatabase::DestroyCollection(c);
    }
  }
  mPoleAngle = poleAngle;
}

// The walk is tested first, so a kid out of place moves before it thinks about hitting. At a
// passed priority of 40 only a hit can still be offered, and at 50 nothing.
Compulsion* TetherballAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  MGTetherball* game = RunningTetherball();
  if (game == nullptr || !game->IsInGamePlay()) return nullptr;
  // The walk starts outside 0.002 but expires inside 0.001, so a kid that stops 0.0015 away is not
  // sent walking again.
  if (priority < kMovePriority && !IsInPosition(0.002f) && !IsSwinging()) {
    auto* move = NewCompulsion<TetherballMoveCompulsion>(this, kMovePriority);
    if (move != nullptr) move->mBall = mBall;
    return move;
  }
  if (priority < kHitPriority && mEnabled && BallInHalf(mSign)) {
    auto* hit = NewCompulsion<TetherballHitCompulsion>(this, kHitPriority);
    if (hit == nullptr) return nullptr;
    hit->mBall = mBall;
    // The compulsion takes copies, so a later change of charge or distance on the entity does not
    // alter a swing already being decided.
    hit->SetAttributes(mCentreAngle, mSign, mAccelerate, mDistance, mCharge, mPoleAngle);
    hit->SetDifficultyVariables(mChances);
    return hit;
  }
  return nullptr;
}

bool TetherballAIEntity::BallInHalf(float sign) const { return InHalf(mBall, mPoleAngle, sign); }

hmVector3 TetherballAIEntity::TargetPoint() const {
  const Character* kid = GetCharacter();
  const MGTetherball* game = RunningTetherball();
  // With no ball or game the kid's own position is the target, so the distance left to walk is
  // zero.
  if (kid == nullptr || mBall == nullptr || game == nullptr) return kid != nullptr ? kid->GetPosition() : hmVector3();
  hmVector3 at = game->ToPoleFrame(kid->GetPosition());
  const hmVector3 top = game->ToPoleFrame(mBall->mRopeTop);
  const float reach = mBall->mDesiredRadius + kRopeClearance;
  // Only x changes in the pole frame, and the kid stays on its own side. With the rope top at x 0
  // and a desired radius of 1.0 the reach is 1.55, so a kid at -2 goes to -1.55 and one at 2 to
  // 1.55.
  at.x = top.x > at.x ? top.x - reach : top.x + reach;
  return game->FromPoleFrame(at);
}

bool TetherballAIEntity::IsInPosition(float tolerance) const {
  const MGTetherball* game = RunningTetherball();
  // Outside play the answer is true, which keeps walks from starting and ends one that is running.
  if (game == nullptr || !game->IsInGamePlay() || GetCharacter() == nullptr) return true;
  return hmDistanceSquaredXZ(GetCharacter()->GetPosition(), TargetPoint()) < tolerance * tolerance;
}

bool TetherballAIEntity::IsSwinging() const {
  const Character* kid = GetCharacter();
  if (kid == nullptr || kid->mAnimation == nullptr || !kid->mAnimationReady) return false;
  switch (kid->mAnimation->GetCurrentState()) {
    case AnimationStateGraph::ANIM_TB_LOWHITNORMALEND:
    case AnimationStateGraph::ANIM_TB_LOWHITPOWEREND:
    case AnimationStateGraph::ANIM_TB_HIGHHITNORMALEND:
    case AnimationStateGraph::ANIM_TB_HIGHHITPOWEREND:
    case AnimationStateGraph::ANIM_TB_HERO_LOWHITPOWEREND:
      return true;
    default:
      return false;
  }
}

TetherballMoveCompulsion::TetherballMoveCompulsion(AIEntity* owner, unsigned char priority)
    : Compulsion(owner, priority), mEntity(static_cast<TetherballAIEntity*>(owner)) {}

bool TetherballMoveCompulsion::HasExpired(AIThinkLoD) {
  const MGTetherball* game = RunningTetherball();
  return game == nullptr || !game->IsInGamePlay() || mEntity->IsSwinging() || mEntity->IsInPosition(0.001f);
}

bool TetherballMoveCompulsion::Think(int) {
  // The movement order is given once. Later calls do nothing, and HasExpired ends the compulsion
  // on arrival or when a swing begins.
  if (mBall == nullptr || mDone) return false;
  const hmVector3 target = mEntity->TargetPoint();
  hmVector3 towards;
  hmSub(mBall->mRopeTop, target, towards);
  const hmAngle facing(towards);
  const hmTagPoint point(&target, &facing);
  mEdict.SetMovementInfo(&point, 0.001f, Enums::AI_WANDER_WALK, true);
  mDone = true;
  return true;
}

void TetherballHitCompulsion::SetAttributes(hmAngle centre, float sign, bool accelerate,
                                            MGTetherballPlayerDistance distance, unsigned charge, hmAngle poleAngle) {
  mCentreAngle = centre;
  mSign = sign;
  mAccelerate = accelerate;
  // The distance indexes arrays of three, so a value outside the enum falls back to the far zone.
  mDistance = distance >= TB_DISTANCE_NEAR && distance <= TB_DISTANCE_FAR ? distance : TB_DISTANCE_FAR;
  mCharge = charge;
  mPoleAngle = poleAngle;
}

void TetherballHitCompulsion::Activate() {
  Compulsion::Activate();
  if (MGTetherball* game = RunningTetherball())
    ReadWindows(game->GetTunablesCollectionName(), mReturnPre, mReturnPost, mAccelPre, mAccelPost);
  int messUp = 0;
  const MGTetherballHitType incoming = mBall != nullptr ? mBall->mLastHitType : TB_HIT_NONE;
  // An incoming power or mega hit adds its mess-up points to both mistimed-swing chances below.
  // Regular hits and serves add nothing.
  if (incoming == TB_HIT_LOW_TO_HIGH_POWER || incoming == TB_HIT_HIGH_TO_LOW_POWER) messUp = mChances.mPowerMessUp;
  else if (incoming == TB_HIT_MEGA) messUp = mChances.mMegaMessUp;
  const float pre = mAccelerate ? mAccelPre[mDistance] : mReturnPre[mDistance];
  const float post = mAccelerate ? mAccelPost[mDistance] : mReturnPost[mDistance];
  // Works in whole milliradians because the roll is on integers. With centre 1.0, sign +1, pre 0.5
  // and post 0.25 the range is 585 to 1207.
  int a = static_cast<int>((mCentreAngle.GetValue() - mSign * kWindowShare * pre) * 1000.0f);
  int b = static_cast<int>((mCentreAngle.GetValue() + mSign * kWindowShare * post) * 1000.0f);
  // A negative sign puts the pre side at the larger angle, so the ends are swapped to keep a as
  // the lower bound for the roll.
  if (mSign < 0.0f) {
    const int t = a;
    a = b;
    b = t;
  }
  // The second roll happens only if the first fails: two chances of 20 give 20 and 16 percent. In
  // each branch the bound nearer the window is derived from the old value before that value moves.
  // A low end of 585 becomes the range -215 to 435.
  if (AIRand(0, 99) < mChances.mTooFast + messUp) {
    b = a - kEarlyNear;
    a = a - kEarlyFar;
  } else if (AIRand(0, 99) < mChances.mTooSlow + messUp) {
    a = b + kEarlyNear;
    b = b + kEarlyFar;
  }
  mSwingAngle = static_cast<float>(AIRand(a, b)) / 1000.0f;
  const bool megaRoll = AIRand(0, 99) < mChances.mMegaHit;
  // A mega hit needs the full charge as well as the roll. If the charge is short, the ordinary
  // choice below is made instead.
  if (megaRoll && mCharge == MGTetherball::kMaxCharge) {
    mDecidedHitType = TB_HIT_MEGA;
  } else {
    const bool rightHeight = AIRand(0, 99) >= mChances.mWrongHeight;
    const bool powerRoll = AIRand(0, 99) < mChances.mPowerHit;
    const bool low = mBall == nullptr || mBall->mZone == TB_ZONE_LOW;
    // A high ball needs two charges for a power hit, a low ball one.
    const bool paid = low ? mCharge >= 1 : mCharge > 1;
    const bool power = powerRoll && paid;
    // True for a low ball judged rightly and for a high ball judged wrongly, and both give a low
    // swing. Whether power is paid for depends on the ball's real zone, not on the height chosen
    // here.
    if (low == rightHeight)
      mDecidedHitType = power ? TB_HIT_LOW_TO_HIGH_POWER : TB_HIT_LOW_REGULAR;
    else
      mDecidedHitType = power ? TB_HIT_HIGH_TO_LOW_POWER : TB_HIT_HIGH_REGULAR;
  }
}

bool TetherballHitCompulsion::Think(int) {
  const float ball = mBall != nullptr ? mBall->mAngle.GetValue() : 0.0f;
  const float gap = ball - mSwingAngle.GetValue();
  // The decided type is reported only while the ball is within 0.15 radians of the swing angle:
  // for a swing at 1.0, between 0.85 and 1.15. Otherwise it is -1, because 0 is a real hit type.
  mAttempt = hmfAbs(gap) < kSwingReach ? mDecidedHitType : -1;
  if (MGTetherball* game = RunningTetherball()) {
    game->mAIHitAttempt = mAttempt;
    game->mAIDecidedHitType = mDecidedHitType;
  }
  return false;
}

// Lasts until the ball leaves this half, so the next visit gets a new compulsion with new rolls.
bool TetherballHitCompulsion::HasExpired(AIThinkLoD) { return !InHalf(mBall, mPoleAngle, mSign); }
