/*
 * Plays one kid by feeding it the same kinds of input events for catching, dodging, throwing,
 * boosting and moving. Update runs the timers and rolls the dice, and EvaluateCompulsions turns
 * those results into one compulsion. That compulsion's Think sends the inputs until HasExpired
 * reports that it is over. Reactions to incoming balls and boost windows are rolled once and
 * stored, so their chances do not add up over updates. Percentages and waits sit in mInfo, which
 * SetDifficultyLevel fills and the compulsions read through a pointer.
 */
#include "minigames/teamball/dodgeballai.h"

#include "core/db.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"

namespace {

// These objects pass the size of the entity and of each compulsion class to the trackers during
// static initialisation.
ZizizurEvor::AIEntitySizeTracker sEntitySize(static_cast<int>(sizeof(DodgeballAIEntity)));
ZizizurEvor::CompulsionSizeTracker sReactSize(static_cast<int>(sizeof(DodgeballReactCompulsion)));
ZizizurEvor::CompulsionSizeTracker sBoostSize(static_cast<int>(sizeof(DodgeballBoostCompulsion)));
ZizizurEvor::CompulsionSizeTracker sThrowSize(static_cast<int>(sizeof(DodgeballThrowCompulsion)));
ZizizurEvor::CompulsionSizeTracker sFakeSize(static_cast<int>(sizeof(DodgeballReactToFakeCompulsion)));
ZizizurEvor::CompulsionSizeTracker sIdleSize(static_cast<int>(sizeof(DodgeballIdleCompulsion)));

bool IsGameState(const MGDodgeball* g) { return g != nullptr && g->mGameState == Minigame::MGSTATE_GAME; }

// Percentages by speed class; any other class always says yes.
bool RollBySpeed(const uint8_t (&table)[4], int speed) {
  // Also keeps the index inside the four-entry table.
  if (speed < 0 || speed > 3) return true;
  return DodgeballAIEntity::Roll(table[speed]);
}

// Each row feeds ScaleRepulsionVector: full strength up to the near distance, nothing from the far
// one on. The loose ball has the largest strength, so close by it outweighs a single thrower or
// teammate.
constexpr float kTeammateNear = 2.0f, kTeammateFar = 3.5f, kTeammateStrength = 1.0f;
constexpr float kThrowerNear = 1.5f, kThrowerFar = 4.0f, kThrowerStrength = 2.0f;
constexpr float kBallNear = 0.0f, kBallFar = 7.5f, kBallStrength = 5.0f;
constexpr float kWallNear = 0.0f, kWallFar = 2.0f, kWallStrength = 1.0f;
// Squared lengths the summed push must reach: 0.25 for a moving kid, about 0.63 for a standing
// one. The gap keeps a kid from stopping and starting around a single threshold.
constexpr float kMovingStopSq = 0.0625f, kStandingStopSq = 0.4f;

}  // namespace

DodgeballAIEntity::DodgeballAIEntity(Character* character) : AIEntity(character) {}

DodgeballAIEntity::~DodgeballAIEntity() = default;

// The draw runs from 0 to 99, so 0 percent never succeeds and 100 always does.
bool DodgeballAIEntity::Roll(int percent) { return AIRand(0, 99) < percent; }

