/*
 * Drives computer-controlled RC cars in two layers: a mood that changes over time, and compulsions
 * that steer the car. The Read methods fill static tables shared by all drivers; until they have
 * run the tables are zero, so no compulsion is drawn by chance. Update advances the timers and the
 * mood, EvaluateCompulsions answers collisions or draws a compulsion by level and mood, and each
 * compulsion's Think calls Drive before adding its own behaviour. What must outlast one
 * compulsion, such as the locked pick-up and the push target, is kept in the driver.
 */
#include "minigames/racing/aircdriver.h"

#include <cstdio>
#include <new>

#include "core/db.h"
#include "foundation/math/trig.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcpatchmanager.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcrace.h"
#include "minigames/racing/rctrack.h"
#include "world/ai/zizizurevor.h"

// These names are database keys: they form collections such as easy_angry and entries such as
// angry_normal, so renaming one detaches it from its record. Their order has to follow
// RCCARS_AI_STATES.
const char RcDriverAIEntity::sAIStateNames[RCCARS_AI_NUM_STATES][kNameLength] = {"normal", "taking_lead", "relaxing",
                                                                                 "provoke", "angry"};
const char RcDriverAIEntity::sAICharacterNames[kNumLevels][kNameLength] = {"easy", "medium", "hard", "hardest",
                                                                           "boss"};
// The position of a name is its column in sProbablityTable and the index MakeCompulsion switches
// on; all three have to change together.
const char RcDriverAIEntity::sAICompulsionNames[kNumCompulsions][kNameLength] = {
    "speed_up", "slow_down", "use_powerups", "collision_course", "push_back",
    "bypass",   "change_lane", "use_shield",  "quick_boost"};

float RcDriverAIEntity::sProbablityTable[kNumLevels][RCCARS_AI_NUM_STATES][kNumCompulsions] = {};
float RcDriverAIEntity::sTransitionProbs[RCCARS_AI_NUM_STATES][RCCARS_AI_NUM_STATES] = {};
int RcDriverAIEntity::sStateTimes[RCCARS_AI_NUM_STATES] = {};
RcDriverAIEntity::LevelInfo RcDriverAIEntity::mLevelInfo[kNumLevels] = {};

namespace {

const ZizizurEvor::AIEntitySizeTracker kDriverSize(sizeof(RcDriverAIEntity));
const ZizizurEvor::CompulsionSizeTracker kSpeedUpSize(sizeof(RcSpeedUpCompulsion));
const ZizizurEvor::CompulsionSizeTracker kSlowDownSize(sizeof(RcSlowDownCompulsion));
const ZizizurEvor::CompulsionSizeTracker kUsePowerupSize(sizeof(RcUsePowerupCompulsion));
const ZizizurEvor::CompulsionSizeTracker kCollisionCourseSize(sizeof(RcCollisionCourseCompulsion));
const ZizizurEvor::CompulsionSizeTracker kPushBackSize(sizeof(RcPushBackCompulsion));
const ZizizurEvor::CompulsionSizeTracker kByPassSize(sizeof(RcByPassCompulsion));
const ZizizurEvor::CompulsionSizeTracker kChangeLaneSize(sizeof(RcChangeLaneCompulsion));
const ZizizurEvor::CompulsionSizeTracker kUseShieldSize(sizeof(RcUseShieldCompulsion));
const ZizizurEvor::CompulsionSizeTracker kQuickBoostSize(sizeof(RcQuickBoostCompulsion));

constexpr const char* kClass = "mg_rccars";
constexpr float kPushDistance = 0.34f;
constexpr float kByPassNear = 0.8f;

RcRace* Race() { return RcRace::Get(); }

RcPowerupManager* Powerups() {
  RcRace* race = Race();
  return race != nullptr ? race->GetPowerupManager() : nullptr;
}

// Placed behind: a higher place number.
bool IsBehind(const RcCar* car, const RcCar* other) { return car->GetPlace() > other->GetPlace(); }

Compulsion* MakeCompulsion(int index, AIEntity* owner) {
  switch (index) {
    case 0: return NewCompulsion<RcSpeedUpCompulsion>(owner);
    case 1: return NewCompulsion<RcSlowDownCompulsion>(owner);
    case 2: return NewCompulsion<RcUsePowerupCompulsion>(owner);
    case 3: return NewCompulsion<RcCollisionCourseCompulsion>(owner);
    case 4: return NewCompulsion<RcPushBackCompulsion>(owner);
    case 5: return NewCompulsion<RcByPassCompulsion>(owner);
    case 6: return NewCompulsion<RcChangeLaneCompulsion>(owner);
    case 7: return NewCompulsion<RcUseShieldCompulsion>(owner);
    case 8: return NewCompulsion<RcQuickBoostCompulsion>(owner);
    default: return nullptr;
  }
}

}  // namespace

