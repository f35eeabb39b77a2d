// The bug hunt's bugs: each flies as an effect round its home, 1 m up, with a
// blob shadow under it, wandering and kicked upwards at random, and turning
// home once it strays too far. The manager holds up to 50 of them.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/court/microgamemodels.h"

namespace Ren {
class CachedModel;
}

extern const char* const kMicroBugHuntBugEffectsNames[3];
extern const char* const kMicroBugHuntShadowModelFilename;

class MicroBugShadowRenderEntity : public MicroGameShadowRenderEntity {
 public:
  using MicroGameShadowRenderEntity::MicroGameShadowRenderEntity;
};

class MicroBug {
 public:
  static constexpr float kHomeRise = 1.0f;
  static constexpr float kSpeed = 0.75f;     // m/s
  static constexpr float kTurnRate = 12.0f;
  static constexpr float kMinFall = -0.2f;   // m/s
  static constexpr float kFallRate = 4.0f;   // m/s per second
  static constexpr int kKickChance = 75;     // one in this many updates

  // The maximum flight time (ms) and wander radius (m) of the area's bugs.
  static void SetBugData(int maxFlightTime, float wanderRadius);
  static int mMaxFlightTime;
  static float mWanderRadius;

  MicroBug() = default;
  ~MicroBug();
  MicroBug(const MicroBug&) = delete;
  MicroBug& operator=(const MicroBug&) = delete;

  // Its effect at its position, a random heading and its shadow in the shadow scene.
  void Initialize(int index, int type, const hmVector3& home);
  void UnInitialize();
  void Update(int ms);
  // Its shadow under it on the curved world.
  void PlaceShadow();

  int mIndex = -1;
  bool mActive = false;
  int mType = 0;
  hmVector3 mHome{0.0f, 0.0f, 0.0f};
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mHeading{0.0f, 0.0f, 1.0f};
  GUID mEffect = GUID_BAD;
  float mVerticalSpeed = 0.0f;
  MicroBugShadowRenderEntity* mShadow = nullptr;
  int mFlightTime = 0;
};

class MicroBugManager {
 public:
  static constexpr int kMaxBugs = 50;
  // The one shadow model every bug draws.
  static void LoadShadowModel();
  static void UnloadShadowModel();
  static Ren::CachedModel* mShadowModel;
  static bool mLoaded;

  MicroBugManager() = default;
  ~MicroBugManager() { RemoveAll(); }
  MicroBugManager(const MicroBugManager&) = delete;
  MicroBugManager& operator=(const MicroBugManager&) = delete;

  // False when all 50 slots are taken.
  bool AddBug(const hmVector3& home, int type);
  // The last bug takes the removed one's slot.
  void RemoveBug(int index);
  void RemoveAll();
  void Update(int ms);
  void PlaceShadows();
  int GetCount() const { return mCount; }
  MicroBug& GetBug(int i) { return mBugs[i]; }

 private:
  MicroBug mBugs[kMaxBugs];
  int mCount = 0;
};
