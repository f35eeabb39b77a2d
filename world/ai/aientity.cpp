/*
 * Runs a kid's brain around one current drive, whose edict is the order the kid follows. Think
 * adds up time, drops an expired drive, asks the interpreter and then EvaluateCompulsions for a
 * stronger one, and lets the current drive publish its edict. SetCompulsion is the one place that
 * swaps drives; it ends the old one, so mEdict may not be kept past it. Drives reach the head
 * tracking through the wanted flag, which UpdateHeadTracking reads at the end of Think.
 */
#include "world/ai/aientity.h"

#include "foundation/math/trig.h"
#include "world/World.h"
#include "world/WorldManager.h"
#include "world/ai/poiinterpreter.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

constexpr float kPickDistanceSq = 25.0f;  // a new target is closer than 5 m
constexpr float kKeepDistanceSq = 49.0f;  // a target is kept up to 7 m

// Measured on the ground plane without height, and left squared to compare with the squared limits
// above.
float DistanceSq(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

CharacterManager* CurrentCharacters() {
  World* w = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  return w != nullptr ? w->mCharacterManager : nullptr;
}

}  // namespace

// The span is taken in unsigned arithmetic, where b - a can't overflow a signed int. AIRand(500,
// 5000) has a span of 4501, so the remainder is 0 to 4500 and the result 500 to 5000.
int AIRand(int a, int b) {
  if (a >= b) return a;
  const unsigned int span = static_cast<unsigned int>(b) - static_cast<unsigned int>(a) + 1u;
  return static_cast<int>(static_cast<unsigned int>(a) + Vorn::Math::Random() % span);
}

AIEntity::AIEntity(Character* character) : mCharacter(character) {}

AIEntity::~AIEntity() {
  SetCompulsion(nullptr);
  DestroyPoIInterpreter();
}

void AIEntity::Think(int ms, AIThinkDepth depth) {
  mSinceThink += ms;
  mSinceEvaluation += ms;
  mNewEdict = false;
  // Both time sums are kept here, so the next deeper call hands over the skipped time too.
  if (depth == AI_DEPTH_NONE) return;
  // Dropped before the priority is worked out, so that an expired drive can't hold off a weaker
  // successor.
  if (mCompulsion != nullptr && mCompulsion->HasExpired(AI_LOD_NORMAL)) SetCompulsion(nullptr);
  Update(mSinceThink);
  if (depth == AI_DEPTH_EVALUATE) {
    unsigned char p = CalculateCurrentPriority();
    bool changed = false;
    if (mInterpreter != nullptr) {
      if (Compulsion* c = mInterpreter->Think(mSinceEvaluation, p, depth, AI_LOD_NORMAL)) {
        SetCompulsion(c);
        // The second offer has to beat the drive just taken, not the one it replaced.
        p = c->GetPriority();
        changed = true;
      }
    }
    if (Compulsion* c = EvaluateCompulsions(mSinceEvaluation, p, depth, AI_LOD_NORMAL)) {
      SetCompulsion(c);
      changed = true;
    }
    // Done once after both offers: an interpreter's drive that is replaced at once never gets
    // activated.
    if (changed && mCompulsion != nullptr) mCompulsion->Activate();
    mSinceEvaluation = 0;
  }
  if (mCompulsion != nullptr && mCompulsion->Think(mSinceThink)) {
    mNewEdict = true;
    mEdict = &mCompulsion->GetEdict();
  }
  mSinceThink = 0;
  UpdateHeadTracking(ms);
}

// A new-edict mark with a null mEdict means the old order is withdrawn. mEdict points into the old
// drive, so it is cleared before that goes. c must not be the current drive, which is given up
// here.
void AIEntity::SetCompulsion(Compulsion* c) {
  mEdict = nullptr;
  mNewEdict = true;
  if (mCompulsion != nullptr) {
    Compulsion* old = mCompulsion;
    // Cleared first: the old drive's deactivation may look at the brain.
    mCompulsion = nullptr;
    old->Deactivate();
    if (ZizizurEvor* ai = ZizizurEvor::Get())
      ai->DestroyCompulsion(old);
  }
  mCompulsion = c;
}

unsigned char AIEntity::CalculateCurrentPriority() const {
  if (mCompulsion == nullptr) return 0;
  // Counts as 100 whatever the drive's own priority is.
  if (!mCompulsion->IsInterruptible()) return 100;
  return mCompulsion->GetPriority();
}