// Each pair of level and mood has its own collection, for example hard_relaxing, with one chance
// per compulsion. A missing collection writes zeros, and SelectCompulsion then draws nothing for
// that pair.
void RcDriverAIEntity::ReadProbabilityTables() {
  char name[256];
  for (int level = 0; level < kNumLevels; ++level)
    for (int mood = 0; mood < RCCARS_AI_NUM_STATES; ++mood) {
      std::snprintf(name, sizeof name, "%s_%s", sAICharacterNames[level], sAIStateNames[mood]);
      bkDBCollection* c = bkIDatabase::GetCollection(kClass, name);
      for (int d = 0; d < kNumCompulsions; ++d)
        sProbablityTable[level][mood][d] = c != nullptr ? c->GetFloatFromArray(sAICompulsionNames[d], 0) : 0.0f;
      if (c != nullptr) bkIDatabase::DestroyCollection(c);
    }
}

// A mood's row comes from the collection of that name, its columns from entries such as
// normal_angry. Without the collection the row is zero and SelectNextState keeps the driver in
// that mood.
void RcDriverAIEntity::ReadStateTransitions() {
  char name[256];
  for (int from = 0; from < RCCARS_AI_NUM_STATES; ++from) {
    bkDBCollection* c = bkIDatabase::GetCollection(kClass, sAIStateNames[from]);
    for (int to = 0; to < RCCARS_AI_NUM_STATES; ++to) {
      std::snprintf(name, sizeof name, "%s_%s", sAIStateNames[from], sAIStateNames[to]);
      sTransitionProbs[from][to] = c != nullptr ? c->GetFloatFromArray(name, 0) : 0.0f;
    }
    if (c != nullptr) bkIDatabase::DestroyCollection(c);
  }
}

// Durations are in milliseconds, as Update adds a jitter to them and subtracts its ms; a missing
// collection gives 0, leaving just the jitter.
void RcDriverAIEntity::ReadStateDurations() {
  char name[256];
  bkDBCollection* c = bkIDatabase::GetCollection(kClass, "state_durations");
  for (int mood = 0; mood < RCCARS_AI_NUM_STATES; ++mood) {
    std::snprintf(name, sizeof name, "%s_duration", sAIStateNames[mood]);
    sStateTimes[mood] = c != nullptr ? c->GetInt32FromArray(name, 0) : 0;
  }
  if (c != nullptr) bkIDatabase::DestroyCollection(c);
}

void RcDriverAIEntity::ReadLevelInfo() {
  char name[256];
  for (int level = 0; level < kNumLevels; ++level) {
    bkDBCollection* c = bkIDatabase::GetCollection(kClass, sAICharacterNames[level]);
    LevelInfo& info = mLevelInfo[level];
    info = LevelInfo{false, false};
    if (c == nullptr) continue;
    std::snprintf(name, sizeof name, "%s_slowdown_chevron_avoidance", sAICharacterNames[level]);
    info.mSlowDownChevronAvoidance = c->GetBoolFromArray(name, 0);
    std::snprintf(name, sizeof name, "%s_speedup_chevron_awareness", sAICharacterNames[level]);
    info.mSpeedUpChevronAwareness = c->GetBoolFromArray(name, 0);
    bkIDatabase::DestroyCollection(c);
  }
}

RcDriverAIEntity::RcDriverAIEntity(Character* character) : AIEntity(character) {}

// Gives back the driver's claims on shared objects, a locked pick-up location and a targeted car;
// clearing the members alone would leave the car marked as taken for other drivers.
void RcDriverAIEntity::Reset() {
  mSidePushCooldown = -1;
  mPushTarget = nullptr;
  mStartBoostUsed = false;
  if (mLockedLocation != nullptr) {
    if (mLockedLocation->mPowerup != RcPowerupManager::kNoRecord)
      if (RcPowerupManager* powerups = Powerups()) powerups->ReleaseLock(mLockedLocation);
    mLockedLocation = nullptr;
  }
  if (mTargetedCar != -1) {
    RcRace* race = Race();
    if (RcCar* target = race != nullptr ? race->GetCar(mTargetedCar) : nullptr) target->SetTargetedBy(-1);
    mTargetedCar = -1;
  }
}

