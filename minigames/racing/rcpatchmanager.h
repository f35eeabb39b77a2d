// Round areas on the track that act on a car driving over them: the
// accelerate and decelerate strips placed from the track's strip markers, and
// the tornadoes and thumbtacks that cars drop. The cars test them each frame;
// the driver AI looks up the nearest strip ahead.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

struct MarkerSetAsset;

enum RcPatchType : int {
  RC_PATCH_TORNADO = 230,
  RC_PATCH_THUMBTACKS = 231,
  RC_PATCH_ACCELERATE = 232,
  RC_PATCH_DECELERATE = 233,
  RC_PATCH_UNINITIALIZED = 235,
};

class RcPatch {
 public:
  static constexpr int kOwnerGraceMs = 1000;
  static constexpr float kHeightBand = 0.25f;

  void Initialize(hmVector3 pos, float radius, int lifetime, RcPatchType type, int owner);
  void UnInitialize();
  // Takes the other's placement, kind, owner, effect and flags; the age,
  // progress and lane stay this slot's.
  void Copy(const RcPatch* other);
  bool IsInPatch(hmVector3 point, int carSlot) const;
  void Update(int ms);
  void Render() const;

  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  float mRadiusSquared = 0.0f;
  GUID mEffect = GUID_BAD;
  int mLifetime = -1;  // ms; -1 permanent
  int mAge = 0;
  RcPatchType mType = RC_PATCH_UNINITIALIZED;
  int mOwner = -1;  // the slot of the car that dropped it; -1 for strips
  bool mDone = false;
  bool mActive = false;
  float mTrackProgress = 0.0f;  // of its closest lane position, without laps
  int mLane = 0;
};

class RcPatchManager {
 public:
  static constexpr int kMaxPatches = 256;
  static constexpr float kStripRadius = 0.2f;

  void Initialize(hmVector3 unused);
  void UnInitialize();
  void Reset();
  void Populate(const MarkerSetAsset* strips, hmVector3 origin);
  // The caller keeps the count below kMaxPatches.
  void AddPatch(hmVector3 pos, float radius, int lifetime, RcPatchType type, int owner);
  RcPatch* GetPatch(int i) { return &mPatches[i]; }
  // The nearest patch of the type ahead of progress within one lane of
  // `lane`, else the one of smallest progress; null when none.
  RcPatch* GetChevronPatch(RcPatchType type, int lane, float progress);
  void Update(int ms);
  void Render() const;

  int GetCount() const { return mCount; }
  bool IsInitialized() const { return mInitialized; }

 private:
  RcPatch mPatches[kMaxPatches];
  int mCount = 0;
  bool mInitialized = false;
};