// The argument isn't looked at: the mark goes to the edict of whichever drive is current.
void AIEntity::SetEdictAccomplished(const Edict*) {
  if (mCompulsion != nullptr) mCompulsion->GetEdict().mAccomplished = true;
}

void AIEntity::CreatePoIInterpreter() {
  DestroyPoIInterpreter();
  if (ZizizurEvor* ai = ZizizurEvor::Get()) mInterpreter = ai->CreatePoIInterpreter(this);
}

void AIEntity::DestroyPoIInterpreter() {
  if (mInterpreter == nullptr) return;
  // A point-of-interest drive tells the interpreter when it ends: it goes first.
  SetCompulsion(nullptr);
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->DestroyPoIInterpreter(mInterpreter);
  mInterpreter = nullptr;
}

// Serves one update, which clears the flag; to hold the gaze, call it again before each one. In
// mode 0 the request stays waiting.
void AIEntity::ForceHeadTracking(const hmVector3* point) {
  if (point == nullptr) return;
  mForcedHeadTracking = true;
  mForcedLookAt = *point;
}

void AIEntity::UpdateHeadTracking(int ms) {
  Character* self = mCharacter;
  if (self == nullptr) return;
  const int mode = self->mState.mHeadTracking;
  if (mode == 0) {
    mHeadTrackingWanted = false;
    self->SetHeadTrackingEnabled(false);
    return;
  }
  const hmVector3& here = self->GetPosition();
  Character* best = nullptr;
  bool bestIsPlayer = false;
  float bestDistance = kPickDistanceSq;
  if (CharacterManager* cm = CurrentCharacters()) {
    for (int slot = 0; slot < CharacterManager::kMaxCharacters; ++slot) {
      Character* other = cm->GetCharacter(slot);
      if (other == nullptr || other == self) continue;
      const float d = DistanceSq(here, other->GetPosition());
      // An ignored kid must go beyond 7 m before it counts again. At 6 m (36 against 49) it is
      // still passed over.
      if (mIgnored[slot]) {
        if (d > kKeepDistanceSq) mIgnored[slot] = false;
        continue;
      }
      if (d >= kPickDistanceSq || other == mHeadTarget) continue;
      // A locally controlled kid within 5 m beats nearer ones, and no other kid can displace it.
      if (other->IsLocalControlActive()) {
        best = other;
        bestIsPlayer = true;
        bestDistance = d;
      } else if (!bestIsPlayer && d < bestDistance) {
        best = other;
        bestDistance = d;
      }
    }
  }
  if (mHeadTarget != nullptr && DistanceSq(here, mHeadTarget->GetPosition()) > kKeepDistanceSq) mHeadTarget = nullptr;

  if (mForcedHeadTracking) {
    self->SetHeadTrackingEnabled(true);
    self->SetHeadTrackingTarget(mForcedLookAt);
    mForcedHeadTracking = false;
    return;
  }
  if (!mHeadTrackingWanted) {
    self->SetHeadTrackingEnabled(false);
    mHeadTarget = nullptr;
    return;
  }
  if (mHeadTarget != nullptr) {
    const int slot = mHeadTarget->GetID().GetSlot();
    // In mode 2 the time doesn't run down while the target is locally controlled.
    if (!(mode == 2 && mHeadTarget->IsLocalControlActive())) mHeadTargetTime -= ms;
    if (mHeadTargetTime < 0 || IsIgnoredForHeadTracking(slot)) {
      if (slot < kMaxCharacters) mIgnored[slot] = true;
      mHeadTargetTime = 0;
      mHeadTarget = nullptr;
    }
  }
  if (mHeadTarget == nullptr && best != nullptr) {
    const int r = AIRand(0, 99);
    // With 30 percent, rolls 0 to 29 pass. A failed roll puts the kid on the ignored list, so it
    // gets one roll per approach, not one per update.
    if (self->mState.mHeadTrackingPercentage > r || mode == 2) {
      mHeadTarget = best;
      mHeadTargetTime = AIRand(2000, 7000);
    } else {
      const int slot = best->GetID().GetSlot();
      if (slot < kMaxCharacters) mIgnored[slot] = true;
    }
  }
  if (mHeadTarget != nullptr) {
    const hmVector3& p = mHeadTarget->GetPosition();
    self->SetHeadTrackingEnabled(true);
    self->SetHeadTrackingTarget(hmVector3(p.x, p.y + kLookAtHeight, p.z));
  } else {
    self->SetHeadTrackingEnabled(false);
  }
}