bool RcDriverAIEntity::IsLeading() const { return mCar != nullptr && mCar->GetPlace() == 0; }

// Places count from 0, so the last of four cars has place 3.
bool RcDriverAIEntity::IsLastPlace() const {
  RcRace* race = Race();
  return mCar != nullptr && race != nullptr && mCar->GetPlace() == race->GetCarCount() - 1;
}

// Reading the flag consumes it: a second call returns false until the car sets it again, so one
// bad pick-up causes at most one change of mood.
bool RcDriverAIEntity::IsBadPowerupApplied() {
  if (mCar == nullptr || !mCar->IsBadPowerupApplied()) return false;
  mCar->SetBadPowerupApplied(false);
  return true;
}

// True implies that the race exists, which is why the closest-car lookups use Race() without
// another test.
bool RcDriverAIEntity::IsRacing() const {
  RcRace* race = Race();
  return race != nullptr && race->GetState() == RcRace::kRacingState;
}

RcCar* RcDriverAIEntity::GetClosestCar(bool ahead) const {
  return IsRacing() ? Race()->GetClosestCar(mCar, ahead) : nullptr;
}

RcCar* RcDriverAIEntity::GetClosestPlayerCar(bool ahead) const {
  return IsRacing() ? Race()->GetClosestPlayerCar(mCar, ahead) : nullptr;
}

float RcDriverAIEntity::GetLapProgress() const {
  if (mCar == nullptr || mTrack == nullptr) return 0.0f;
  return mCar->GetRaceProgress() - static_cast<float>(mCar->GetHighestLap() * mTrack->GetNumProgressMarkers());
}

void RcDriverAIEntity::Accelerate(float multiplier) const {
  if (mCar != nullptr) mCar->Accelerate(multiplier);
}

// Asks for one switch in the direction of the lane, not for the lane itself, so a distant lane
// takes several calls. It returns true just when it asked the car to switch, which also restarts
// the lane-change timer.
bool RcDriverAIEntity::SteerTowards(int lane) {
  if (mCar == nullptr) return false;
  const int own = mCar->GetLanePos().mLane;
  if (lane == own) return false;
  const bool toLower = lane < own;
  if (!mCar->CanSwitchLanes(toLower)) return false;
  mCar->SwitchLanes(toLower);
  mLaneChangeTimer = 0;
  return true;
}

// Adds up the row until the sum passes the draw: chances 0.2, 0.5, 0.3 and a draw of 0.6 give sums
// 0.2 and 0.7, so the second mood wins. If the whole row stays at or below the draw, the mood is
// kept.
RCCARS_AI_STATES RcDriverAIEntity::SelectNextState(RCCARS_AI_STATES from) {
  const float r = hmfRandRange(0.0f, 0.99f);
  float sum = 0.0f;
  for (int to = 0; to < RCCARS_AI_NUM_STATES; ++to) {
    sum += sTransitionProbs[from][to];
    if (sum > r) return static_cast<RCCARS_AI_STATES>(to);
  }
  return from;
}

// Whatever the row lacks to reach 0.99 is the chance of no compulsion: with chances totalling 0.6,
// draws above 0.6 return null.
Compulsion* RcDriverAIEntity::SelectCompulsion() {
  const float r = hmfRandRange(0.0f, 0.99f);
  float sum = 0.0f;
  for (int d = 0; d < kNumCompulsions; ++d) {
    sum += sProbablityTable[mLevel][mMood][d];
    if (sum >= r) {
      // A drive of chance 0 is never picked, even by a draw of 0.
      if (sProbablityTable[mLevel][mMood][d] <= 0.0f) continue;
      return MakeCompulsion(d, this);
    }
  }
  return nullptr;
}