// Needs mGame to be set. The reset comes first, so without a collection the entity keeps default
// values plus the level. Each key names an array with one entry per difficulty level, and the
// four-entry tables are ordered by speed class for RollBySpeed.
void DodgeballAIEntity::SetDifficultyLevel(Enums::MiniGameDifficultyLevel level) {
  mInfo.Reset();
  mInfo.mLevel = level;
  const char* collection = mGame != nullptr ? mGame->GetTunablesCollectionName() : nullptr;
  bkDBCollection* db = collection != nullptr ? bkIDatabase::GetCollection(MGDodgeball::kClassName, collection) : nullptr;
  if (db == nullptr) return;
  const int i = static_cast<int>(level);
  auto u8 = [&](const char* key) { return db->GetUInt8FromArray(key, i); };
  mInfo.mMovementMultiplier = db->GetFloatFromArray("ai_movement_multiplier", i);
  mInfo.mCatch[0] = u8("ai_normal_catch_percentage");
  mInfo.mCatch[1] = u8("ai_power_catch_percentage");
  mInfo.mCatch[2] = u8("ai_power_upgrade_catch_percentage");
  mInfo.mCatch[3] = u8("ai_mega_catch_percentage");
  mInfo.mBobbleCatch = u8("ai_bobble_catch_percentage");
  mInfo.mBobbleCatchDrop = u8("ai_bobble_catch_drop_percentage");
  mInfo.mBlock[0] = u8("ai_normal_block_percentage");
  mInfo.mBlock[1] = u8("ai_power_block_percentage");
  mInfo.mBlock[2] = u8("ai_power_upgrade_block_percentage");
  mInfo.mBlock[3] = u8("ai_mega_block_percentage");
  mInfo.mDodge[0] = u8("ai_normal_dodge_percentage");
  mInfo.mDodge[1] = u8("ai_power_dodge_percentage");
  mInfo.mDodge[2] = u8("ai_power_upgrade_dodge_percentage");
  mInfo.mDodge[3] = u8("ai_mega_dodge_percentage");
  mInfo.mFakeThrow = u8("ai_fake_throw_percentage");
  mInfo.mPowerThrow = u8("ai_power_throw_percentage");
  mInfo.mPowerUpgradeThrow = u8("ai_power_upgrade_throw_percentage");
  mInfo.mMegaThrow = u8("ai_mega_throw_percentage");
  mInfo.mTarget = u8("ai_target_percentage");
  mInfo.mThrowMinWait = db->GetUInt16FromArray("ai_throw_min_wait", i);
  mInfo.mThrowMaxWait = db->GetUInt16FromArray("ai_throw_max_wait", i);
  mInfo.mBoostAttempt = u8("ai_boost_attempt_percentage");
  mInfo.mGoodBoost = u8("ai_good_boost_percentage");
  mInfo.mReactToFake = u8("ai_react_to_fake_percentage");
  mInfo.mFakeDetectionRadius = db->GetFloatFromArray("ai_fake_detection_radius", i);
  bkIDatabase::DestroyCollection(db);
}

// Draws how long before impact the kid reacts, from the kid's own catch or dodge window. The
// margin trims both ends, so the draw stays off the window's edges.
float DodgeballAIEntity::CalculateResponseTime(bool catchOrBlock) const {
  int from = 0, to = 0;
  if (catchOrBlock)
    mKid->GetCatchWindow(from, to);
  else
    mKid->GetDodgeWindow(from, to);
  return static_cast<float>(AIRand(from + kReactMargin, to - kReactMargin));
}

// A good boost falls inside the good window. A bad one lands just after or just before it, by coin
// toss, at most 100 ms away and within the total window. With good 400-600 and total 200-650, late
// ones fall in 600-650 and early ones in 300-400.
int DodgeballAIEntity::CalculateBoostTime(bool good) const {
  int goodFrom = 0, goodTo = 0, totalFrom = 0, totalTo = 0;
  mGame->GetGoodBoostWindow(goodFrom, goodTo);
  mGame->GetTotalBoostWindow(totalFrom, totalTo);
  int t;
  if (good) {
    t = AIRand(goodFrom, goodTo);
  } else if (AIRand(0, 1) == 0) {
    const int last = goodTo + 100 < totalTo ? goodTo + 100 : totalTo;
    t = AIRand(goodTo, last);
  } else {
    const int first = goodFrom - 100 > totalFrom ? goodFrom - 100 : totalFrom;
    t = AIRand(first, goodFrom);
  }
  return t < 0 ? 0 : t;
}

// Rolls the reaction to a ball once, when it is first seen flying at this kid. The entry lasts
// until the flight ends or the target changes; rolling at each update would turn even a small
// chance into a near certainty.
void DodgeballAIEntity::WatchBalls() {
  for (int i = 0; i < kNumBalls; ++i) {
    const Dodgeball* ball = mGame->GetBall(i);
    BallWatch& w = mWatch[i];
    if (ball == nullptr || !ball->IsInFlight() || ball->GetTarget() != mKid) {
      w = BallWatch();
      continue;
    }
    if (w.mBall == ball) continue;
    w.mBall = ball;
    const int speed = ball->GetSpeed();
    w.mCatchOrBlock = false;
    if (mGame->CatchingIsAllowed()) {
      // With a ball in hand the reaction is a block, which needs the team's ability; with empty
      // hands it is a catch.
      if (mKid->HasBall())
        w.mCatchOrBlock = mGame->CharacterHasBlockAbility(mKid->GetTeam()) && RollBySpeed(mInfo.mBlock, speed);
      else
        w.mCatchOrBlock = RollBySpeed(mInfo.mCatch, speed);
    }
    w.mDodge = RollBySpeed(mInfo.mDodge, speed);
    // Catching or blocking takes precedence over dodging. The value -1 marks a throw the kid will
    // not react to, and EvaluateCompulsions skips it.
    w.mResponseTime = w.mCatchOrBlock ? CalculateResponseTime(true) : w.mDodge ? CalculateResponseTime(false) : -1.0f;
  }
}

