/*
 * Decides what a computer footie player does and turns that into input events. Update picks a
 * routine by role, which rolls against the difficulty percentages in mInfo and sets timers and
 * triggers. EvaluateCompulsions converts a raised trigger into a compulsion of fixed priority, and
 * that compulsion's Act sends events to the player until Expired says it is finished. Decisions
 * are tied to mTrackedHitter, so a plan is rolled once and then kept rather than rolled again on
 * each update. SetDifficultyLevel has to fill mInfo before the rolls mean anything.
 */
#include "minigames/teamball/footieai.h"

#include <cmath>
#include <type_traits>

#include "core/db.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"

namespace {

ZizizurEvor::AIEntitySizeTracker sEntitySize(static_cast<int>(sizeof(FootieAIEntity)));
ZizizurEvor::CompulsionSizeTracker sPositionSize(static_cast<int>(sizeof(FootiePositionCompulsion)));
ZizizurEvor::CompulsionSizeTracker sDiveSize(static_cast<int>(sizeof(FootieDiveSaveCompulsion)));
ZizizurEvor::CompulsionSizeTracker sBlockSize(static_cast<int>(sizeof(FootieBlockCompulsion)));
ZizizurEvor::CompulsionSizeTracker sBlockShotSize(static_cast<int>(sizeof(FootieBlockShotCompulsion)));
ZizizurEvor::CompulsionSizeTracker sJuggleSize(static_cast<int>(sizeof(FootieJuggleCompulsion)));
ZizizurEvor::CompulsionSizeTracker sServeSize(static_cast<int>(sizeof(FootieServeCompulsion)));
ZizizurEvor::CompulsionSizeTracker sJumpSize(static_cast<int>(sizeof(FootieJumpCompulsion)));
ZizizurEvor::CompulsionSizeTracker sShotSize(static_cast<int>(sizeof(FootieShotCompulsion)));

constexpr float kPi = 3.14159265358979f;
// Kept squared because it is compared with hmDistanceSquared, which saves a square root.
constexpr float kNearSq = 1.5625f;  // 1.25 m

// Brings an angle into the range from 0 up to, but not including, a full turn: -0.5 becomes about
// 5.78. The second loop must follow the first, since a tiny negative angle can round to exactly a
// full turn when it is lifted.
float Wrap(float a) {
  while (a < 0.0f) a += 2.0f * kPi;
  while (a >= 2.0f * kPi) a -= 2.0f * kPi;
  return a;
}

FootieShotTarget RandomSide() { return AIRand(0, 1) == 0 ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT; }

}  // namespace

FootieAIEntity::FootieAIEntity(Character* character) : AIEntity(character) { ClearStateInformation(); }

FootieAIEntity::~FootieAIEntity() = default;

// The draw runs from 0 to 99, so 0 percent never succeeds and 100 percent always does.
bool FootieAIEntity::Roll(int percent) { return AIRand(0, 99) < percent; }

// Drops the current plan but keeps mInfo and mLastRole. A timer at -1 is idle, and a timing or
// target of NONE means nothing is planned.
void FootieAIEntity::ClearStateInformation() {
  mTrackedHitter = nullptr;
  mBlockTrigger = mBlockDecided = mBlockShotTrigger = mDiveTrigger = mFeintDecided = false;
  mJuggleTrigger = mJumpTrigger = mShotTrigger = false;
  mBlockTimer = mBlockShotTimer = mDiveTimer = mJumpDelay = -1;
  mDiveTarget = FOOTIE_TARGET_NONE;
  mJuggleTiming = mShotTiming = FOOTIE_TIMING_NONE;
}

