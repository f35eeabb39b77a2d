// The dodgeball court: its collision data and every question about places on
// it, answered in court space (x across the centre line from team 0's back
// line at -4.82 to team 1's at 4.82, z along the court from -3.64 to 3.64,
// y up) and handed out in world space through the court matrix.
#pragma once

#include "foundation/math/hmangle.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/dodgeballtypes.h"

class Dodgeball;
class PhysicsManager;
class DodgeballCharacter;

class DodgeballCourt {
 public:
  static constexpr float kHalfLength = 4.82f;  // x of the back lines
  static constexpr float kHalfWidth = 3.64f;   // z of the side lines
  static constexpr float kStartX = 4.32f;
  static constexpr float kEliminatedZ = -4.64f;
  static constexpr const char* kDodgeballCourtFilename = "dodgeball_court00";
  static constexpr const char* kDodgeballCourtCenterWallFilename = "dodgeball_centerline";
  static constexpr unsigned int kCourtFilterInfo = 1;    // level geometry
  static constexpr unsigned int kCenterFilterInfo = 18;  // stops only kids

  DodgeballCourt();
  virtual ~DodgeballCourt();
  DodgeballCourt(const DodgeballCourt&) = delete;
  DodgeballCourt& operator=(const DodgeballCourt&) = delete;

  // Loads the collision data into the world's physics, when there is one.
  void Initialize(const hmMatrix4* court, PhysicsManager* physics);
  void UnInitialize();
  void Update(int) {}
  void Draw() {}

  hmVector3 GetStartPosition(int index, int team, int teamSize) const;
  hmVector3 GetRandomStartPosition(int team) const;
  // A facing angle in world space.
  float GetStartDirection(int index, int team, int teamSize) const;
  hmVector3 GetBallStartPosition(int index, int ballCount) const;
  hmVector3 GetBallStartPositionRandom(bool upper) const;
  hmVector3 GetEliminatedPosition(int queueIndex, int team) const;
  float GetEliminatedDirection(int queueIndex, int team) const;
  bool IsBallReachable(const hmVector3* position, int team) const;
  bool IsPointInBounds(const hmVector3* position) const;
  bool HasDodgeballMissedTarget(const Dodgeball* ball, const DodgeballCharacter* target) const;
  float GetDistanceFromWall(const hmVector3* position, int team, DodgeballCourtWall wall) const;
  hmVector3 GetWallRepulsionDirection(int team, DodgeballCourtWall wall) const;
  hmVector3 GetWallRepulsionVector(const hmVector3* position, int team, DodgeballCourtWall wall) const;
  void SetBallPositioningBias(bool on, bool upper) {
    mBias = on;
    mBiasUpper = upper;
  }
  bool GetBallPositioningBias() const { return mBias; }
  bool GetBallPositioningBiasSide() const { return mBiasUpper; }
  bool BallIsOnUpperCourtHalf(const hmVector3* position) const;

  // Between court space and the world.
  hmVector3 ToWorld(const hmVector3& court) const;
  hmVector3 ToCourt(const hmVector3& world) const;
  const hmMatrix4& GetMatrix() const { return mMatrix; }
  const hmMatrix4& GetInverse() const { return mInverse; }
  bool IsInitialized() const { return mInitialized; }

 private:
  // A court-space direction turned into the world, and its facing angle.
  hmVector3 TurnToWorld(float x, float z) const;
  float WorldAngle(float x, float z) const;

  bool mInitialized = false;
  PhysicsManager* mPhysics = nullptr;  // the world's
  int mCourtHandle = -1;
  int mCenterHandle = -1;
  hmMatrix4 mMatrix;
  hmMatrix4 mInverse;
  bool mBias = false;
  bool mBiasUpper = false;
};