void DodgeballAIEntity::Update(int ms) {
  if (mKid == nullptr || mGame == nullptr) return;
  mFakeClock += ms;
  WatchBalls();
  // mHeldBall records that the wait was already drawn for this ball. Losing the ball clears it, so
  // the next one gets a new wait.
  if (mKid->HasBall()) {
    if (!mHeldBall) {
      mHeldBall = true;
      mThrowWait = AIRand(mInfo.mThrowMinWait, mInfo.mThrowMaxWait);
    } else if (mThrowWait > 0) {
      mThrowWait -= ms;
      if (mThrowWait < 0) mThrowWait = 0;
    }
  } else {
    mHeldBall = false;
    mThrowWait = 0;
  }
  if (mBoostCountdown > 0) {
    mBoostCountdown -= ms;
    if (mBoostCountdown < 0) mBoostCountdown = 0;
  }
  // mBoostDecided allows one decision per window; the closing window clears it. The countdown is
  // drawn even if the attempt roll fails, and mBoostAttempt then keeps it from having an effect.
  if (mGame->IsBoostWindowPending()) {
    if (!mBoostDecided && mGame->CharacterHasBoostAbility(mKid->GetTeam())) {
      mBoostDecided = true;
      mBoostAttempt = Roll(mInfo.mBoostAttempt);
      mBoostGood = Roll(mInfo.mGoodBoost);
      mBoostCountdown = CalculateBoostTime(mBoostGood);
    }
  } else {
    mBoostDecided = mBoostAttempt = mBoostGood = false;
    mBoostCountdown = 0;
  }
  // While a reaction to a fake is pending, opponents are not scanned and their cooldowns stand
  // still. EvaluateCompulsions clears the flag when it starts the reaction.
  if (mReacting) {
    if (mReactionCountdown > 0) {
      mReactionCountdown -= ms;
      if (mReactionCountdown < 0) mReactionCountdown = 0;
    }
    return;
  }
  const int other = 1 - mKid->GetTeam();
  for (int i = 0; i < kNumOpponents; ++i) {
    if (mFakeCooldown[i] > 0) {
      mFakeCooldown[i] -= ms;
      continue;
    }
    const DodgeballCharacter* opp = mGame->GetDodgeballCharacter(other, i);
    if (opp == nullptr || opp->GetCharacter() == nullptr) continue;
    if (opp->GetState() != DodgeballCharacter::STATE_THROW || opp->GetThrowSpeedClass() != DODGEBALL_THROW_FAKE)
      continue;
    if (hmDistanceXZ(opp->GetPos(), mKid->GetPos()) > mInfo.mFakeDetectionRadius) continue;
    if (Roll(mInfo.mReactToFake)) {
      mReacting = true;
      mReactionCountdown = AIRand(50, 120);
    }
    // Set whether or not the roll succeeded, so one fake throw is not rolled for again at each
    // update while it lasts.
    mFakeCooldown[i] = AIRand(800, 1400);
  }
}

