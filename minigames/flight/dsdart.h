// Every dart in flight, the players' and the enemies': a physics body that
// flies straight (a player's megashot dart homes on its target), leaves a
// short fading ribbon, and is settled by its contact listener when it meets
// a target, another dart, the shield, a course object or the level. The
// manager holds 256 of them, lets the enemies' darts that pass the team's
// plane hurt the team and frees darts whose life is over.
#pragma once

#include <cstdint>

#include "engine/physics/physicslisteners.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "graphics/runtime/colour.h"
#include "minigames/flight/dscommon.h"
#include "minigames/flight/dstypes.h"

namespace VornGL {
class DrawGouraud;
}

class DSDart;
class DSShadowEntity;
class PhysicsRigidBody;

class DSDartCollisionListener : public PhysicsRigidBodyListener {
 public:
  DSDartCollisionListener(DSDart* dart, PhysicsRigidBody* body);
  bool ContactAddedCallback(const PhysicsUserData* other, unsigned int layer, const PhysicsContactPoint* point,
                            float projectedVelocity) override;
  void ContactConfirmedCallback(const PhysicsUserData*, unsigned int, const PhysicsContactPoint*, float) override {}
  void ContactRemovedCallback(const PhysicsUserData*, unsigned int) override {}
  void ContactProcessCallback(const PhysicsUserData* other, unsigned int layer,
                              const PhysicsContactPoint* point) override;

  // The decisions alone, for a dart and what it touched.
  static bool Accepts(const DSDart& dart, const PhysicsUserData* other);
  static void Process(DSDart& dart, const PhysicsUserData* other, const hmVector3& point);

 private:
  DSDart* mDart;
};

class DSDart {
 public:
  static constexpr int kTrailEntries = 10;
  static constexpr int kTrailMs = 66;
  static constexpr int kPlayerLifeMs = 1500;
  static constexpr int kEnemyLifeMs = 3000;
  static constexpr int kEnemyLongLifeMs = 8000;
  static constexpr int kStickMs = 700;
  static constexpr float kSpinRate = 12.0f;  // radians a second
  static constexpr float kMaxHoming = 80.0f;
  static constexpr float kHomingGrowth = 0.15f;  // per ms of scaled time
  static constexpr float kTrailHalfWidth = 0.01f;

  struct Assets {
    DSModelFile mModels;
    DSModelFile mShadow;
    int mPhysicsSlot = -1;
  };
  static const char* const sDartAssetNames[NUM_DS_DART_TYPES];
  static Assets mDartAssets[NUM_DS_DART_TYPES];
  static bool mLoaded;
  static void LoadModels();
  static void LoadDartAsset(const char* name, Assets& assets);
  static void UnLoadDartAsset(int type);
  static void UnloadModels();

  DSDart() = default;
  ~DSDart();
  DSDart(const DSDart&) = delete;
  DSDart& operator=(const DSDart&) = delete;

  void Initialize(const hmVector3& position, const hmVector3& velocity, int player, bool megashot, DSDartType type,
                  GUID target, bool hitsTeam);
  void UnInitialize();
  void SetCollided();
  void StickDart(const hmVector3& position, const hmVector3& direction);
  void UnStickDart() { mStickTime = -1; }
  void Update(int ms);
  void Render();
  // The trail's strip, joined to the strips the drawer holds already.
  void AddTrail(VornGL::DrawGouraud& drawer) const;
  void AddTrailPoints();

  bool IsPlayers() const { return mPlayer >= 0 && mPlayer < kDSEnemyPlayer; }
  int GetModelVersion() const;
  static VornGL::Colour TrailColour(int player, bool megashot);
  // The alpha of trail pair i, newest first.
  static int TrailAlpha(int i) { return static_cast<int>(72.0f - 72.0f * static_cast<float>(i) / 10.0f); }
  // The spin of one update: 0 once it would exceed a full turn.
  static float SpinStep(float rate, float scaledMs);

  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  hmVector3 mVelocity{0.0f, 0.0f, 0.0f};
  float mLaunchSpeed = 0.0f;
  DSDartType mType = DS_DART_NORMAL;
  bool mCollided = false;
  bool mHitsTeam = false;
  bool mMegashot = false;
  GUID mTarget = GUID_BAD;
  float mHomingStrength = 0.0f;
  int32_t mPlayer = 0;
  PhysicsRigidBody* mBody = nullptr;
  DSDartCollisionListener* mListener = nullptr;
  hmVector3 mTrail[kTrailEntries][2];
  int mTrailNewest = -1;
  int mTrailCount = 0;
  VornGL::Colour mTrailColour;
  int32_t mTrailTimer = 0;
  GUID mMegashotFx = GUID_BAD;
  DSShadowEntity* mShadow = nullptr;
  float mSpinStep = 0.0f;
  float mSpinRate = kSpinRate;
  int32_t mStickTime = -1;
  int32_t mLife = 0;
  bool mPendingDestruction = false;
  bool mActive = false;
  PhysicsUserData mTag;
};

class DSDartManager {
 public:
  static constexpr int kMaxDarts = 256;

  static void LoadModels() { DSDart::LoadModels(); }
  static void UnloadModels() { DSDart::UnloadModels(); }

  void Initialize();
  void UnInitialize();
  // False (with a line) when all 256 darts fly.
  bool AddDart(const hmVector3& position, const hmVector3& velocity, int player, bool megashot, DSDartType type,
               GUID target, bool hitsTeam);
  void DestroyAiDarts();
  void Update(int ms);
  void Render();
  int GetActiveCount() const { return kMaxDarts - 1 - mTop; }
  DSDart& GetDart(int i) { return mDarts[i]; }
  // The team's loss when an enemy dart of the type gets through.
  static int TeamDamage(DSDartType type) { return type == DS_DART_LARGE ? 3 : (type == DS_DART_HOSTILE ? 2 : 1); }

 private:
  void Free(int i);
  void HitTeam(DSDart& dart);

  DSDart mDarts[kMaxDarts];
  uint16_t mFreeStack[kMaxDarts] = {};
  int mTop = -1;
  bool mInitialized = false;
};