// Decides the mood from the car's place, with the timed draw as the fallback. Drawing the current
// mood again counts as no change, so Update doesn't start a new duration for it.
bool RcDriverAIEntity::RunTransition() {
  const RCCARS_AI_STATES before = mMood;
  switch (mMood) {
    case RCCARS_AI_TAKING_LEAD:
      // While the car leads, the timer is ignored: this mood ends when the nearest human behind is
      // far back, or else when a bad pick-up was applied. IsLeading also proves that mCar is set.
      if (IsLeading()) {
        const RcCar* human = GetClosestPlayerCar(false);
        if (human != nullptr && mCar->IsAheadByLargeMargin(human))
          mMood = RCCARS_AI_RELAXING;
        else if (IsBadPowerupApplied())
          mMood = RCCARS_AI_ANGRY;
      } else if (mMoodTimer <= 0) {
        mMood = SelectNextState(mMood);
      }
      break;
    case RCCARS_AI_RELAXING:
      if (IsLastPlace()) {
        const RcCar* human = GetClosestPlayerCar(true);
        mMood = human != nullptr && mCar->IsTrailingByLargeMargin(human) ? RCCARS_AI_TAKING_LEAD : RCCARS_AI_NORMAL;
      } else if (mMoodTimer <= 0) {
        mMood = SelectNextState(mMood);
      }
      break;
    case RCCARS_AI_ANGRY:
      if (IsLeading())
        mMood = RCCARS_AI_NORMAL;
      else if (mMoodTimer <= 0)
        mMood = SelectNextState(mMood);
      break;
    default:
      if (mMoodTimer <= 0) mMood = SelectNextState(mMood);
      break;
  }
  return mMood != before;
}

void RcDriverAIEntity::Update(int ms) {
  if (mTrack == nullptr) return;
  mLaneChangeTimer += ms;
  if (mSidePushCooldown >= 0) {
    mSidePushCooldown -= ms;
    if (mSidePushCooldown < 0) mSidePushCooldown = -1;
  }
  // Once the location's pick-up is gone the lock has to go too, or Drive would keep skipping the
  // chevron strips and the car would go on steering for an empty lane.
  if (mLockedLocation != nullptr && mLockedLocation->mPowerup == RcPowerupManager::kNoRecord) mLockedLocation = nullptr;
  if (mCar == nullptr) return;
  const int kind = mCar->GetCollisionKind();
  // Side and rear hits last until this call; hits ahead and warps stay for EvaluateCompulsions,
  // which answers them.
  if (kind == RC_COLLISION_LEFT || kind == RC_COLLISION_RIGHT || kind == RC_COLLISION_BEHIND) mCar->ClearCollision();
  if (mCar->IsDeactivated()) return;
  bool changed = false;
  // The mood is examined when the evaluation timer has run out, or at once when the mood timer is
  // exactly 0. A change loads the new mood's duration plus jitter. Without one, a timer at 0 stays
  // there, while any other value goes on falling, below 0 too.
  if (mEvaluationTimer > 0 && mMoodTimer != 0) {
    mEvaluationTimer -= ms;
  } else {
    changed = RunTransition();
    mEvaluationTimer = kEvaluationMs;
    if (changed) mMoodTimer = 0;
  }
  if (mMoodTimer == 0) {
    if (changed) mMoodTimer = sStateTimes[mMood] + hmRandRange(0, kMoodJitterMs);
  } else {
    mMoodTimer -= ms;
  }
}

// Fixed answers outrank the random choice, in this order: warp, firecracker on board, hit ahead.
// Outside a running race nothing is started.
Compulsion* RcDriverAIEntity::EvaluateCompulsions(int, unsigned char, AIThinkDepth, AIThinkLoD) {
  if (mTrack == nullptr || mCar == nullptr || !IsRacing()) return nullptr;
  if (mCar->GetSpeed() < kAccelerateBelowSpeed) mCar->Accelerate(1.0f);
  const int kind = mCar->GetCollisionKind();
  if (kind == RC_COLLISION_WARPED) {
    bool switched = false;
    // Tries the lower lane first, then the higher. If neither is open the collision is left set,
    // so a later evaluation can try again.
    if (mCar->CanSwitchLanes(true)) {
      mCar->SwitchLanes(true);
      switched = true;
    } else if (mCar->CanSwitchLanes(false)) {
      mCar->SwitchLanes(false);
      switched = true;
    }
    if (switched) {
      mLaneChangeTimer = 0;
      mCar->ClearCollision();
    }
    return nullptr;
  }
  if (mCar->IsFirecrackerOnboard()) return NewCompulsion<RcCollisionCourseCompulsion>(static_cast<AIEntity*>(this));
  if (kind == RC_COLLISION_AHEAD) {
    mCar->ClearCollision();
    return NewCompulsion<RcChangeLaneCompulsion>(static_cast<AIEntity*>(this));
  }
  return SelectCompulsion();
}

bool RcDrivingCompulsion::HasExpired(AIThinkLoD) {
  const RcDriverAIEntity* d = Driver();
  return RcRace::Get() == nullptr || d->GetTrack() == nullptr || d->GetCar() == nullptr;
}