// Tries the choices in a fixed order and returns the first that outranks the given priority and
// whose condition holds, or null if there is none. Idle movement comes last, as the fallback
// during play.
Compulsion* DodgeballAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  if (mKid == nullptr || mGame == nullptr) return nullptr;
  const bool game = IsGameState(mGame);
  // A reaction starts when the time to impact drops below the drawn response time plus the margin.
  // Both flags may be set; the compulsion then catches or blocks and ignores the dodge.
  if (game && priority < kReactPriority)
    for (const BallWatch& w : mWatch)
      if (w.mBall != nullptr && w.mResponseTime >= 0.0f &&
          static_cast<float>(w.mBall->GetTargetImpactTime()) < w.mResponseTime + kReactMargin)
        return NewCompulsion<DodgeballReactCompulsion>(this, mKid, &mInfo, mGame, w.mBall, w.mCatchOrBlock, w.mDodge);
  // Boosting is also possible in the countdown, so it is checked before the test that rules out
  // everything else outside play.
  const bool countdown = mGame->mGameState == Minigame::MGSTATE_COUNTDOWN;
  if ((game || countdown) && priority < kBoostPriority && mBoostAttempt && mBoostCountdown <= 0) {
    // One window gives one boost: mBoostDecided stays set, so no new roll follows.
    mBoostAttempt = false;
    return NewCompulsion<DodgeballBoostCompulsion>(this, mKid, &mInfo, mGame, mBoostGood);
  }
  if (!game) return nullptr;
  // mThrowWait is also 0 before Update has drawn a wait. Testing mHeldBall keeps the kid from
  // throwing the instant it gets a ball.
  if (priority < kThrowPriority && mKid->HasBall() && mHeldBall && mThrowWait <= 0) {
    bool fake = false;
    // The clock restarts when a fake is chosen, so a failed roll leaves the next throw free to try
    // again. Activate still checks the team's ability.
    if (mFakeClock > kFakeInterval && Roll(mInfo.mFakeThrow)) {
      fake = true;
      mFakeClock = 0;
    }
    return NewCompulsion<DodgeballThrowCompulsion>(this, mKid, &mInfo, mGame, fake);
  }
  if (priority < kReactToFakePriority && mReacting && mReactionCountdown <= 0) {
    mReacting = false;
    return NewCompulsion<DodgeballReactToFakeCompulsion>(this, mKid, &mInfo, mGame);
  }
  if (priority < kIdlePriority) return NewCompulsion<DodgeballIdleCompulsion>(this, mKid, &mInfo, mGame);
  return nullptr;
}

// Gives a push along v that fades linearly between the two distances, which must differ. For a
// thrower (1.5 to 4, strength 2) at 2.75 m the weight is 0.5 and the push 1. A zero vector has no
// direction and gives no push.
hmVector3 DodgeballAIEntity::ScaleRepulsionVector(const hmVector3& v, float nearDistance, float farDistance,
                                                  float strength) {
  const hmVector3 zero(0.0f, 0.0f, 0.0f);
  const float d = hmMagnitudeXZ(v);
  if (d <= 0.0f) return zero;
  const float t = hmfClamp((d - nearDistance) / (farDistance - nearDistance), 0.0f, 1.0f);
  const float w = 1.0f - t;
  if (w < 0.001f) return zero;
  hmVector3 out;
  hmNormalize(v, out);
  hmScale(out, w * strength, out);
  return out;
}

// Sums the pushes from teammates, armed opponents and walls with the pull of a loose ball. Returns
// false and leaves out untouched when the sum is too weak to be worth a move.
bool DodgeballAIEntity::CalculateMoveDirection(hmVector3* out) const {
  if (mKid == nullptr || mGame == nullptr) return false;
  const hmVector3 own = mKid->GetPos();
  hmVector3 sum(0.0f, 0.0f, 0.0f);
  auto add = [&sum](const hmVector3& v) { hmAdd(sum, v, sum); };
  const int team = mKid->GetTeam();
  for (int t = 0; t < MGDodgeball::kNumTeams; ++t)
    for (int i = 0; i < mGame->GetTeamSize(t); ++i) {
      const DodgeballCharacter* k = mGame->GetDodgeballCharacter(t, i);
      if (k == nullptr || k == mKid || k->GetCharacter() == nullptr || !k->IsOnCourt()) continue;
      hmVector3 v;
      if (t == team) {
        hmSub(own, k->GetPos(), v);
        add(ScaleRepulsionVector(v, kTeammateNear, kTeammateFar, kTeammateStrength));
      } else if (k->HasBall()) {
        // Opponents with empty hands do not push at all.
        hmSub(own, k->GetPos(), v);
        add(ScaleRepulsionVector(v, kThrowerNear, kThrowerFar, kThrowerStrength));
      }
    }
  if (!mKid->HasBall())
    if (const Dodgeball* ball = mGame->RequestLooseBall(mKid, team)) {
      hmVector3 v;
      // Subtracted the other way round than for kids, so the same function attracts. The pull
      // grows on approach: 2.5 at 3.75 m, 4 at 1.5 m.
      hmSub(ball->GetPos(), own, v);
      add(ScaleRepulsionVector(v, kBallNear, kBallFar, kBallStrength));
    }
  if (const DodgeballCourt* court = mGame->GetCourt())
    for (int w = 0; w < 4; ++w)
      add(ScaleRepulsionVector(court->GetWallRepulsionVector(&own, team, static_cast<DodgeballCourtWall>(w)), kWallNear,
                               kWallFar, kWallStrength));
  const float lengthSq = hmMagnitudeSquaredXZ(sum);
  if (lengthSq < (mKid->IsMoving() ? kMovingStopSq : kStandingStopSq)) return false;
  if (out != nullptr) hmNormalizeXZ(sum, *out);
  return true;
}

