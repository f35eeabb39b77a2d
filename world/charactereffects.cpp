/*
 * Starts particle effects at animation markers, keeps them on those markers and ends them when
 * their time runs out. TriggerEffect only queues a request; the next Update ages the live records,
 * then matches the queue against that frame's markers. Records come from a fixed pool with a free
 * stack, so Initialize must run first.
 */
#include "world/charactereffects.h"

#include <cstdio>
#include <cstring>

#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "foundation/system/printstr.h"

namespace {

// Effects are held by GUID and looked up each time, since one may be gone from the manager while
// its record is still in use.
bool Exists(GUID id) { return gPartFxManager != nullptr && id != GUID_BAD && gPartFxManager->GetPartFx(id) != nullptr; }

}  // namespace

void CharacterEffects::Initialize() {
  for (Live& l : mLive) l = Live{};
  mLiveCount = 0;
  // Record 0 on top.
  for (int i = 0; i < kMaxLive; ++i) mFree[i] = static_cast<int16_t>(kMaxLive - 1 - i);
  mFreeTop = kMaxLive;
  mRequestCount = 0;
  mInitialized = true;
}

void CharacterEffects::TriggerEffect(const char* name, int markerType, unsigned int durationMs, int fadeMs) {
  if (mRequestCount >= kMaxRequests) {
    PRINT_string("CharacterEffects: request for \"%s\" dropped, %d already queued\n", name, kMaxRequests);
    return;
  }
  Request& r = mRequests[mRequestCount++];
  // The name is copied, cut to fit the buffer; a null name becomes "NONE", which Update skips.
  std::snprintf(r.mName, sizeof r.mName, "%s", name != nullptr ? name : "NONE");
  r.mMarkerType = markerType;
  r.mDuration = durationMs;
  r.mFade = fadeMs;
  r.mHasDirection = false;
}

int CharacterEffects::CountInUse() const {
  int n = 0;
  for (int i = 0; i < mLiveCount; ++i) n += mLive[i].mInUse != 0;
  return n;
}

// Recreates effects for records still in use. They start at the origin, and the next Update moves
// them to their markers.
void CharacterEffects::EnableAllEffects() {
  for (int i = 0; i < mLiveCount; ++i) {
    Live& l = mLive[i];
    if (l.mInUse == 0 || Exists(l.mEffect)) continue;
    if (gPartFxManager != nullptr)
      l.mEffect = l.mHasDirection ? gPartFxManager->CreatePartFx(l.mDefIndex, hmVector3(0, 0, 0), l.mDirection)
                                  : gPartFxManager->CreatePartFx(l.mDefIndex, hmVector3(0, 0, 0));
    l.mAlive = l.mEffect != GUID_BAD;
  }
  mEnabled = true;
}

void CharacterEffects::DisableAllEffects() {
  for (int i = 0; i < mLiveCount; ++i) {
    Live& l = mLive[i];
    if (l.mInUse == 0 || !l.mAlive) continue;
    if (Exists(l.mEffect)) gPartFxManager->DisableAndDestroyPartFx(l.mEffect, 0);
    l.mEffect = GUID_BAD;
    // Clearing this with the handle stops Update from taking the hidden effect for a destroyed
    // one. Its time still runs down, so it may expire before it is enabled again.
    l.mAlive = false;
  }
  mEnabled = false;
}

void CharacterEffects::Update(unsigned int ms, const AnimationState* animation) {
  Markers markers;
  if (animation != nullptr) {
    markers.mCount = animation->GetMarkerCount();
    if (markers.mCount > 32) markers.mCount = 32;
    for (int i = 0; i < markers.mCount; ++i) {
      markers.mIds[i] = animation->GetMarkerID(i);
      markers.mPositions[i] = animation->GetMarkerPosition(i);
    }
  }
  Update(ms, markers);
}

void CharacterEffects::Update(unsigned int ms, const Markers& markers) {
  for (int i = 0; i < mLiveCount; ++i) {
    Live& l = mLive[i];
    if (l.mInUse == 0) continue;
    l.mTimeLeft -= static_cast<int>(ms);
    const bool exists = Exists(l.mEffect);
    if (exists && l.mMarker < markers.mCount) gPartFxManager->GetPartFx(l.mEffect)->SetPos(markers.mPositions[l.mMarker]);
    // With 100 ms left and 16 ms frames, the record is released on the seventh pass, at -12.
    if (l.mTimeLeft <= 0 || (!exists && l.mAlive)) {
      if (exists) gPartFxManager->DisableAndDestroyPartFx(l.mEffect, l.mFade);
      l = Live{};
      mFree[mFreeTop++] = static_cast<int16_t>(i);
    }
  }
  for (int r = 0; r < mRequestCount; ++r) {
    const Request& req = mRequests[r];
    if (std::strcmp(req.mName, "NONE") == 0) continue;
    // Each marker of the requested type gets its own effect, so two matching markers take two
    // records.
    for (int m = 0; m < markers.mCount; ++m) {
      if (markers.mIds[m] != req.mMarkerType) continue;
      if (mFreeTop == 0) {
        PRINT_string("CharacterEffects: \"%s\" not started, %d effects already live\n", req.mName, kMaxLive);
        break;
      }
      const int index = mFree[--mFreeTop];
      // A high-water mark: it bounds the loops over records and does not drop when they are freed.
      if (index + 1 > mLiveCount) mLiveCount = index + 1;
      Live& l = mLive[index];
      l.mEffect = GUID_BAD;
      if (mEnabled && gPartFxManager != nullptr)
        l.mEffect = req.mHasDirection ? gPartFxManager->CreatePartFx(req.mName, markers.mPositions[m], req.mDirection)
                                      : gPartFxManager->CreatePartFx(req.mName, markers.mPositions[m]);
      l.mDefIndex = gPartFxManager != nullptr ? gPartFxManager->GetPartFxDefIndex(req.mName) : -1;
      // This is the marker's index in the list, not its type, so the effect follows whatever
      // marker holds that index in later frames.
      l.mMarker = m;
      l.mTimeLeft = static_cast<int>(req.mDuration);
      l.mFade = req.mFade;
      l.mHasDirection = req.mHasDirection;
      l.mDirection = req.mDirection;
      l.mInUse = 1;
      // Alive only with an effect object: one started while the kid is hidden
      // waits for EnableAllEffects instead of being taken for destroyed.
      l.mAlive = l.mEffect != GUID_BAD;
    }
  }
  // Requests last one Update: those that found no matching marker or no free record are dropped,
  // not retried.
  mRequestCount = 0;
}