void FootieAIEntity::SetDifficultyLevel(Enums::MiniGameDifficultyLevel level) {
  mInfo.mLevel = static_cast<int>(level);
  mInfo.mSpeedLimit = 1.0f;
  mInfo.mMissJuggle = 0;
  mInfo.mMissShot = 0;
  bkDBCollection* db = bkIDatabase::GetCollection(MGFootie::kClassName, MGFootie::GetDifficultyString(level));
  // Without a collection the percentages below keep their earlier values; just the fields set
  // above have changed.
  if (db == nullptr) return;
  auto u8 = [&](const char* key) { return db->GetUInt8FromArray(key, 0); };
  mInfo.mSaveWeak = u8("ai_save_weak_shot_percentage");
  mInfo.mSaveNormal = u8("ai_save_normal_shot_percentage");
  mInfo.mSaveStrong = u8("ai_save_strong_shot_percentage");
  mInfo.mSaveMega = u8("ai_save_mega_shot_percentage");
  mInfo.mSaveBlockShot = u8("ai_save_block_shot_percentage");
  mInfo.mFallForJumpJuggle = u8("ai_save_fall_for_jump_juggle_percentage");
  mInfo.mWrongDirection = u8("ai_save_wrong_direction_percentage");
  mInfo.mTooEarly = u8("ai_save_too_early_percentage");
  mInfo.mBlockAttempt = u8("ai_block_attempt_percentage");
  mInfo.mBlockShotAttempt = u8("ai_block_shot_attempt_percentage");
  mInfo.mServeMinWait = db->GetUInt16FromArray("ai_serve_min_wait_time", 0);
  mInfo.mServeMaxWait = db->GetUInt16FromArray("ai_serve_max_wait_time", 0);
  mInfo.mPerfectJuggle = u8("ai_perfect_juggle_percentage");
  mInfo.mGoodJuggle = u8("ai_good_juggle_percentage");
  mInfo.mBadJuggle = u8("ai_bad_juggle_percentage");
  mInfo.mPerfectShot = u8("ai_perfect_shot_percentage");
  mInfo.mGoodShot = u8("ai_good_shot_percentage");
  mInfo.mBadShot = u8("ai_bad_shot_percentage");
  mInfo.mFirstHitJuggle = u8("ai_first_hit_juggle_percentage");
  mInfo.mFirstHitShot = u8("ai_first_hit_shot_percentage");
  mInfo.mFirstHitJumpJuggle = u8("ai_first_hit_jump_juggle_percentage");
  mInfo.mSecondHitJuggle = u8("ai_second_hit_juggle_percentage");
  mInfo.mSecondHitShot = u8("ai_second_hit_shot_percentage");
  mInfo.mSecondHitJumpJuggle = u8("ai_second_hit_jump_juggle_percentage");
  mInfo.mThirdHitJuggle = u8("ai_third_hit_juggle_percentage");
  mInfo.mThirdHitShot = u8("ai_third_hit_shot_percentage");
  mInfo.mThirdHitJumpJuggle = u8("ai_third_hit_jump_juggle_percentage");
  mInfo.mSlowShot = u8("ai_slow_shot_percentage");
  mInfo.mNormalShot = u8("ai_normal_shot_percentage");
  mInfo.mFastShot = u8("ai_fast_shot_percentage");
  // The collection has to be released after the last read, and the early return above has nothing
  // to release.
  bkIDatabase::DestroyCollection(db);
}

// The progress p picks the percentages for the first, second or third hit, with limits at 0.35 and
// 0.7. One roll is then split into bands: with shot 30 and jump juggle 20, rolls 0 to 29 shoot, 30
// to 49 jump juggle, and the rest juggle.
FootieAIEntity::Decision FootieAIEntity::ChooseRandomOffensiveDecision(float p) const {
  int shot = mInfo.mThirdHitShot, jump = mInfo.mThirdHitJumpJuggle;
  if (p < 0.35f) {
    shot = mInfo.mFirstHitShot;
    jump = mInfo.mFirstHitJumpJuggle;
  } else if (p < 0.7f) {
    shot = mInfo.mSecondHitShot;
    jump = mInfo.mSecondHitJumpJuggle;
  }
  const int r = AIRand(0, 99);
  if (r < shot) return DECISION_SHOT;
  if (r < shot + jump) return DECISION_JUMP_JUGGLE;
  return DECISION_JUGGLE;
}

// Subtracting each band from the roll moves the next one down to 0. With 50 perfect, 30 good and
// 15 bad, a roll of 85 becomes 35, then 5, which is bad; 95 and above miss.
FootieTiming FootieAIEntity::ChooseRandomJuggleTiming() const {
  int r = AIRand(0, 99);
  if (r < mInfo.mPerfectJuggle) return FOOTIE_TIMING_PERFECT;
  r -= mInfo.mPerfectJuggle;
  if (r < mInfo.mGoodJuggle) return FOOTIE_TIMING_GOOD;
  r -= mInfo.mGoodJuggle;
  if (r < mInfo.mBadJuggle) return FOOTIE_TIMING_BAD;
  return FOOTIE_TIMING_MISS;
}

