// The kites and sprinklers of a paper-airplane course: physical obstacles in
// the game's physics world. A sprinkler's spray is an overlap volume that
// tells a plane flying through it.
#pragma once

#include "engine/physics/physicslisteners.h"
#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class PaperAirplaneCourse;
class PhysicsPhantom;
class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}

// The values index PAObstacleFilenames and the manager's mAssets, so a new kind goes before
// PA_NUM_OBSTACLE_TYPES and needs its own entry in the filename table.
enum PAObstacleType : int { PA_OBSTACLE_KITE = 0, PA_OBSTACLE_SPRINKLER = 1, PA_NUM_OBSTACLE_TYPES = 2 };
extern const char* const PAObstacleFilenames[PA_NUM_OBSTACLE_TYPES];

// The manager holds one of these per obstacle kind, and PAObstacle::Initialize takes a pointer to
// one. The slots start at -1, which keeps 0 free as a real index.
struct PAObstacleAssets {
  Ren::CachedModel* mModel = nullptr;
  int mTextureSlot = -1;
  int mModelSlot = -1;
  int mPhysics = -1;
};

class PAObstaclePhantomListener : public PhysicsPhantomListener {
 public:
  ~PAObstaclePhantomListener() override = default;
  void OverlapAddedCallback(const PhysicsUserData* data) override;
  void OverlapRemovedCallback(const PhysicsUserData* data) override;
};

class PAObstacle {
 public:
  static constexpr int kMaxParts = 8;

  void Initialize(PAObstacleType kind, const hmVector3& pos, PAObstacleAssets* assets);
  void Uninitialize();
  void Update(int dt);
  void UpdateIdle(int dt);
  void Draw(Ren::SceneContext& context);

  bool IsActive() const { return mActive; }
  const hmVector3& GetPos() const { return mPos; }
  float GetTime() const { return mTime; }
  float GetSwing() const { return mSwing; }
  int GetPartCount() const { return mPartCount; }
  // There is no bounds check: i must stay between 0 and kMaxParts - 1. Entries that were not
  // filled in are null.
  PhysicsRigidBody* GetPart(int i) const { return mParts[i]; }
  PhysicsPhantom* GetPhantom() const { return mPhantom; }
  PAObstacleType GetKind() const { return mKind; }

 private:
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  hmVector3 mBasePos{0.0f, 0.0f, 0.0f};
  hmMatrix4 mPartOffsets[kMaxParts];
  PhysicsRigidBody* mParts[kMaxParts] = {};
  hmMatrix4 mPhantomOffset;
  PAObstaclePhantomListener* mListener = nullptr;
  PhysicsPhantom* mPhantom = nullptr;
  Ren::CachedModel* mModel = nullptr;
  float mSwing = 0.0f;
  int mPartCount = 0;
  bool mRemove = false;
  bool mActive = false;
  hmMatrix4 mRenderMatrix;
  hmMatrix4 mYaw;
  hmMatrix4 mSwingMatrix;
  PAObstacleType mKind = PA_OBSTACLE_KITE;
  float mTime = 0.0f;  // s
  GUID mSpray = GUID_BAD;
};

class PAObstacleManager {
 public:
  // The obstacles are stored by value and hold twelve matrices apiece, so one manager carries 256
  // * 12 = 3072 of them. That is a lot for a stack, and raising the limit grows the manager
  // whether or not the places are used.
  static constexpr int kMaxObstacles = 256;

  PAObstacleManager() = default;
  ~PAObstacleManager();
  // A copy would hold the same raw part, phantom, listener and model pointers as its source,
  // leaving two managers with one set of objects.
  PAObstacleManager(const PAObstacleManager&) = delete;
  PAObstacleManager& operator=(const PAObstacleManager&) = delete;

  void Initialize(const hmVector3& origin, const char* courseName, PaperAirplaneCourse* course);
  void Uninitialize();
  void Update(int dt);
  void Draw(Ren::SceneContext& context);

  int GetCount() const { return mCount; }
  const PAObstacleAssets& GetAssets(PAObstacleType kind) const { return mAssets[kind]; }
  // Returns a reference into the fixed array, so the caller can change the obstacle. i is checked
  // neither against the array size nor against mCount.
  PAObstacle& GetObstacle(int i) { return mObstacles[i]; }

 private:
  void Populate(const hmVector3& origin, const char* courseName);
  void AddObstacle(PAObstacleType kind, const hmVector3& pos, float angle);

  PAObstacle mObstacles[kMaxObstacles];
  PAObstacleAssets mAssets[PA_NUM_OBSTACLE_TYPES];
  int mCount = 0;
  bool mInitialized = false;
  PaperAirplaneCourse* mCourse = nullptr;
};
