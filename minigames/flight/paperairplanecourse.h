// The paper planes' course: a straight corridor from x = 0 toward negative x
// with its model and shadow, its physics, the ceiling and the side walls that
// follow each plane, the checkpoints and respawn points, the length and the
// start time of the course's record, the checkpoint effects and HUD marks. A
// reversed course is the same course flown from its far end.
#pragma once

#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"

class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}
namespace VornGL {
class Model;
class Geometry;
}

class PaperAirplaneCourse {
 public:
  static constexpr int kMaxCheckpoints = 32;
  static constexpr int kMaxRespawnPoints = 128;
  static constexpr int kMaxWalls = 8;
  static constexpr float kSection = 12.0f;
  static constexpr float kMissingLength = 300.0f;

  struct WallPiece {
    PhysicsRigidBody* mBody = nullptr;
    hmVector3 mPos{0.0f, 0.0f, 0.0f};
    bool mFlipped = false;
  };

  PaperAirplaneCourse();
  virtual ~PaperAirplaneCourse();
  PaperAirplaneCourse(const PaperAirplaneCourse&) = delete;
  PaperAirplaneCourse& operator=(const PaperAirplaneCourse&) = delete;

  // False, with nothing loaded, when the course's archive is missing.
  bool Initialize(const hmVector3& origin, const char* courseName, int players, bool checkpointMode, bool reversed);
  void Uninitialize();
  void Update(int ms);
  void Draw(Ren::SceneContext& context);
  void UpdateWalls(int player, const hmVector3& planePos);

  // The nearest point behind the position (larger x), or (0, 2, 0) when none.
  hmVector3 GetNearestCheckpoint(const hmVector3& pos) const;
  hmVector3 GetNearestRespawnPoint(const hmVector3& pos) const;

  void GenerateCheckPointList(const char* courseName, bool unused);
  void GenerateCheckPointPartFxUpToDistance(float x);
  void DestroyPartFx();
  void PassCheckpointsToHud();

  float GetLength() const { return mLength; }
  int GetStartTime() const { return mStartTime; }
  bool IsReversed() const { return mReversed; }
  bool IsInitialized() const { return mInitialized; }
  int GetCheckpointCount() const { return mCheckpointCount; }
  const hmVector3& GetCheckpoint(int i) const { return mCheckpoints[i]; }
  GUID GetCheckpointEffect(int i) const { return mCheckpointEffects[i]; }
  float GetCheckpointFraction(int i) const { return mCheckpointFractions[i]; }
  int GetRespawnCount() const { return mRespawnCount; }
  const hmVector3& GetRespawnPoint(int i) const { return mRespawnPoints[i]; }
  int GetWallCount() const { return mWallCount; }
  const WallPiece& GetWall(int i) const { return mWalls[i]; }
  const hmMatrix4& GetCourseMatrix() const { return mCourseMatrix; }
  const VornGL::Model* GetModel() const { return mModel; }
  const VornGL::Model* GetShadowModel() const { return mShadowModel; }

 private:
  void ReleaseModels();

  bool mInitialized = false;
  bool mReversed = false;
  bool mCheckpointMode = false;
  Ren::CachedModel* mCachedModel = nullptr;
  VornGL::Model* mModel = nullptr;
  int mTextureSlot = -1, mModelSlot = -1;
  Ren::CachedModel* mCachedShadow = nullptr;
  VornGL::Model* mShadowModel = nullptr;
  int mShadowTextureSlot = -1, mShadowModelSlot = -1;
  int mCoursePhysics = -1, mWallPhysics = -1, mCeilingPhysics = -1;
  PhysicsRigidBody* mCeiling = nullptr;
  int mWallCount = 0;
  WallPiece mWalls[kMaxWalls];
  hmVector3 mOrigin{0.0f, 0.0f, 0.0f};
  hmAngle mFacing;
  hmMatrix4 mOrientation;
  hmMatrix4 mCourseMatrix;
  hmMatrix4 mRenderMatrix;
  hmMatrix4 mShadowRenderMatrix;
  hmVector3 mCheckpoints[kMaxCheckpoints];
  GUID mCheckpointEffects[kMaxCheckpoints];
  int mCheckpointCount = 0;
  float mCheckpointFractions[kMaxCheckpoints] = {};
  hmVector3 mRespawnPoints[kMaxRespawnPoints];
  int mRespawnCount = 0;
  float mLength = kMissingLength;
  int mStartTime = 0;  // s
};

// Whether a geometry of a model drawn with the matrix is in the context's view
// and over the curved world's horizon.
bool IsGeometryVisible(Ren::SceneContext& context, VornGL::Geometry* geometry, const hmMatrix4& matrix);