// Weak takes whatever the fast and normal bands leave over.
FootieShotSpeed FootieAIEntity::ChooseRandomShotSpeed() const {
  int r = AIRand(0, 99);
  if (r < mInfo.mFastShot) return FOOTIE_SHOT_STRONG;
  r -= mInfo.mFastShot;
  if (r < mInfo.mNormalShot) return FOOTIE_SHOT_NORMAL;
  return FOOTIE_SHOT_WEAK;
}

// In milliseconds. The result must stay above 0, because UpdateOffense treats a delay of 0 or less
// as no longer waiting.
int FootieAIEntity::CalculateRandomJumpDelay(bool) { return AIRand(100, 750); }

// Rolls afresh on each call, so one shot must be judged by a single call or the odds change.
bool FootieAIEntity::ShouldSaveBall(FootieShotSpeed speed) const {
  switch (speed) {
    case FOOTIE_SHOT_WEAK: return Roll(mInfo.mSaveWeak);
    case FOOTIE_SHOT_NORMAL: return Roll(mInfo.mSaveNormal);
    case FOOTIE_SHOT_STRONG: return Roll(mInfo.mSaveStrong);
    case FOOTIE_SHOT_MEGA: return Roll(mInfo.mSaveMega);
    case FOOTIE_SHOT_BLOCKSHOT: return Roll(mInfo.mSaveBlockShot);
    default: return false;
  }
}

void FootieAIEntity::Update(int ms) {
  if (mGame == nullptr || mPlayer == nullptr) return;
  if (mGame->mGameState != Minigame::MGSTATE_GAME) {
    ClearStateInformation();
    return;
  }
  // Timers and triggers belong to the old role, so a change of role discards them before the new
  // routine runs.
  if (mPlayer->GetRole() != mLastRole) {
    ClearStateInformation();
    mLastRole = mPlayer->GetRole();
  }
  switch (mPlayer->GetRole()) {
    case FOOTIE_ROLE_OFFENSE_LEFT:
    case FOOTIE_ROLE_OFFENSE_RIGHT: UpdateOffense(ms); break;
    case FOOTIE_ROLE_BLOCKER: UpdateBlocking(ms); break;
    case FOOTIE_ROLE_KEEPER: UpdateSaving(ms); break;
    default: break;
  }
}

void FootieAIEntity::UpdateOffense(int ms) {
  FootieCharacter* hitter = mGame->mNextHitter;
  FootieBall* ball = mGame->mBall;
  if (hitter == nullptr || hitter->GetState() == FootieCharacter::STATE_SERVE_READY ||
      hitter->GetState() == FootieCharacter::STATE_SERVE) {
    // Forgetting the hitter during a serve makes whoever is next count as new afterwards, even the
    // server, so a fresh plan is rolled.
    mTrackedHitter = nullptr;
    return;
  }
  // The plan is made once, when the hitter changes. A jump juggle stores a delay and a juggle
  // timing, a shot a delay and a shot timing, and a plain juggle just a timing; the code below
  // reads the plan back from those fields.
  if (hitter != mTrackedHitter) {
    ClearStateInformation();
    mTrackedHitter = hitter;
    if (hitter == mPlayer) {
      const Decision d = ChooseRandomOffensiveDecision(mGame->GetJugglePercentage());
      if (d == DECISION_JUGGLE) {
        mJuggleTiming = ChooseRandomJuggleTiming();
      } else {
        mJumpDelay = CalculateRandomJumpDelay(false);
        mPlayer->SetAIShotSpeed(ChooseRandomShotSpeed());
        if (d == DECISION_JUMP_JUGGLE)
          mJuggleTiming = ChooseRandomJuggleTiming();
        else
          mShotTiming = FOOTIE_TIMING_PERFECT;
      }
    }
  }
  if (mTrackedHitter != mPlayer || ball == nullptr) return;
  const hmVector3 me = mPlayer->GetPos();
  const hmVector3 at = ball->GetPos();
  // The delay runs on while the ball is away but is held at 100, as in 100 to 84 and back to 100.
  // If it ran out there, this branch would be skipped from then on with no jump triggered.
  if (!mPlayer->IsJumping() && mJumpDelay > 0) {
    mJumpDelay -= ms;
    if (mGame->mField->IsBallInTeamsCourt(&at, mPlayer->GetTeam())) {
      if (mJumpDelay <= 0) mJumpTrigger = true;
    } else if (mJumpDelay < 100) {
      // The jump waits for the ball to cross the middle net.
      mJumpDelay = 100;
    }
    return;
  }
  // Serves plain juggles and, once the delay is over, jump juggles. A juggle timing takes
  // precedence over a shot timing because of the return.
  if (mJuggleTiming != FOOTIE_TIMING_NONE) {
    if (hmDistanceSquared(me, at) < kNearSq && mPlayer->GetState() != FootieCharacter::STATE_JUGGLE &&
        mPlayer->ShouldJuggleNow(ball, mJuggleTiming) && ball->IsLive())
      mJuggleTrigger = true;
    return;
  }
  if (mShotTiming != FOOTIE_TIMING_NONE) {
    if (!mPlayer->IsJumping()) {
      // A ball less than 2.0 above the player's position is too low to jump for, so the shot
      // becomes a juggle with the same timing, picked up on the next update.
      if (at.y - me.y < 2.0f)
        mJuggleTiming = mShotTiming;
      else if (mGame->mField->IsBallInTeamsCourt(&at, mPlayer->GetTeam()))
        mJumpTrigger = true;
    } else if (hmDistanceSquared(me, at) < kNearSq && !mPlayer->IsShooting() &&
               mPlayer->ShouldShootNow(ball, mShotTiming) && ball->IsLive()) {
      mShotTrigger = true;
    }
  }
}

