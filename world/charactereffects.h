// Particle effects on a kid's animation markers: a request names an effect
// and a marker type; the next update creates one effect at every marker of
// that type, which follows its marker until its time runs out. Persistent
// effects are switched off while the kid is not visible.
#pragma once

#include <cstdint>

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class AnimationState;

class CharacterEffects {
 public:
  static constexpr int kMaxLive = 32;
  static constexpr int kMaxRequests = 128;
  static constexpr int kNameLength = 128;

  // The markers of this frame: their ids and world positions.
  struct Markers {
    int mCount = 0;
    int mIds[32] = {};
    hmVector3 mPositions[32];
  };

  CharacterEffects() = default;
  void Initialize();
  // A full queue drops the request (with a line), so a caller past the limit
  // loses that effect rather than memory past the queue.
  void TriggerEffect(const char* name, int markerType, unsigned int durationMs, int fadeMs);
  void EnableAllEffects();
  void DisableAllEffects();
  void Update(unsigned int ms, const AnimationState* animation);
  void Update(unsigned int ms, const Markers& markers);

  int GetLiveCount() const { return mLiveCount; }
  int CountInUse() const;
  GUID GetEffectId(int record) const { return mLive[record].mEffect; }
  bool IsAlive(int record) const { return mLive[record].mAlive; }
  int GetRequestCount() const { return mRequestCount; }

 private:
  struct Live {
    GUID mEffect = GUID_BAD;
    int mDefIndex = -1;
    int mMarker = 0;
    int mTimeLeft = 0;
    int mFade = 0;
    bool mHasDirection = false;
    hmVector3 mDirection{0.0f, 0.0f, 0.0f};
    int mInUse = 0;
    bool mAlive = false;
  };
  struct Request {
    char mName[kNameLength] = {};
    int mMarkerType = 0;
    unsigned int mDuration = 0;
    int mFade = 0;
    bool mHasDirection = false;
    hmVector3 mDirection{0.0f, 0.0f, 0.0f};
  };

  Live mLive[kMaxLive];
  int mLiveCount = 0;
  int16_t mFree[kMaxLive] = {};
  int mFreeTop = 0;
  Request mRequests[kMaxRequests];
  int mRequestCount = 0;
  bool mEnabled = true;
  bool mInitialized = false;
};
