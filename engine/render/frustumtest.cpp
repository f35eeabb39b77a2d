/*
 * Decides whether a box can be seen through a perspective viewport and whether it crosses the near
 * plane. Init turns the viewport's shape and perspective into four edge tangents and six
 * view-space planes, which stay as they are until the next Init. A test carries the eight corners
 * of a box into view space with the current view matrix and measures them against those planes.
 * The near plane also exists as a thin world-space box, which UpdateNearPlaneOBB builds from the
 * tangents, so Init has to come first.
 */
#include "engine/render/frustumtest.h"

#include <cmath>

namespace Ren {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kNearBoxHalfThickness = 0.001f;

float Clamp(float v, float hi) {
  if (v < 0.0f) v = 0.0f;
  return v > hi ? hi : v;
}

// Points are row vectors with the matrix on the right, so a combined matrix is built as model
// times view. Corner 6, for example, comes out of the second product, row 2.
void CarryCorners(const BoundingBox& box, const hmMatrix4& m, hmVector4 out[8]) {
  hmMatrix4 rows[2];
  hmMult(box.mCorners[0], m, rows[0]);
  hmMult(box.mCorners[1], m, rows[1]);
  for (int i = 0; i < 8; ++i) {
    const hmMatrix4& r = rows[i / 4];
    const int row = i % 4;
    out[i] = hmVector4(r(row, 0), r(row, 1), r(row, 2), r(row, 3));
  }
}

float SignedDistance(const hmVector4& p, const Plane& plane) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d; }

// The plane through a, b and c, its normal turned towards inside.
Plane PlaneThrough(const hmVector3& a, const hmVector3& b, const hmVector3& c, const hmVector3& inside) {
  hmVector3 e1, e2, n;
  hmSub(b, a, e1);
  hmSub(c, a, e2);
  Vorn::Math::Cross(e1, e2, n);
  // Three points on one line give a zero normal, which must not be normalised. The plane is then
  // all zeros, each distance is 0, and IsOutsidePlane rejects nothing by it.
  if (hmMagnitude(n) > 0.0f) hmNormalize(n, n);
  Plane p{n.x, n.y, n.z, -hmDot(n, a)};
  // The order in which a, b and c are passed does not matter, because a normal facing away from
  // inside is flipped here together with d.
  if (p.x * inside.x + p.y * inside.y + p.z * inside.z + p.d < 0.0f) p = Plane{-p.x, -p.y, -p.z, -p.d};
  return p;
}

}  // namespace

void BoundingBox::InitCoords(const COORD3& m, const COORD3& M) {
  mCorners[0].Set(m.x, m.y, m.z, 1.0f, M.x, m.y, m.z, 1.0f, M.x, M.y, m.z, 1.0f, M.x, M.y, M.z, 1.0f);
  mCorners[1].Set(m.x, M.y, M.z, 1.0f, M.x, m.y, M.z, 1.0f, m.x, m.y, M.z, 1.0f, m.x, M.y, m.z, 1.0f);
}

hmVector4 BoundingBox::GetCorner(int i) const {
  // Index 5 gives matrix 1, row 1. The mask keeps the matrix index at 0 or 1, but i must not be
  // negative, since the row would then be negative too.
  const hmMatrix4& r = mCorners[(i / 4) & 1];
  const int row = i % 4;
  return hmVector4(r(row, 0), r(row, 1), r(row, 2), r(row, 3));
}

// A point lying on the plane is not outside. The negated comparison also makes a NaN distance
// count as not outside, so a box with bad numbers is drawn rather than hidden. With a count of 0
// the result is true.
bool IsOutsidePlane(unsigned count, const hmVector4* points, const Plane& plane) {
  for (unsigned i = 0; i < count; ++i) {
    if (!(SignedDistance(points[i], plane) < 0.0f)) return false;
  }
  return true;
}