// Works as a chain: an opposing hitter's jump may start mBlockTimer, its end triggers the block
// jump, and a further roll may start mBlockShotTimer for a shot from that jump. While either timer
// runs, no new jump is judged.
void FootieAIEntity::UpdateBlocking(int ms) {
  if (mPlayer->IsPartnerControlled()) return;
  if (mBlockTimer > 0) {
    mBlockTimer -= ms;
    // A timer that lands on 0 has run out too; left at 0 it would never fire.
    if (mBlockTimer <= 0) {
      mBlockTimer = -1;
      if (!mPlayer->IsJumping()) {
        mBlockTrigger = true;
        if (Roll(mInfo.mBlockShotAttempt)) mBlockShotTimer = AIRand(180, 250);
      }
    }
    return;
  }
  if (mBlockShotTimer > 0) {
    mBlockShotTimer -= ms;
    // The follow-up exists just while the blocker is in the air; being on the ground at this point
    // cancels it.
    if (!mPlayer->IsJumping()) {
      mBlockShotTimer = -1;
    } else if (mBlockShotTimer <= 0) {
      mBlockShotTimer = -1;
      mBlockShotTrigger = true;
    }
    if (mBlockShotTimer > 0) return;
  }
  FootieCharacter* hitter = mGame->mNextHitter;
  if (hitter != mTrackedHitter) {
    mTrackedHitter = hitter;
    mBlockDecided = false;
  }
  // One roll per jump. Without mBlockDecided the roll would repeat on each update of the jump, and
  // even a small percentage would soon succeed. Landing, below, opens the decision again.
  if (mTrackedHitter != nullptr && mTrackedHitter->IsJumping() && mTrackedHitter->GetTeam() != mPlayer->GetTeam() &&
      !mBlockDecided) {
    mBlockDecided = true;
    if (Roll(mInfo.mBlockAttempt)) mBlockTimer = AIRand(50, 360);
  }
  if (mTrackedHitter != nullptr && !mTrackedHitter->IsJumping()) mBlockDecided = false;
}

