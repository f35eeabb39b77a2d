/*
 * Picks what a shootout target does next and runs it as a small state machine. EvaluateCompulsions
 * hands out a compulsion only when its priority is above the one passed in, trying the entrance
 * first and idling last. The compulsion's Think then drives the target by sending it events, with
 * flags and millisecond countdowns deciding when. Shooting compulsions copy their numbers from a
 * barrage table when they are built, so a later change of difficulty does not alter a barrage
 * under way.
 */
#include "minigames/flight/dartshootoutai.h"

#include "foundation/system/printstr.h"
#include "minigames/flight/dstargetcharacter.h"
#include "minigames/flight/mgdartshootout.h"

// Rows are size, first delay and rate of fire. At difficulty 0 a standing kid fires 2 shots, the
// first about 1600 ms after it is armed and the second about 600 ms later.
const DSBarrageTable kAIDartShootoutBaseCharacterBarrage = {
    {2, 3, 4, 5, 0}, {1600, 1200, 1000, 800, 0}, {600, 500, 400, 400, 0}};
const DSBarrageTable kAIDartShootoutMediumCharacterBarrage = {
    {4, 4, 6, 6, 0}, {1200, 1000, 800, 600, 0}, {400, 300, 250, 250, 0}};
const DSBarrageTable kAIDartShootoutBaseRunShootCharacterBarrage = {
    {2, 3, 3, 3, 0}, {600, 600, 600, 600, 0}, {400, 300, 250, 250, 0}};
const DSBarrageTable kAIDartShootoutMediumRunShootCharacterBarrage = {
    {3, 4, 4, 4, 0}, {400, 400, 400, 400, 0}, {300, 200, 200, 200, 0}};
// For the run-and-stop tables the first delay counts from the stop, not from the start of the run.
const DSBarrageTable kAIDartShootoutBaseRunStopShootCharacterBarrage = {
    {2, 3, 3, 4, 0}, {400, 400, 400, 400, 0}, {400, 400, 400, 400, 0}};
const DSBarrageTable kAIDartShootoutMediumRunStopShootCharacterBarrage = {
    {3, 4, 4, 5, 0}, {600, 600, 600, 600, 0}, {400, 400, 400, 400, 0}};
const DSBarrageTable kAIDartShootoutBossCharacterBarrage = {
    {4, 4, 5, 6, 0}, {1000, 800, 500, 300, 0}, {500, 500, 350, 300, 0}};

namespace {

// One tracker for each class that is created here; DartShootoutCompulsion has none because it is
// only a base.
const ZizizurEvor::AIEntitySizeTracker kHostileSize(sizeof(DartShootoutHostileAIEntity));
const ZizizurEvor::AIEntitySizeTracker kInnocentSize(sizeof(DartShootoutInnocentAIEntity));
const ZizizurEvor::CompulsionSizeTracker kEnterSize(sizeof(DartShootoutEnterCompulsion));
const ZizizurEvor::CompulsionSizeTracker kIdleSize(sizeof(DartShootoutIdleCompulsion));
const ZizizurEvor::CompulsionSizeTracker kMegashotSize(sizeof(DartShootoutMegashotCompulsion));
const ZizizurEvor::CompulsionSizeTracker kShootSize(sizeof(DartShootoutShootCompulsion));
const ZizizurEvor::CompulsionSizeTracker kRunStopSize(sizeof(DartShootoutRunStopShootCompulsion));

bool InGame() {
  const MGDartShootout* game = MGDartShootout::Get();
  return game != nullptr && game->IsInGame();
}

// Gives a column for the barrage tables. Anything outside 0 to 3 becomes 0 rather than the nearest
// end, so a 4 reads the easiest column.
int Difficulty() {
  const MGDartShootout* game = MGDartShootout::Get();
  const int d = game != nullptr ? static_cast<int>(game->mDifficulty) : 0;
  return d >= 0 && d < 4 ? d : 0;
}

// Returns null when no compulsion could be made, which the caller passes on as if nothing had been
// chosen. The cast forwards like std::forward, so a table reaches the constructor by reference.
template <typename T, typename... Args>
Compulsion* Made(Args&&... args) {
  T* c = NewCompulsion<T>(static_cast<Args&&>(args)...);
  if (c == nullptr) PRINT_string("DartShootout: no compulsion to be had for a %s\n", "target");
  return c;
}

}  // namespace

// ---- Entities ----------------------------------------------------------------

Compulsion* DartShootoutInnocentAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  if (mTarget == nullptr || !InGame()) return nullptr;
  if (!mEntered && priority < DartShootoutEnterCompulsion::kPriority) {
    // Set as the entrance is handed out, so it is offered once and later calls go on to idling.
    mEntered = true;
    return Made<DartShootoutEnterCompulsion>(this, mTarget);
  }
  if (priority < DartShootoutIdleCompulsion::kPriority) return Made<DartShootoutIdleCompulsion>(this, mTarget);
  return nullptr;
}

