// Can a box be seen from a viewport, and does it cut the near plane? Drawers
// skip what is hidden and fade what sits right in front of the camera.
#pragma once

#include "foundation/math/hmgeometry.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/halxmath.h"

namespace Ren {

// The eight corners of an axis-aligned box, w = 1. Corners 0-3 and 4-7 each
// form a 4x4 matrix, so the box is carried by two matrix products.
class BoundingBox {
 public:
  void InitCoords(const COORD3& min, const COORD3& max);

  hmMatrix4 mCorners[2];

  hmVector4 GetCorner(int i) const;
};

// A point p is inside when n.p + d >= 0.
struct Plane {
  float x, y, z, d;
};

// True when every point lies outside the plane.
bool IsOutsidePlane(unsigned count, const hmVector4* points, const Plane& plane);

// What the frustum test reads of a viewport: its rectangle in screen pixels,
// its perspective and its current view matrix.
class FrustumViewport {
 public:
  virtual void GetShape(float* x, float* y, float* width, float* height) const = 0;
  virtual void GetFrustum(float* fovDegrees, float* aspect, float* nearZ, float* farZ) const = 0;
  virtual const hmMatrix4& GetViewMatrix() const = 0;

 protected:
  ~FrustumViewport() = default;
};

class FrustumTest {
 public:
  enum PlaneIndex : int { PLANE_LEFT = 0, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_NEAR, PLANE_FAR, NUM_PLANES };
  enum Side : int { SIDE_LEFT = 0, SIDE_RIGHT, SIDE_TOP, SIDE_BOTTOM };

  // screenWidth and screenHeight are the render context's size; the viewport
  // is kept and its view matrix read at every test.
  void Init(float screenWidth, float screenHeight, const FrustumViewport* viewport);
  // Call after every change of the viewport's view matrix.
  void UpdateNearPlaneOBB();

  bool IsBoundingBoxInView(const BoundingBox& box) const;
  bool IsBoundingBoxInView(const BoundingBox& box, const hmMatrix4& model) const;
  bool IsBoundingBoxIntersectingNearPlane(const BoundingBox& box, const hmMatrix4& model) const;
  // The oriented box is in world space; the matrix is not used.
  bool IsBoundingBoxIntersectingNearPlane(const hmOBB& box, const hmMatrix4& model) const;

  const Plane& GetPlane(int i) const { return mPlanes[i]; }
  float GetTangent(int side) const { return mTangents[side]; }
  float GetScale(int side) const { return mScales[side]; }
  const hmOBB& GetNearPlaneOBB() const { return mNearPlaneOBB; }

 private:
  bool InView(const BoundingBox& box, const hmMatrix4& toView) const;
  void NearCorners(hmVector3 out[4]) const;

  float mTangents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  Plane mPlanes[NUM_PLANES] = {};
  float mNear = 0.0f;
  float mFar = 0.0f;
  hmOBB mNearPlaneOBB;
  const FrustumViewport* mViewport = nullptr;
};

}  // namespace Ren