void FrustumTest::Init(float screenWidth, float screenHeight, const FrustumViewport* viewport) {
  mViewport = viewport;
  // Without a viewport the planes keep their old values, and the tests that take a BoundingBox
  // answer from the null pointer before reading them.
  if (viewport == nullptr) return;
  float x, y, w, h;
  viewport->GetShape(&x, &y, &w, &h);
  float fov, aspect;
  viewport->GetFrustum(&fov, &aspect, &mNear, &mFar);

  const float x0 = Clamp(x, screenWidth);
  const float y0 = Clamp(y, screenHeight);
  const float x1 = Clamp(x + w, screenWidth);
  const float y1 = Clamp(y + h, screenHeight);
  const int visibleW = static_cast<int>(x1 - x0);
  const int visibleH = static_cast<int>(y1 - y0);
  // When the whole viewport is on screen, or no whole pixel of it is, the full frustum is used.
  // This also keeps a width or height of 0 away from the divisions below.
  if ((static_cast<float>(visibleW) == w && static_cast<float>(visibleH) == h) || visibleW * visibleH == 0) {
    for (float& s : mScales) s = 1.0f;
  } else {
    // A viewport hanging off the screen: narrow the frustum to the part shown.
    const float cx = x + w / 2.0f;
    const float cy = y + h / 2.0f;
    // Each scale is the distance from the viewport's centre to the visible edge, in half-sizes. On
    // a 640-wide screen, a viewport at x = -160 with w = 640 has x0 = 0, x1 = 480 and cx = 160, so
    // left is 160 / 320 = 0.5 and right is 320 / 320 = 1.
    mScales[SIDE_LEFT] = (cx - x0) / (w / 2.0f);
    mScales[SIDE_RIGHT] = (x1 - cx) / (w / 2.0f);
    mScales[SIDE_TOP] = (cy - y0) / (h / 2.0f);
    mScales[SIDE_BOTTOM] = (y1 - cy) / (h / 2.0f);
  }

  // The field of view is the horizontal one, in degrees; the vertical tangents follow by dividing
  // by the aspect. Left and bottom are negative, so a tangent times a distance is directly a
  // view-space x or y.
  const float t = hmTan(fov * kPi / 180.0f / 2.0f);
  mTangents[SIDE_LEFT] = hmTan(std::atan(-t * mScales[SIDE_LEFT]));
  mTangents[SIDE_RIGHT] = hmTan(std::atan(t * mScales[SIDE_RIGHT]));
  mTangents[SIDE_TOP] = hmTan(std::atan(t * mScales[SIDE_TOP] / aspect));
  mTangents[SIDE_BOTTOM] = hmTan(std::atan(-t * mScales[SIDE_BOTTOM] / aspect));

  const float tL = mTangents[SIDE_LEFT], tR = mTangents[SIDE_RIGHT];
  const float tT = mTangents[SIDE_TOP], tB = mTangents[SIDE_BOTTOM];
  const float n = mNear, f = mFar;
  // Left-top, right-top, right-bottom, left-bottom; the camera looks along -z.
  const hmVector3 nc[4] = {hmVector3(n * tL, n * tT, -n), hmVector3(n * tR, n * tT, -n),
                           hmVector3(n * tR, n * tB, -n), hmVector3(n * tL, n * tB, -n)};
  const hmVector3 fc[4] = {hmVector3(f * tL, f * tT, -f), hmVector3(f * tR, f * tT, -f),
                           hmVector3(f * tR, f * tB, -f), hmVector3(f * tL, f * tB, -f)};
  // The average of the eight corners lies within the frustum and tells PlaneThrough which way each
  // side plane must face.
  hmVector3 inside(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 4; ++i) {
    inside += nc[i];
    inside += fc[i];
  }
  inside *= 1.0f / 8.0f;

  mPlanes[PLANE_LEFT] = PlaneThrough(nc[0], nc[3], fc[0], inside);
  mPlanes[PLANE_RIGHT] = PlaneThrough(nc[1], nc[2], fc[1], inside);
  mPlanes[PLANE_TOP] = PlaneThrough(nc[0], nc[1], fc[0], inside);
  mPlanes[PLANE_BOTTOM] = PlaneThrough(nc[3], nc[2], fc[3], inside);
  // In view space, points ahead have negative z. With n = 1, a point at z = -3 has distance 3 - 1
  // = 2 and is inside, while z = -0.5 gives -0.5 and is outside.
  mPlanes[PLANE_NEAR] = Plane{0.0f, 0.0f, -1.0f, -n};
  mPlanes[PLANE_FAR] = Plane{0.0f, 0.0f, 1.0f, f};
}