Compulsion* DartShootoutHostileAIEntity::EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth,
                                                             AIThinkLoD) {
  if (mTarget == nullptr || !InGame()) return nullptr;
  // Counts in every evaluation during play, the entrance included, and is not reloaded here: once
  // the delay has run out the target stays ready, and the next barrage waits only for the priority
  // test.
  mAttackDelay -= ms;
  const bool ready = mAttackDelay <= 0;
  const int t = mTargetType;
  const int d = Difficulty();
  const bool medium = mTarget->mMediumDart;
  if (!mEntered && priority < DartShootoutEnterCompulsion::kPriority) {
    mEntered = true;
    return Made<DartShootoutEnterCompulsion>(this, mTarget);
  }
  if (ready && (t == Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT || t == Enums::DS_TARGET_BOSS_MEGASHOT_LEFT) &&
      mMegashotsLeft > 0 && priority < DartShootoutMegashotCompulsion::kPriority) {
    // Spent when the compulsion is chosen, not when the shot is fired. With none left, a megashot
    // boss matches no later attack branch and falls through to idling.
    --mMegashotsLeft;
    return Made<DartShootoutMegashotCompulsion>(this, mTarget, t == Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT);
  }
  if (ready && (t == Enums::DS_TARGET_CHARACTER_RUN_STOP_LEFT || t == Enums::DS_TARGET_CHARACTER_RUN_STOP_RIGHT) &&
      priority < DartShootoutRunStopShootCompulsion::kPriority)
    return Made<DartShootoutRunStopShootCompulsion>(
        this, mTarget, mTargetType,
        medium ? kAIDartShootoutMediumRunStopShootCharacterBarrage : kAIDartShootoutBaseRunStopShootCharacterBarrage,
        d);
  if (ready && (t == Enums::DS_TARGET_CHARACTER_RUN_LEFT || t == Enums::DS_TARGET_CHARACTER_RUN_RIGHT) &&
      priority < DartShootoutShootCompulsion::kPriority)
    return Made<DartShootoutShootCompulsion>(
        this, mTarget, mTargetType,
        medium ? kAIDartShootoutMediumRunShootCharacterBarrage : kAIDartShootoutBaseRunShootCharacterBarrage, d);
  // The run-and-stop types need no mention: a priority low enough for shooting (below 60) is also
  // below 65, so a ready one has already returned above.
  const bool runner = t == Enums::DS_TARGET_CHARACTER_RUN_LEFT || t == Enums::DS_TARGET_CHARACTER_RUN_RIGHT ||
                      t == Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT || t == Enums::DS_TARGET_BOSS_MEGASHOT_LEFT;
  if (ready && !runner && !IsBossCharacter() && priority < DartShootoutShootCompulsion::kPriority)
    return Made<DartShootoutShootCompulsion>(
        this, mTarget, mTargetType, medium ? kAIDartShootoutMediumCharacterBarrage : kAIDartShootoutBaseCharacterBarrage,
        d);
  if (ready && (t == Enums::DS_TARGET_BOSS_BARRAGE || t == Enums::DS_TARGET_BOSS_HIDE) &&
      priority < DartShootoutShootCompulsion::kPriority)
    return Made<DartShootoutShootCompulsion>(this, mTarget, mTargetType, kAIDartShootoutBossCharacterBarrage, d);
  // Fills the wait until the attack delay is over. Idling has priority 50, so a given priority of
  // 50 yields no second idle but still lets a shoot compulsion at 60 through.
  if (priority < DartShootoutIdleCompulsion::kPriority) return Made<DartShootoutIdleCompulsion>(this, mTarget);
  return nullptr;
}

// ---- Compulsions -------------------------------------------------------------

bool DartShootoutEnterCompulsion::IsValid() const {
  return mTarget != nullptr && mTarget->mState == DSTargetCharacter::STATE_ENTERING;
}

bool DartShootoutEnterCompulsion::Think(int) {
  // The event goes out on the first Think only; later calls just keep the compulsion alive until
  // the target leaves its entering state.
  if (!mStarted && mTarget != nullptr) mTarget->AddEnterEvent();
  mStarted = true;
  return true;
}

bool DartShootoutIdleCompulsion::Think(int) {
  if (!mStarted && mTarget != nullptr) mTarget->AddIdleEvent();
  mStarted = true;
  return true;
}

bool DartShootoutMegashotCompulsion::Think(int) {
  if (!mStarted && mTarget != nullptr) {
    if (mRight) mTarget->AddMegashotRightEvent();
    else mTarget->AddMegashotLeftEvent();
  }
  mStarted = true;
  return true;
}