void FootieAIEntity::UpdateSaving(int ms) {
  if (mPlayer->GetState() == FootieCharacter::STATE_DIVE) return;
  if (mDiveTimer > 0) {
    mDiveTimer -= ms;
    if (mDiveTimer <= 0) {
      mDiveTimer = -1;
      mDiveTrigger = true;
    }
    return;
  }
  // Tests the hitter remembered from the last update, before the switch below, so a jump juggle
  // still counts in the update where mNextHitter moves on. A keeper who falls for it dives at once
  // to a random side.
  if (mTrackedHitter != nullptr && mTrackedHitter->IsJumpJuggling() && !mFeintDecided &&
      mTrackedHitter->GetTeam() != mPlayer->GetTeam()) {
    mFeintDecided = true;
    if (Roll(mInfo.mFallForJumpJuggle)) {
      mDiveTrigger = true;
      mDiveTarget = RandomSide();
    }
  }
  FootieCharacter* hitter = mGame->mNextHitter;
  if (hitter != mTrackedHitter) {
    mTrackedHitter = hitter;
    mFeintDecided = false;
  }
  FootieBall* ball = mGame->mBall;
  FootieCharacter* shooter = ball != nullptr && ball->IsShot() ? mGame->mLastToucher : nullptr;
  if (shooter == nullptr || shooter->GetTeam() == mPlayer->GetTeam() || mDiveTrigger || mDiveTimer >= 0) return;
  // One judgement per shot: the timer or the trigger stands until the dive.
  if (mGame->mShotTarget == FOOTIE_TARGET_NONE) return;
  const bool save = ShouldSaveBall(ball->GetShotSpeed());
  int start = 0, end = 0;
  mPlayer->GetSaveWindow(&start, &end);
  // Aims for the middle of the save window. With a window of 200 to 600 and the ball due in 1000,
  // mid is 400 and l is 950, so a good dive starts after 550 and the ball arrives 450 into it.
  const int mid = (start + end) / 2;
  const int t = mGame->PredictShotTime(shooter, ball);
  const int l = t - 50;
  const FootieShotTarget aimed = mGame->mShotTarget;
  // A wait of 0 or less must become a trigger: a stored 0 would not be counted down, yet would
  // still block further judgements through the mDiveTimer >= 0 test.
  auto startTimer = [&](int ms2) {
    if (ms2 > 0)
      mDiveTimer = ms2;
    else
      mDiveTrigger = true;
  };
  if (save) {
    mDiveTarget = aimed;
    startTimer(l > mid ? l - mid : 0);
  } else {
    // A failed save dives to the wrong side or at the wrong time, and the wrong side wins if both
    // rolls succeed.
    const bool wrong = Roll(mInfo.mWrongDirection);
    const bool early = Roll(mInfo.mTooEarly);
    if (wrong) {
      mDiveTarget = aimed == FOOTIE_TARGET_RIGHT ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT;
      startTimer(l > mid ? l - mid : 100);
    } else {
      mDiveTarget = aimed;
      // With the same numbers an early dive starts after 300, so the ball comes 700 into it, past
      // the end at 600. A late dive starts after 1050, when the ball has already arrived. Too
      // little time for an early dive also means a late one.
      if (early && l > end + 50)
        startTimer(l - end - 50);
      else
        startTimer(t + 50);
    }
  }
}

