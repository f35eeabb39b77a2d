/*
 * Keeps a packed array of round trigger areas, the live ones in slots 0 to mCount - 1. Populate
 * turns strip markers into permanent patches and AddPatch appends further ones; both go through
 * RcPatch::Initialize, which also finds the lane and progress that GetChevronPatch compares.
 * Update ages the patches and fills holes from the end, so a patch's index and address can change
 * there. A tornado's effect handle belongs to one slot at a time.
 */
#include "minigames/racing/rcpatchmanager.h"

#include <cmath>

#include "effects/partfxmanager.h"
#include "foundation/base/assetmanager.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcrace.h"
#include "minigames/racing/rctrack.h"
#include "minigames/racing/rcworldbend.h"

namespace {

constexpr float kFarProgress = 100000.0f;
constexpr float kFarDistance = 100000.0f;

float DistanceSquared(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Without a running race or a track, the patch keeps lane 0 and progress 0.
void RcPatch::Initialize(hmVector3 pos, float radius, int lifetime, RcPatchType type, int owner) {
  mPos = pos;
  mRadiusSquared = radius * radius;
  mLifetime = lifetime;
  mAge = 0;
  mType = type;
  mOwner = owner;
  mEffect = GUID_BAD;
  if (type == RC_PATCH_TORNADO && gPartFxManager != nullptr) mEffect = gPartFxManager->CreatePartFx("bk_pa_tornado", pos);
  mLane = 0;
  mTrackProgress = 0.0f;
  RcRace* race = RcRace::Get();
  if (const RcTrack* track = race != nullptr ? race->GetTrack() : nullptr) {
    // The lane whose closest point is nearest; the lower lane wins a tie.
    float best = kFarDistance;
    for (int lane = 0; lane < track->GetNumLanes(); ++lane) {
      const RcLanePos p = track->GetClosestLanePos(pos, lane);
      const float d = std::sqrt(DistanceSquared(p.mPos, pos));
      if (d < best) {
        best = d;
        mLane = p.mLane;
        mTrackProgress = track->GetTrackProgress(p, 0);
      }
    }
  }
  mDone = false;
  mActive = true;
}

void RcPatch::UnInitialize() {
  if (mEffect != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mEffect, 0);
  mEffect = GUID_BAD;
  mType = RC_PATCH_UNINITIALIZED;
  mActive = false;
}

void RcPatch::Copy(const RcPatch* other) {
  mPos = other->mPos;
  mRadiusSquared = other->mRadiusSquared;
  mLifetime = other->mLifetime;
  mType = other->mType;
  mOwner = other->mOwner;
  mEffect = other->mEffect;
  mDone = other->mDone;
  mActive = other->mActive;
}

// The area is an upright cylinder with open edges. With radius 0.2 the limit is 0.04: offsets of
// 0.1 and 0.1 give 0.02, inside; 0.15 and 0.15 give 0.045, outside. The height must lie within
// 0.25 of the patch, except that a tornado has no lower limit.
bool RcPatch::IsInPatch(hmVector3 point, int carSlot) const {
  // A car is not caught by what it has just dropped.
  if (mAge <= kOwnerGraceMs && carSlot == mOwner) return false;
  const float dx = point.x - mPos.x, dz = point.z - mPos.z;
  if (dx * dx + dz * dz >= mRadiusSquared) return false;
  if (point.y >= mPos.y + kHeightBand) return false;
  return mType == RC_PATCH_TORNADO || point.y > mPos.y - kHeightBand;
}

void RcPatch::Update(int ms) {
  mAge += ms;
  if (mLifetime == -1) return;
  mLifetime -= ms;
  // Zero still counts as alive: 100 ms at 40 ms a step goes 60, 20, -20, and ends on the third.
  if (mLifetime < 0) mDone = true;
}

void RcPatch::Render() const {
  if (mType != RC_PATCH_THUMBTACKS) return;
  RcRace* race = RcRace::Get();
  RcPowerupManager* powerups = race != nullptr ? race->GetPowerupManager() : nullptr;
  if (powerups == nullptr) return;
  hmMatrix4 m;
  RcRenderingModelMatrix(mPos, m);
  powerups->RenderPowerup(RC_POWERUP_MODEL_THUMBTACK, m);
}

void RcPatchManager::Initialize(hmVector3) {
  mCount = 0;
  mInitialized = true;
}

void RcPatchManager::UnInitialize() {
  Reset();
  mInitialized = false;
}

void RcPatchManager::Reset() {
  // Goes by mActive over the whole array, not by mCount, so that each live tornado effect is
  // released.
  for (RcPatch& p : mPatches)
    if (p.mActive) p.UnInitialize();
  mCount = 0;
}

void RcPatchManager::Populate(const MarkerSetAsset* strips, hmVector3 origin) {
  mCount = 0;
  if (strips == nullptr) return;
  for (int m = 0; m < strips->mCount && m < MarkerSetAsset::kMaxMarkers && mCount < kMaxPatches; ++m) {
    const char kind = static_cast<char>(strips->mKind[m]);
    if (kind != '>' && kind != '<') continue;
    const hmVector3 at(strips->mMatrix[m][3][0] + origin.x, strips->mMatrix[m][3][1] + origin.y,
                       strips->mMatrix[m][3][2] + origin.z);
    AddPatch(at, kStripRadius, -1, kind == '>' ? RC_PATCH_ACCELERATE : RC_PATCH_DECELERATE, -1);
  }
}

void RcPatchManager::AddPatch(hmVector3 pos, float radius, int lifetime, RcPatchType type, int owner) {
  if (mCount >= kMaxPatches) return;
  mPatches[mCount++].Initialize(pos, radius, lifetime, type, owner);
}

// Progress leaves out laps, so with nothing ahead the search wraps to the patch of smallest
// progress: at progress 90 with patches at 10 and 40 it returns the one at 10. The pointer goes
// into mPatches and may name another patch after the next Update.
RcPatch* RcPatchManager::GetChevronPatch(RcPatchType type, int lane, float progress) {
  RcPatch* ahead = nullptr;
  float aheadBy = kFarProgress;
  RcPatch* first = nullptr;
  for (int i = 0; i < mCount; ++i) {
    RcPatch& p = mPatches[i];
    if (p.mType != type || p.mLane - lane > 1 || lane - p.mLane > 1) continue;
    const float d = p.mTrackProgress - progress;
    if (d > 0.0f && d < aheadBy) {
      aheadBy = d;
      ahead = &p;
    }
    if (first == nullptr || p.mTrackProgress < first->mTrackProgress) first = &p;
  }
  return ahead != nullptr ? ahead : first;
}

void RcPatchManager::Update(int ms) {
  for (int i = 0; i < mCount; ++i) mPatches[i].Update(ms);
  for (int i = 0; i < mCount; ++i) {
    if (!mPatches[i].mDone) continue;
    mPatches[i].UnInitialize();
    // The last record fills the hole; it is not tested again in this pass.
    if (mCount > 1 && i != mCount - 1) {
      mPatches[i].Copy(&mPatches[mCount - 1]);
      mPatches[mCount - 1].mActive = false;
      // Copy passed the handle to slot i, so it is cleared here without destroying the effect;
      // calling UnInitialize on this slot would end the moved tornado's effect.
      mPatches[mCount - 1].mEffect = GUID_BAD;
      mPatches[mCount - 1].mType = RC_PATCH_UNINITIALIZED;
    }
    --mCount;
  }
}

void RcPatchManager::Render() const {
  for (int i = 0; i < mCount; ++i) mPatches[i].Render();
}