// The difficulty indexes the tables unchecked, so it must come from Difficulty() or otherwise lie
// within the table.
DartShootoutShootCompulsion::DartShootoutShootCompulsion(AIEntity* owner, DSTargetCharacter* t,
                                                         Enums::DSTargetType type, const DSBarrageTable& table,
                                                         int difficulty)
    : DartShootoutCompulsion(owner, kPriority, t),
      mType(type),
      mShotsLeft(table.mSize[difficulty]),
      mDelay(table.mDelay[difficulty]),
      mRateOfFire(table.mRateOfFire[difficulty]) {}

// Takes one step a call: ask for the draw, wait for it, then count down and fire. The delay
// therefore starts to run on the Think after the one that arms the target.
bool DartShootoutShootCompulsion::Think(int ms) {
  if (mTarget == nullptr) return true;
  const bool running = mType == Enums::DS_TARGET_CHARACTER_RUN_LEFT || mType == Enums::DS_TARGET_CHARACTER_RUN_RIGHT;
  if (!mDrawing && !mArmed) {
    if (mType == Enums::DS_TARGET_CHARACTER_RUN_LEFT) {
      mTarget->AddRunShootLeftEvent();
      mDrawing = true;
    } else if (mType == Enums::DS_TARGET_CHARACTER_RUN_RIGHT) {
      mTarget->AddRunShootRightEvent();
      mDrawing = true;
    } else {
      mTarget->AddDrawEvent();
      mDrawing = !mTarget->IsDrawAnimationComplete();
    }
  } else if (mDrawing && mTarget->IsDrawAnimationComplete()) {
    mDrawing = false;
    mArmed = true;
    mTarget->ResetAlternatingGuns();
  } else if (mDrawing && running) {
    // A runner is armed on the Think after its run event even if the draw animation has not
    // finished.
    mDrawing = false;
    mArmed = true;
  } else if (mArmed && mDelay > 0) {
    mDelay -= ms;
    if (mDelay <= 0) {
      if (mShotsLeft > 0) {
        mTarget->AddShootEvent();
        --mShotsLeft;
        // Time overshot is dropped, not carried over, so shots come no faster than the rate: at 33
        // ms a call, a 600 ms gap takes 19 calls, or 627 ms.
        mDelay = mRateOfFire;
      } else if (running) {
        // Runners keep running, armed, with no new barrage.
      } else if (mType == Enums::DS_TARGET_BOSS_HIDE) {
        // Sent once: mDelay stays at or below zero afterwards, so the countdown branch is not
        // entered again.
        mTarget->AddLeaveEvent();
      } else {
        // Disarming with no shots left lets HasExpired return true, which frees the entity to
        // choose its next compulsion.
        mArmed = false;
      }
    }
  }
  return true;
}

DartShootoutRunStopShootCompulsion::DartShootoutRunStopShootCompulsion(AIEntity* owner, DSTargetCharacter* t,
                                                                       Enums::DSTargetType type,
                                                                       const DSBarrageTable& table, int difficulty)
    : DartShootoutCompulsion(owner, kPriority, t),
      mType(type),
      mShotsLeft(table.mSize[difficulty]),
      mDelay(table.mDelay[difficulty]),
      mRateOfFire(table.mRateOfFire[difficulty]) {}

void DartShootoutRunStopShootCompulsion::Activate() {
  Compulsion::Activate();
  // A random run of about 1000 to 1200 ms. Without it mRunTime would still be zero and the first
  // Think would stop the run at once.
  mRunTime = AIRand(1000, 1200);
}

bool DartShootoutRunStopShootCompulsion::Think(int ms) {
  if (mTarget == nullptr) return true;
  // True on the first Think and again after the barrage, when mStopped is cleared; the second time
  // sends the target running once more.
  if (!mRunning && !mStopped) {
    if (mType == Enums::DS_TARGET_CHARACTER_RUN_STOP_LEFT) mTarget->AddRunShootLeftEvent();
    else mTarget->AddRunShootRightEvent();
    mRunning = true;
  }
  if (mRunning) {
    mRunTime -= ms;
    if (mRunTime <= 0) {
      mTarget->AddRunStopEvent();
      mStopped = true;
      mRunning = false;
    }
  } else if (mDelay > 0) {
    mDelay -= ms;
    if (mDelay <= 0) {
      if (mShotsLeft > 0) {
        mTarget->AddShootEvent();
        --mShotsLeft;
        mDelay = mRateOfFire;
      } else {
        mStopped = false;
        // Close to 100 seconds, so the second run is not cut short by another stop. The shots and
        // the delay are used up, so no second barrage follows.
        mRunTime = 99999;
      }
    }
  }
  return true;
}