// Offers a compulsion just when its priority beats the one passed in, testing in a fixed order and
// falling back to positioning. A trigger is cleared once its compulsion exists, so a failed
// creation is tried again at the next evaluation.
Compulsion* FootieAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  if (mGame == nullptr || mPlayer == nullptr) return nullptr;
  FootieBall* ball = mGame->mBall;
  // The tag is a null pointer that carries a type and is not dereferenced. The compulsion receives
  // the address of mInfo, so the entity must outlive it.
  auto make = [&](auto* tag, unsigned char p) -> Compulsion* {
    using T = std::remove_pointer_t<decltype(tag)>;
    return NewCompulsion<T>(this, p, mPlayer, ball, &mInfo, mGame);
  };
  // A human player chooses the actions, so here the entity supplies positioning and nothing else.
  if (mPlayer->IsHuman()) {
    mBlockTrigger = mDiveTrigger = mJuggleTrigger = false;
    return priority < kPositionPriority ? make(static_cast<FootiePositionCompulsion*>(nullptr), kPositionPriority)
                                        : nullptr;
  }
  if (mPlayer->GetState() == FootieCharacter::STATE_SERVE_READY && priority < kServePriority)
    return make(static_cast<FootieServeCompulsion*>(nullptr), kServePriority);
  if (mDiveTrigger && priority < kDivePriority) {
    auto* c = static_cast<FootieDiveSaveCompulsion*>(make(static_cast<FootieDiveSaveCompulsion*>(nullptr), kDivePriority));
    if (c != nullptr) {
      // The side has to be set before the first Act, which passes it on with the dive event.
      c->mTarget = mDiveTarget;
      mDiveTrigger = false;
    }
    return c;
  }
  if (mBlockTrigger && priority < kBlockPriority) {
    Compulsion* c = make(static_cast<FootieBlockCompulsion*>(nullptr), kBlockPriority);
    if (c != nullptr) mBlockTrigger = false;
    return c;
  }
  if (mBlockShotTrigger && priority < kBlockShotPriority) {
    Compulsion* c = make(static_cast<FootieBlockShotCompulsion*>(nullptr), kBlockShotPriority);
    if (c != nullptr) mBlockShotTrigger = false;
    return c;
  }
  if (mJuggleTrigger && priority < kJugglePriority) {
    Compulsion* c = make(static_cast<FootieJuggleCompulsion*>(nullptr), kJugglePriority);
    if (c != nullptr) {
      mJuggleTrigger = false;
      // A bad touch is forced through the player's retry flag.
      if (mJuggleTiming == FOOTIE_TIMING_BAD) mPlayer->SetJugglePending(true);
    }
    return c;
  }
  if (mJumpTrigger && priority < kJumpPriority) {
    Compulsion* c = make(static_cast<FootieJumpCompulsion*>(nullptr), kJumpPriority);
    if (c != nullptr) mJumpTrigger = false;
    return c;
  }
  if (mShotTrigger && priority < kShotPriority) {
    Compulsion* c = make(static_cast<FootieShotCompulsion*>(nullptr), kShotPriority);
    if (c != nullptr) mShotTrigger = false;
    return c;
  }
  if (priority < kPositionPriority) return make(static_cast<FootiePositionCompulsion*>(nullptr), kPositionPriority);
  return nullptr;
}

bool FootieCompulsion::HasExpired(AIThinkLoD) {
  if (mGame == nullptr || !mGame->IsGameStarted()) return true;
  return Expired();
}

// The check lets the Act methods use the game, player, ball and info without testing them again.
// The edict is set to none because the actions go out as input events on the player.
bool FootieCompulsion::Think(int ms) {
  if (mGame == nullptr || mPlayer == nullptr || mBall == nullptr || mInfo == nullptr) return false;
  GetEdict().mKind = Edict::kNone;
  Act(ms);
  return true;
}

// Position: the feet go where the referee wants them, every player alike.

float FootiePositionCompulsion::CalculateSpeedMultiplier(float limit, int ms, float d, bool strafe) {
  // The distance covered at full speed in this time slice. Dividing the remaining distance by it
  // slows the last step to land on the spot: with a step of 0.2 and 0.1 left, the result is 0.5. A
  // slice near zero returns the limit instead of dividing by it.
  const float step = FootieCharacter::GetMovementSpeed(strafe) * static_cast<float>(ms) / 1000.0f;
  if (step < 0.001f) return limit;
  return hmfClamp(d / step, 0.0f, limit);
}

// Positioning has no end of its own; HasExpired still stops it when the game is not running.
bool FootiePositionCompulsion::Expired() { return false; }

void FootiePositionCompulsion::Act(int ms) {
  const hmVector3 desired = mGame->GetDesiredPosition(mPlayer);
  const float facing = Wrap(mGame->GetDesiredRotation(mPlayer));
  const hmVector3 at = mPlayer->GetPos();
  const float d = hmDistanceXZ(at, desired);
  // Gives the shorter way round. For headings 0.1 and 6.2 the wrapped difference is about 0.18,
  // not 6.1.
  float turn = Wrap(mPlayer->GetRot() - facing);
  if (turn > kPi) turn = 2.0f * kPi - turn;
  // The small tolerances let the player come to rest instead of correcting tiny errors on each
  // think.
  if (d < 0.02f && turn < 0.05f) {
    mPlayer->AddStopInputEvent();
    return;
  }
  const FootieRole role = mPlayer->GetRole();
  if ((role == FOOTIE_ROLE_BLOCKER || role == FOOTIE_ROLE_KEEPER) && mGame->IsBallBehindDefender(mPlayer)) {
    // With the ball behind a defender the feet stay put: the strafe has no direction and no speed,
    // and just carries the facing.
    mPlayer->AddStrafeInputEvent(nullptr, 0.0f, facing);
    mPlayer->AddStopInputEvent();
    return;
  }
  // Strafing passes the wanted facing along with the move, which matters near the spot or the
  // ball; the plain move used further away has no facing.
  const bool strafe = mGame->CanJuggleBall(mPlayer) || d < 1.0f;
  const float speed = CalculateSpeedMultiplier(mInfo->mSpeedLimit, ms, d, strafe);
  const hmVector3 move(desired.x - at.x, 0.0f, desired.z - at.z);
  if (mPlayer->IsJumping()) {
    if (mPlayer->IsOnOffense() && mPlayer->GetState() == FootieCharacter::STATE_DEFENSIVE_JUMP)
      mPlayer->AddStopInputEvent();
    else
      mPlayer->AddJumpMoveInputEvent(&move, speed, facing);
    return;
  }
  if (strafe)
    mPlayer->AddStrafeInputEvent(&move, speed, facing);
  else
    mPlayer->AddMoveInputEvent(&move, speed);
}

