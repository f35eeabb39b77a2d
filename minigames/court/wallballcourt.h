// The wallball court in its own axes (origin at the court centre on the
// ground, x towards the wall, y up, z across), the collision boxes of the wall
// and the two sides that stop the kids, and the questions the ball and the
// kids ask of it. The ball computes its own bounces.
#pragma once

#include "foundation/math/mat4math.h"

class PhysicsRigidBody;

class WallballCourt {
 public:
  enum CourtBoundaryType : int { BOUNDARY_GROUND = 0, BOUNDARY_WALL = 1, BOUNDARY_SIDE_NEG_Z = 2, BOUNDARY_SIDE_POS_Z = 3 };
  static constexpr float kWallballCourtWidth = 5.3f;
  static constexpr float kWallballCourtLength = 7.0f;
  static constexpr float kWallballCourtWallHeight = 3.0f;
  static constexpr float kPlayLineX = -2.0f;
  static constexpr float kInactiveLineX = -3.0f;
  static constexpr float kOutOfBoundsX = -5.0f;
  static constexpr float kWallThickness = 0.25f;
  static constexpr unsigned int kCollisionLayer = 1;

  WallballCourt();
  virtual ~WallballCourt();
  WallballCourt(const WallballCourt&) = delete;
  WallballCourt& operator=(const WallballCourt&) = delete;

  void Initialize(const hmMatrix4* transform);
  void UnInitialize();
  void Update(int) {}
  void Draw() {}

  static void GetDimensions(float& halfWidth, float& halfLength) {
    halfWidth = kWallballCourtWidth / 2.0f;
    halfLength = kWallballCourtLength / 2.0f;
  }
  static float GetPlayLineX() { return kPlayLineX; }
  static float GetInactiveLineX() { return kInactiveLineX; }
  // World position where a kid starts a point.
  hmVector3 GetStartPosition(bool active) const;
  // World facing of a kid looking at the wall.
  float GetStartDirection() const;
  static int GetSurfaceType(int boundary, const hmVector3& point);
  static bool IsPositionInBounds(const hmVector3& p) { return p.x > kOutOfBoundsX; }

  hmVector3 ToWorld(const hmVector3& court) const;
  hmVector3 ToCourt(const hmVector3& world) const;
  // A court direction turned into the world, and back (no translation).
  hmVector3 DirToWorld(const hmVector3& court) const;
  hmVector3 DirToCourt(const hmVector3& world) const;
  const hmMatrix4& GetTransform() const { return mTransform; }
  const hmMatrix4& GetInverse() const { return mInverse; }
  bool IsInitialized() const { return mInitialized; }
  PhysicsRigidBody* GetBody(int i) const { return i >= 0 && i < 3 ? mBodies[i] : nullptr; }

 private:
  bool mInitialized = false;
  hmMatrix4 mTransform;
  hmMatrix4 mInverse;
  PhysicsRigidBody* mBodies[3] = {nullptr, nullptr, nullptr};  // -z side, +z side, wall
};