bool DodgeballCompulsion::InGameState() const { return IsGameState(mGame); }

// The compulsion ends as soon as the ball is no longer a throw at this kid. Before acting it
// simply waits; afterwards it lasts until the catch or dodge is finished.
bool DodgeballReactCompulsion::HasExpired(AIThinkLoD) {
  if (!InGameState() || mBall == nullptr || !mBall->IsInFlight() || mBall->GetTarget() != mKid) return true;
  if (!mActed) return false;
  if (mCatchOrBlock) return mKid->IsDoneCatching();
  if (mDodge) return mKid->GetState() != DodgeballCharacter::STATE_DODGE || mKid->IsActionDone();
  return false;
}

bool DodgeballReactCompulsion::Think(int) {
  if (mCatchOrBlock) {
    if (!mActed) {
      mKid->AddCatchInputEvent(DodgeballAIEntity::Roll(mInfo->mBobbleCatch) ? DODGEBALL_CATCH_BOBBLE
                                                                            : DODGEBALL_CATCH_CLEAN);
      // The kid may not take the catch right away, so its state decides whether this counts as
      // done. Until then the input is sent again, with a new bobble roll.
      mActed = mKid->GetState() == DodgeballCharacter::STATE_CATCH;
    }
  } else if (mDodge) {
    if (!mActed) {
      mKid->AddDodgeInputEvent(AIRand(0, 1) == 0);
      mActed = true;
    }
  } else {
    mKid->AddMoveInputEvent(nullptr, 0.0f);
  }
  return false;
}

bool DodgeballBoostCompulsion::HasExpired(AIThinkLoD) {
  if (mGame == nullptr || !mGame->IsBoostWindowPending() || mKid->IsOut()) return true;
  // Before the first input the kid is not in the boost state either; without mStarted the
  // compulsion would expire before it began.
  return mStarted && mKid->GetState() != DodgeballCharacter::STATE_BOOST;
}

bool DodgeballBoostCompulsion::Think(int) {
  if (mKid->GetState() == DodgeballCharacter::STATE_BOOST) {
    mStarted = true;
  } else if (!mStarted) {
    mKid->AddBoostInputEvent(mGood);
    mStarted = mKid->GetState() == DodgeballCharacter::STATE_BOOST;
  }
  return false;
}