bool RcDrivingCompulsion::Think(int) {
  Drive();
  return false;
}

// Common driving step, run first by the compulsions. True guarantees a track, an unfinished car
// and a running race, so callers use the car and the race without further tests; on false they
// must add nothing.
bool RcDrivingCompulsion::Drive() {
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  if (d->GetTrack() == nullptr || car == nullptr || car->IsFinished() || !d->IsRacing()) return false;
  d->Accelerate(d->GetSpeedFactor());
  // A car heading for a locked pick-up must not be pulled off its lane by a chevron strip.
  if (d->GetLockedLocation() != nullptr) return true;
  RcRace* race = RcRace::Get();
  RcPatchManager* patches = race != nullptr ? race->GetPatchManager() : nullptr;
  const RcDriverAIEntity::LevelInfo& info = RcDriverAIEntity::mLevelInfo[d->GetLevel()];
  const int lane = car->GetLanePos().mLane;
  const float progress = d->GetLapProgress();
  if (info.mSpeedUpChevronAwareness) {
    const RcPatch* strip = patches != nullptr ? patches->GetChevronPatch(RC_PATCH_ACCELERATE, lane, progress) : nullptr;
    if (strip == nullptr) {
      d->Accelerate(d->GetSpeedFactor());
      return true;
    }
    d->SteerTowards(strip->mLane);
  }
  if (info.mSlowDownChevronAvoidance) {
    // Only a strip's lane is known; the car steers as for the speed-up strip.
    if (const RcPatch* strip = patches != nullptr ? patches->GetChevronPatch(RC_PATCH_DECELERATE, lane, progress)
                                                  : nullptr)
      d->SteerTowards(strip->mLane);
  }
  return true;
}

bool RcSpeedUpCompulsion::Think(int) {
  if (Drive()) Driver()->Accelerate(1.1f);
  return false;
}

bool RcSlowDownCompulsion::Think(int) {
  Drive();
  return false;
}

bool RcUsePowerupCompulsion::Think(int) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  // A held pick-up is used before another is sought; with a firecracker on board the car goes on
  // seeking instead.
  if (car->GetCurPowerup() != GUID_BAD && !car->IsFirecrackerOnboard()) {
    car->UsePowerup();
    return false;
  }
  RcPowerupManager* powerups = Powerups();
  if (d->GetLockedLocation() == nullptr) {
    RcPowerupLocation* l =
        powerups != nullptr ? powerups->GetNearbyPowerupLane(car->GetLanePos().mLane, d->GetLapProgress()) : nullptr;
    if (l == nullptr) {
      d->Accelerate(d->GetSpeedFactor());
      return false;
    }
    // A location was found, so the manager exists and needs no test. The lock is noted on both
    // sides: in the manager by slot, and in the driver for Drive, Update and Reset.
    powerups->LockOn(car->GetSlot(), l);
    d->SetLockedLocation(l);
  }
  d->SteerTowards(d->GetLockedLocation()->mLane);
  d->Accelerate(d->GetSpeedFactor());
  return false;
}

void RcCollisionCourseCompulsion::Activate() {
  RcDrivingCompulsion::Activate();
  mTarget = nullptr;
}

void RcCollisionCourseCompulsion::Deactivate() {
  RcDrivingCompulsion::Deactivate();
  mTarget = nullptr;
}

bool RcCollisionCourseCompulsion::Think(int) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  mTarget = d->GetClosestCar(true);
  if (mTarget == nullptr) mTarget = d->GetClosestCar(false);
  if (mTarget == nullptr) return false;
  // One driver at a time may claim a target, -1 meaning unclaimed. A car with a firecracker or
  // another driver's claim is left alone, and this car just drives on.
  if (mTarget->IsFirecrackerOnboard() || (mTarget->GetTargetedBy() != -1 && mTarget->GetTargetedBy() != car->GetSlot())) {
    d->Accelerate(d->GetSpeedFactor());
    return false;
  }
  mTarget->SetTargetedBy(car->GetSlot());
  d->SetTargetedCar(mTarget->GetSlot());
  d->SteerTowards(mTarget->GetLanePos().mLane);
  // Behind the target the car speeds up to reach it; in front it drops to half so that the target
  // can close in.
  d->Accelerate(IsBehind(car, mTarget) ? 1.1f : 0.5f);
  return false;
}