// View-space corners in the order Init uses: left-top, right-top, right-bottom, left-bottom.
// UpdateNearPlaneOBB relies on that order for its edges.
void FrustumTest::NearCorners(hmVector3 out[4]) const {
  const float n = mNear;
  out[0] = hmVector3(n * mTangents[SIDE_LEFT], n * mTangents[SIDE_TOP], -n);
  out[1] = hmVector3(n * mTangents[SIDE_RIGHT], n * mTangents[SIDE_TOP], -n);
  out[2] = hmVector3(n * mTangents[SIDE_RIGHT], n * mTangents[SIDE_BOTTOM], -n);
  out[3] = hmVector3(n * mTangents[SIDE_LEFT], n * mTangents[SIDE_BOTTOM], -n);
}

void FrustumTest::UpdateNearPlaneOBB() {
  if (mViewport == nullptr) return;
  hmMatrix4 toWorld;
  Vorn::Math::Matrix44InverseRotTrans(mViewport->GetViewMatrix(), toWorld);
  hmVector3 c[4];
  NearCorners(c);
  for (hmVector3& p : c) hmMult(p, toWorld, p);

  hmVector3 across, down, normal;
  hmSub(c[1], c[0], across);
  // This edge runs from the left-bottom corner to the left-top one, so despite its name it points
  // up the screen.
  hmSub(c[0], c[3], down);
  // The lengths must be taken before the edges are normalised, as they become the extents of the
  // box.
  const float width = hmMagnitude(across);
  const float height = hmMagnitude(down);
  Vorn::Math::Cross(across, down, normal);
  if (width > 0.0f) hmNormalize(across, across);
  if (height > 0.0f) hmNormalize(down, down);
  if (hmMagnitude(normal) > 0.0f) hmNormalize(normal, normal);

  hmVector3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  // Moving the centre by half the thickness puts one face of the box on the near plane itself.
  centre += normal * kNearBoxHalfThickness;
  mNearPlaneOBB.SetAxes(across, down, normal);
  mNearPlaneOBB.SetExtents(hmVector3(width / 2.0f, height / 2.0f, kNearBoxHalfThickness));
  mNearPlaneOBB.SetCenter(centre);
}

// A box is rejected when its eight corners are all outside one and the same plane. The test errs
// towards visible: a large box beside a frustum edge can pass without being seen, but one that
// spans the view with no corner inside it is kept. The order of the planes changes only how soon a
// rejection is found.
bool FrustumTest::InView(const BoundingBox& box, const hmMatrix4& toView) const {
  hmVector4 p[8];
  CarryCorners(box, toView, p);
  static constexpr int kOrder[NUM_PLANES] = {PLANE_NEAR, PLANE_FAR, PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM};
  for (const int i : kOrder) {
    if (IsOutsidePlane(8, p, mPlanes[i])) return false;
  }
  return true;
}

bool FrustumTest::IsBoundingBoxInView(const BoundingBox& box) const {
  if (mViewport == nullptr) return true;
  return InView(box, mViewport->GetViewMatrix());
}

bool FrustumTest::IsBoundingBoxInView(const BoundingBox& box, const hmMatrix4& model) const {
  // With no viewport to judge by, nothing is culled.
  if (mViewport == nullptr) return true;
  hmMatrix4 m;
  hmMult(model, mViewport->GetViewMatrix(), m);
  return InView(box, m);
}

// Reports a box with corners on both sides of the near plane. The plane is treated as endless, so
// a box crossing it far to the side of the view counts as well. A corner exactly on the plane
// belongs to the inner side.
bool FrustumTest::IsBoundingBoxIntersectingNearPlane(const BoundingBox& box, const hmMatrix4& model) const {
  if (mViewport == nullptr) return false;
  hmMatrix4 m;
  hmMult(model, mViewport->GetViewMatrix(), m);
  hmVector4 p[8];
  CarryCorners(box, m, p);
  bool inside = false, outside = false;
  for (const hmVector4& corner : p) {
    if (SignedDistance(corner, mPlanes[PLANE_NEAR]) >= 0.0f) {
      inside = true;
    } else {
      outside = true;
    }
    if (inside && outside) return true;
  }
  return false;
}

// Unlike the overload above, this tests against the bounded near rectangle, placed by the last
// UpdateNearPlaneOBB.
bool FrustumTest::IsBoundingBoxIntersectingNearPlane(const hmOBB& box, const hmMatrix4&) const {
  return mNearPlaneOBB.Intersects(box);
}

}  // namespace Ren