// Fixes the kind of throw and the target once, so Think merely sends them. A fake needs both the
// entity's choice and the team's ability, and the two modes tested first have no fakes.
void DodgeballThrowCompulsion::Activate() {
  Compulsion::Activate();
  const DodgeballAIDifficultyInfo& info = *mInfo;
  const int team = mKid->GetTeam();
  mFake = false;
  mForced = false;
  mSpeed = DODGEBALL_THROW_NORMAL;
  const MGDodgeball::GamePlayType type = mGame->GetGamePlayType();
  if (type == MGDodgeball::TIME_SURVIVE || type == MGDodgeball::DODGE_N_BALLS) {
    // Each roll happens only if the one before failed. Percentages of 10, 20 and 50 give mega 10%,
    // upgrade 18%, power 36% and normal 36%. Meter and abilities play no part here.
    if (DodgeballAIEntity::Roll(info.mMegaThrow))
      mSpeed = DODGEBALL_THROW_MEGA;
    else if (DodgeballAIEntity::Roll(info.mPowerUpgradeThrow))
      mSpeed = DODGEBALL_THROW_POWER_UPGRADE;
    else if (DodgeballAIEntity::Roll(info.mPowerThrow))
      mSpeed = DODGEBALL_THROW_POWER;
    mForced = mSpeed != DODGEBALL_THROW_NORMAL;
  } else if (mFakeAllowed && mGame->CharacterHasFakeThrowAbility(team)) {
    mFake = true;
  } else {
    const DodgeballPowerMeter& meter = mKid->GetPowerMeter();
    // The meter and abilities select one tier, which gets a single roll. A failed roll means a
    // normal throw, not a try at the next tier down.
    if (meter.IsFull() && mGame->CharacterHasMegaThrowAbility(team)) {
      if (DodgeballAIEntity::Roll(info.mMegaThrow)) mSpeed = DODGEBALL_THROW_MEGA;
    } else if (meter.GetPower() > 0 && mGame->CharacterHasPowerThrowUpgradeAbility(team)) {
      if (DodgeballAIEntity::Roll(info.mPowerUpgradeThrow)) mSpeed = DODGEBALL_THROW_POWER_UPGRADE;
    } else if (meter.GetPower() > 0 && mGame->CharacterHasPowerThrowAbility(team)) {
      if (DodgeballAIEntity::Roll(info.mPowerThrow)) mSpeed = DODGEBALL_THROW_POWER;
    }
  }
  mTarget = DodgeballAIEntity::Roll(info.mTarget) ? AIRand(0, 1) : DODGEBALL_TARGET_NEAREST;
}

bool DodgeballThrowCompulsion::HasExpired(AIThinkLoD) {
  if (!InGameState() || mKid->IsOut()) return true;
  // Before the throw, losing the ball ends the compulsion. Once it has started the ball is meant
  // to leave the hand, so the kid's state decides instead.
  if (!mStarted) return !mKid->HasBall();
  return mKid->GetState() != DodgeballCharacter::STATE_THROW || mKid->IsActionDone();
}

bool DodgeballThrowCompulsion::Think(int) {
  // Waits for a catch or block in progress to finish. mStarted then makes sure the input is sent
  // once.
  if (mStarted || !mKid->IsDoneCatching()) return false;
  mStarted = true;
  const DodgeballTarget target = static_cast<DodgeballTarget>(mTarget);
  // A forced throw names its speed class. An unforced one says only whether power is wanted and
  // leaves the class to the meter.
  if (mFake)
    mKid->AddFakeThrowInputEvent();
  else if (mForced)
    mKid->AddThrowInputEvent(true, target, static_cast<DodgeballThrowSpeed>(mSpeed));
  else
    mKid->AddThrowInputEvent(mSpeed != DODGEBALL_THROW_NORMAL, target, DODGEBALL_THROW_FROM_METER);
  return false;
}

bool DodgeballReactToFakeCompulsion::HasExpired(AIThinkLoD) {
  if (!InGameState() || mKid->IsOut()) return true;
  if (!mActed) return false;
  // Either reaction may have been sent, so both the dodge and the catch must be over before this
  // ends.
  const bool unfinishedDodge = mKid->GetState() == DodgeballCharacter::STATE_DODGE && !mKid->IsActionDone();
  return !unfinishedDodge && mKid->IsDoneCatching();
}

bool DodgeballReactToFakeCompulsion::Think(int) {
  if (mActed) return false;
  mActed = true;
  // A kid with a ball answers the fake with a catch input, and one without dodges with a random
  // choice of side.
  if (mKid->HasBall())
    mKid->AddCatchInputEvent(DODGEBALL_CATCH_BY_TIMING);
  else
    mKid->AddDodgeInputEvent(AIRand(0, 1) == 0);
  return false;
}

bool DodgeballIdleCompulsion::HasExpired(AIThinkLoD) {
  return !InGameState() || mKid->IsOut() || mGame->GetCourt() == nullptr;
}

bool DodgeballIdleCompulsion::Think(int) {
  hmVector3 dir;
  // The cast holds because EvaluateCompulsions passes the entity itself as owner. The direction is
  // worked out anew at each think, so the kid adapts as others move.
  if (static_cast<DodgeballAIEntity*>(mOwner)->CalculateMoveDirection(&dir))
    mKid->AddMoveInputEvent(&dir, mInfo->mMovementMultiplier);
  else
    mKid->AddMoveInputEvent(nullptr, 0.0f);
  return false;
}