bool FootieServeCompulsion::Expired() { return mPlayer->GetState() != FootieCharacter::STATE_SERVE_READY; }

void FootieServeCompulsion::Act(int ms) {
  // A negative wait means not drawn yet. Raising a negative draw to 0 keeps it from being drawn
  // again on the next think.
  if (mWait < 0) {
    mWait = AIRand(mInfo->mServeMinWait, mInfo->mServeMaxWait);
    if (mWait < 0) mWait = 0;
  }
  mElapsed += ms;
  if (mWait < mElapsed && mPlayer->GetState() == FootieCharacter::STATE_SERVE_READY) mPlayer->AddServeInputEvent();
}

// Stays active through the whole dive: mDone records that the dive began, and leaving STATE_DIVE
// after that ends it. Losing the keeper role ends it at once.
bool FootieDiveSaveCompulsion::Expired() {
  if (mPlayer->GetRole() != FOOTIE_ROLE_KEEPER) return true;
  return mDone && mPlayer->GetState() != FootieCharacter::STATE_DIVE;
}

void FootieDiveSaveCompulsion::Act(int) {
  if (mDone) return;
  mPlayer->AddDiveInputEvent(mTarget);
  // Done follows the player's state rather than the request, so a dive that did not start is asked
  // for again on the next think.
  mDone = mPlayer->GetState() == FootieCharacter::STATE_DIVE;
}

bool FootieBlockCompulsion::Expired() { return mPlayer->GetRole() != FOOTIE_ROLE_BLOCKER || mDone; }

void FootieBlockCompulsion::Act(int) {
  if (mDone) return;
  mPlayer->AddJumpInputEvent();
  // Ends as soon as the blocker is airborne, which leaves room for the block shot during the same
  // jump.
  mDone = mPlayer->IsJumping();
}

bool FootieBlockShotCompulsion::Expired() { return mPlayer->GetRole() != FOOTIE_ROLE_BLOCKER || mDone; }

void FootieBlockShotCompulsion::Act(int) {
  if (mDone) return;
  mPlayer->AddBlockShotInputEvent(RandomSide());
  // Unlike the dive and the jump, this is sent once, whether or not the player acts on it.
  mDone = true;
}

bool FootieJuggleCompulsion::Expired() { return !mPlayer->IsOnOffense() || mDone; }

void FootieJuggleCompulsion::Act(int) {
  if (mDone) return;
  mPlayer->AddJuggleInputEvent(mBall);
  // Either form of touch counts, since a juggle in the air shows up as IsJumpJuggling.
  mDone = mPlayer->GetState() == FootieCharacter::STATE_JUGGLE || mPlayer->IsJumpJuggling();
}

// Needs no done flag, because being in the air is itself the result.
bool FootieJumpCompulsion::Expired() { return !mPlayer->IsOnOffense() || mPlayer->IsJumping(); }

void FootieJumpCompulsion::Act(int) {
  if (!mPlayer->IsJumping()) mPlayer->AddJumpInputEvent();
}

// Landing cancels the shot, since it can be made only from a jump. Until shooting begins, each Act
// asks again and draws a new side.
bool FootieShotCompulsion::Expired() {
  return !mPlayer->IsOnOffense() || !mPlayer->IsJumping() || mPlayer->IsShooting();
}

void FootieShotCompulsion::Act(int) {
  if (mPlayer->IsJumping()) mPlayer->AddShotInputEvent(mBall, RandomSide());
}