// Works over several calls: a side hit picks a target and starts the cooldown, Update runs it
// down, and once it is below 0 the car switches from the neighbouring lane into the target's. The
// target is kept in the driver, so another compulsion in between doesn't lose it.
bool RcPushBackCompulsion::Think(int) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  const int kind = car->GetCollisionKind();
  if (kind == RC_COLLISION_LEFT || kind == RC_COLLISION_RIGHT) {
    if (d->GetSidePushCooldown() >= 0) return false;
    RcCar* target = d->GetClosestCar(true);
    d->SetPushTarget(target != nullptr ? target : d->GetClosestCar(false));
    car->ClearCollision();
    d->SetSidePushCooldown(RcDriverAIEntity::kSidePushCooldownMs);
  }
  RcCar* target = d->GetPushTarget();
  if (target == nullptr) return false;
  if (target->IsFirecrackerOnboard()) {
    d->Accelerate(d->GetSpeedFactor());
    return false;
  }
  const int lane = car->GetLanePos().mLane;
  const int targetLane = target->GetLanePos().mLane;
  const int apart = lane > targetLane ? lane - targetLane : targetLane - lane;
  if (hmDistance(car->GetPos(), target->GetPos()) < kPushDistance && apart == 1 && d->GetSidePushCooldown() < 0) {
    if (d->SteerTowards(targetLane)) d->SetPushTarget(nullptr);
    return false;
  }
  // Closes in to the lane next to the target, not into it: with the target in lane 1, a car in
  // lane 4 heads for 3, and one in lane 2 stays.
  if (targetLane + 1 < lane) {
    if (car->CanSwitchLanes(true)) d->SteerTowards(lane - 1);
  } else if (targetLane - 1 > lane) {
    if (car->CanSwitchLanes(false)) d->SteerTowards(lane + 1);
  }
  d->Accelerate(IsBehind(car, target) ? 1.1f : 0.7f);
  return false;
}

void RcByPassCompulsion::Activate() {
  RcDrivingCompulsion::Activate();
  mTarget = nullptr;
}

void RcByPassCompulsion::Deactivate() {
  RcDrivingCompulsion::Deactivate();
  mTarget = nullptr;
}

bool RcByPassCompulsion::Think(int) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  mTarget = d->GetClosestPlayerCar(true);
  if (mTarget == nullptr) mTarget = d->GetClosestPlayerCar(false);
  if (mTarget == nullptr) return false;
  const bool behind = IsBehind(car, mTarget);
  float k;
  // Keeps the car near the human: within 0.8 the factor is 1.05 from behind and 0.95 from in
  // front, farther off 1.2 and 0.85.
  if (car->ComputeDistanceFromCar(mTarget) < kByPassNear)
    k = behind ? 0.05f : -0.05f;
  else
    k = behind ? 0.2f : -0.15f;
  d->Accelerate(1.0f + k);
  return false;
}

bool RcChangeLaneCompulsion::Think(int) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  if (d->CanChangeLane()) {
    RcCar* car = d->GetCar();
    const bool toLower = (Vorn::Math::Random() & 1u) != 0;
    const int lane = car->GetLanePos().mLane;
    // The wanted lane may lie off the track; CanSwitchLanes, asked inside SteerTowards, decides,
    // and a refusal leaves the car in its lane.
    d->SteerTowards(toLower ? lane - 1 : lane + 1);
  }
  d->Accelerate(d->GetSpeedFactor());
  return false;
}

bool RcUseShieldCompulsion::Think(int) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  // A shield is held back until the car leads in this mood, which lasts while the nearest human is
  // not yet far behind and no bad pick-up has been applied.
  if (d->IsLeading() && d->GetMood() == RCCARS_AI_TAKING_LEAD && car->GetCurPowerupType() == RC_POWERUP_SHIELD)
    car->UsePowerup();
  d->Accelerate(d->GetSpeedFactor());
  return false;
}

bool RcQuickBoostCompulsion::Think(int ms) {
  if (!Drive()) return false;
  RcDriverAIEntity* d = Driver();
  RcCar* car = d->GetCar();
  RcRace* race = RcRace::Get();
  // The start boost is given once, early in the race, and Reset makes it available again; other
  // calls pass true to Boost. Drive has already established that the race exists.
  if (race->GetRaceTimer() < RcDriverAIEntity::kQuickBoostWindowMs && !d->IsStartBoostUsed()) {
    d->SetStartBoostUsed(true);
    car->Boost(false, ms);
  } else {
    car->Boost(true, ms);
  }
  d->Accelerate(d->GetSpeedFactor());
  return false;
}
