// Obstacles on the track: bodies in the race's physics world drawn with one
// shared model. The race has none; the manager keeps the model and the list
// so that a track could place some.
#pragma once

#include "foundation/math/mat4math.h"

struct MarkerSetAsset;
class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}

extern const char* const RcObstacleFilenames[1];

struct RcObstacle {
  void UnInitialize();
  void Update(int) {}
  void Render() const;

  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  PhysicsRigidBody* mBody = nullptr;  // owned
  Ren::CachedModel* mModel = nullptr;  // shared
  bool mDone = false;
  bool mActive = false;
};

class RcObstacleManager {
 public:
  static constexpr int kMaxObstacles = 256;

  RcObstacleManager() = default;
  ~RcObstacleManager();
  RcObstacleManager(const RcObstacleManager&) = delete;
  RcObstacleManager& operator=(const RcObstacleManager&) = delete;

  void Initialize(hmVector3 unused);
  void UnInitialize();
  // Builds no obstacle from the markers.
  void Populate(const MarkerSetAsset* markers, hmVector3 origin);
  void Update(int ms);
  void Render() const;

  int GetCount() const { return mCount; }
  bool IsInitialized() const { return mInitialized; }
  const Ren::CachedModel* GetModel() const { return mModel; }

 private:
  RcObstacle mObstacles[kMaxObstacles];
  Ren::CachedModel* mModel = nullptr;
  int mCount = 0;
  bool mInitialized = false;
};
