/*
 * Tests the culling of boxes against a view frustum built from a viewport's shape, field of view
 * and clip distances. Init derives the side tangents, their scales and the planes from the
 * viewport, and the queries then bring a box into view space and compare its corners with those
 * planes. A separate oriented box around the near rectangle is made in world space by
 * UpdateNearPlaneOBB. The fake viewport has public fields, so a test sets up its case by writing
 * them, with shape changes made before Init.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/frustumtest.h"
#include "casename.h"

namespace {

constexpr float kPi = 3.14159265f;

struct FakeViewport : Ren::FrustumViewport {
  float x = 0, y = 0, w = 640, h = 448;
  // The field of view is horizontal: half of 60 degrees has tangent 0.577, which gives 5.77 m to
  // each side at 10 m. Dividing by the aspect gives 4.33 m up and down.
  float fov = 60, aspect = 4.0f / 3.0f, nearZ = 0.5f, farZ = 100.0f;
  hmMatrix4 view = hmMatrix4(Vorn::Math::MATRIX44_IDENTITY);
  void GetShape(float* ox, float* oy, float* ow, float* oh) const override {
    *ox = x; *oy = y; *ow = w; *oh = h;
  }
  void GetFrustum(float* f, float* a, float* n, float* fa) const override {
    *f = fov; *a = aspect; *n = nearZ; *fa = farZ;
  }
  const hmMatrix4& GetViewMatrix() const override { return view; }
};

Ren::BoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  Ren::BoundingBox b;
  b.InitCoords(COORD3(x0, y0, z0), COORD3(x1, y1, z1));
  return b;
}

TEST(BoundingBox, CornersComeInTheirFixedOrder) {
  const Ren::BoundingBox b = Box(1, 2, 3, 4, 5, 6);
  // The order is not a binary count over the axes: the minimum corner is 0 and the maximum corner
  // is 3. Six different coordinates make any swapped axis or corner show.
  const float expected[8][3] = {{1, 2, 3}, {4, 2, 3}, {4, 5, 3}, {4, 5, 6},
                                {1, 5, 6}, {4, 2, 6}, {1, 2, 6}, {1, 5, 3}};
  for (int i = 0; i < 8; ++i) {
    const hmVector4 c = b.GetCorner(i);
    EXPECT_EQ(c.x, expected[i][0]) << i;
    EXPECT_EQ(c.y, expected[i][1]) << i;
    EXPECT_EQ(c.z, expected[i][2]) << i;
    // With w at 1 a matrix's translation applies to the corner.
    EXPECT_EQ(c.w, 1.0f) << i;
  }
}

TEST(FrustumTest, IsOutsidePlaneNeedsEveryPointOutside) {
  const Ren::Plane p{0.0f, 0.0f, 1.0f, 0.0f};  // inside where z >= 0
  // Both points have z below 0, so both signed distances are negative; x and y do not matter for
  // this plane.
  const hmVector4 out[2] = {hmVector4(0, 0, -1, 1), hmVector4(5, 5, -0.1f, 1)};
  const hmVector4 mixed[2] = {hmVector4(0, 0, -1, 1), hmVector4(0, 0, 0, 1)};
  EXPECT_TRUE(Ren::IsOutsidePlane(2, out, p));
  EXPECT_FALSE(Ren::IsOutsidePlane(2, mixed, p)) << "a point on the plane is inside";
}

struct ViewCase {
  float x0, y0, z0, x1, y1, z1;
  bool inView;
  // Also supplies the test's name through CaseName, so the text should stay distinct and readable.
  const char* why;
};

class FrustumInView : public testing::TestWithParam<ViewCase> {};

// A box is dropped only if all eight corners lie outside the same plane. The enclosing box has no
// corner inside the frustum, yet each plane has some corners on its inner side, so it is kept.
TEST_P(FrustumInView, RejectsOnlyBoxesWhollyOutsideOnePlane) {
  const ViewCase& tc = GetParam();
  FakeViewport vp;
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);
  EXPECT_EQ(f.IsBoundingBoxInView(Box(tc.x0, tc.y0, tc.z0, tc.x1, tc.y1, tc.z1)), tc.inView) << tc.why;
}

// The camera sits at the origin looking along -z; at 10 m the frustum spans
// x within +-5.77 and y within +-4.33.
INSTANTIATE_TEST_SUITE_P(
    Boxes, FrustumInView,
    testing::Values(ViewCase{-1, -1, -11, 1, 1, -9, true, "in front"},
                    ViewCase{-1, -1, 2, 1, 1, 4, false, "behind the camera"},
                    ViewCase{-1, -1, -0.4f, 1, 1, -0.1f, false, "between the eye and the near plane"},
                    ViewCase{-1, -1, -120, 1, 1, -101, false, "beyond the far plane"},
                    ViewCase{-7, -1, -11, -5, 1, -9, true, "straddling the left plane"},
                    ViewCase{-9, -1, -11, -7, 1, -9, false, "wholly left"},
                    ViewCase{7, -1, -11, 9, 1, -9, false, "wholly right"},
                    ViewCase{-1, 5, -11, 1, 6, -9, false, "wholly above"},
                    ViewCase{-1, -6, -11, 1, -5, -9, false, "wholly below"},
                    ViewCase{-500, -500, -500, 500, 500, 500, true, "enclosing the whole frustum"}),
    CaseName());

TEST(FrustumTest, ModelMatrixCarriesTheBoxFirst) {
  FakeViewport vp;
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);
  const Ren::BoundingBox behind = Box(-1, -1, 9, 1, 1, 11);
  EXPECT_FALSE(f.IsBoundingBoxInView(behind));
  hmMatrix4 model;
  // Moves the box from z 9..11 to -11..-9, the same depth as the "in front" case.
  hmMatrix4FromTranslation(hmVector3(0, 0, -20), model);
  EXPECT_TRUE(f.IsBoundingBoxInView(behind, model));
  // Turning the view half round brings the box into sight.
  hmMatrix4RotationY(kPi, vp.view);
  // Init is not called again: the view matrix is read from the viewport at each query, while the
  // planes stay as built.
  EXPECT_TRUE(f.IsBoundingBoxInView(behind));
}

TEST(FrustumTest, NearPlaneIntersection) {
  FakeViewport vp;
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);
  hmMatrix4 identity(Vorn::Math::MATRIX44_IDENTITY);
  struct Case {
    Ren::BoundingBox box;
    bool cuts;
    const char* why;
  };
  const Case cases[] = {
      {Box(-0.1f, -0.1f, -1, 0.1f, 0.1f, -0.2f), true, "straddles z = -0.5"},
      {Box(-0.1f, -0.1f, -3, 0.1f, 0.1f, -1), false, "wholly beyond"},
      {Box(-0.1f, -0.1f, -0.4f, 0.1f, 0.1f, 1), false, "wholly in front of the near plane"},
  };
  // Model and view are both identity here, so the box coordinates are already view coordinates and
  // the near plane lies at z = -0.5.
  for (const Case& tc : cases) EXPECT_EQ(f.IsBoundingBoxIntersectingNearPlane(tc.box, identity), tc.cuts) << tc.why;
}

TEST(FrustumTest, OnScreenViewportIsSymmetric) {
  FakeViewport vp;
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);
  const float t = std::tan(kPi / 6.0f);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(f.GetScale(s), 1.0f);
  EXPECT_NEAR(f.GetTangent(Ren::FrustumTest::SIDE_LEFT), -t, 1e-6f);
  EXPECT_NEAR(f.GetTangent(Ren::FrustumTest::SIDE_RIGHT), t, 1e-6f);
  // The vertical tangents are the horizontal one divided by 4/3, so 0.577 becomes 0.433.
  EXPECT_NEAR(f.GetTangent(Ren::FrustumTest::SIDE_TOP), t * 0.75f, 1e-6f);
  EXPECT_NEAR(f.GetTangent(Ren::FrustumTest::SIDE_BOTTOM), -t * 0.75f, 1e-6f);
  // Every plane has an inward unit normal: the frustum's axis is inside all.
  const hmVector4 axis(0, 0, -10, 1);
  for (int i = 0; i < Ren::FrustumTest::NUM_PLANES; ++i) {
    const Ren::Plane& p = f.GetPlane(i);
    EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f) << i;
    EXPECT_GT(p.x * axis.x + p.y * axis.y + p.z * axis.z + p.d, 0.0f) << i;
  }
}

TEST(FrustumTest, ViewportHangingOffTheRightEdgeNarrowsToTheCentreLine) {
  FakeViewport vp;
  // The viewport spans 480 to 800 on a screen that ends at 640, which is exactly its centre. The
  // left half is fully visible and keeps scale 1; nothing of the right half is, so its scale is 0.
  vp.x = 640 - 160;
  vp.w = 320;
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);
  EXPECT_EQ(f.GetScale(Ren::FrustumTest::SIDE_LEFT), 1.0f);
  EXPECT_EQ(f.GetScale(Ren::FrustumTest::SIDE_RIGHT), 0.0f);
  EXPECT_EQ(f.GetScale(Ren::FrustumTest::SIDE_TOP), 1.0f);
  EXPECT_EQ(f.GetTangent(Ren::FrustumTest::SIDE_RIGHT), 0.0f);
  const Ren::Plane& right = f.GetPlane(Ren::FrustumTest::PLANE_RIGHT);
  // With a tangent of 0 the right plane contains the view axis: its inward normal points to -x and
  // it passes through the eye, hence d = 0.
  EXPECT_NEAR(right.x, -1.0f, 1e-6f);
  EXPECT_NEAR(right.d, 0.0f, 1e-6f);
  // At 10 m the full frustum reaches x = 5.77, so only the narrowed right plane can reject this
  // box.
  EXPECT_FALSE(f.IsBoundingBoxInView(Box(0.1f, -1, -11, 1, 1, -9))) << "right of the centre line";
  EXPECT_TRUE(f.IsBoundingBoxInView(Box(-1, -1, -11, -0.1f, 1, -9)));
}

TEST(FrustumTest, ViewportOffTheScreenAltogetherKeepsFullScales) {
  FakeViewport vp;
  // Starts to the right of the screen's last column at 640, so no part of it is visible.
  vp.x = 700;
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);  // nothing visible: the product of the visible sizes is 0
  for (int s = 0; s < 4; ++s) EXPECT_EQ(f.GetScale(s), 1.0f);
}

TEST(FrustumTest, NearPlaneBoxMeasuresTheNearRectangle) {
  FakeViewport vp;
  // Eye at (5, 2, 3) looking along +x.
  const hmVector3 eye(5, 2, 3);
  Vorn::Math::Matrix44LookAt(eye, hmVector3(15, 2, 3), hmVector3(0, 1, 0), vp.view);
  Ren::FrustumTest f;
  f.Init(640, 448, &vp);
  // The box is built on request from the current view matrix, so this must follow both the change
  // of view and Init.
  f.UpdateNearPlaneOBB();
  const hmOBB& box = f.GetNearPlaneOBB();
  // Near distance 0.5 times tan 30 degrees, doubled, is about 0.577 m. The extents are half sizes,
  // which is why the checks double them.
  const float width = 2.0f * 0.5f * std::tan(kPi / 6.0f);
  EXPECT_NEAR(box.mExtents.x * 2.0f, width, 1e-5f);
  EXPECT_NEAR(box.mExtents.y * 2.0f, width / (4.0f / 3.0f), 1e-5f);
  EXPECT_NEAR(box.mExtents.z * 2.0f, 0.002f, 1e-7f);
  // Centred half a metre ahead of the eye, nudged 1 mm along the box normal.
  EXPECT_NEAR(std::fabs(box.mCenter.x - 5.5f), 0.001f, 1e-5f);
  EXPECT_NEAR(box.mCenter.y, 2.0f, 1e-5f);
  EXPECT_NEAR(box.mCenter.z, 3.0f, 1e-5f);
  // Only the size is compared, as the normal may point either way along the view direction.
  EXPECT_NEAR(std::fabs(box.mAxes[2].x), 1.0f, 1e-5f);

  const hmMatrix4 unused(Vorn::Math::MATRIX44_IDENTITY);
  // The last row holds the translation, so this 10 cm cube sits at the centre of the near
  // rectangle. The other one is 2.5 m further along the view.
  const hmOBB across(hmVector3(-0.05f, -0.05f, -0.05f), hmVector3(0.05f, 0.05f, 0.05f),
                     hmMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5.5f, 2, 3, 1));
  const hmOBB away(hmVector3(-0.05f, -0.05f, -0.05f), hmVector3(0.05f, 0.05f, 0.05f),
                   hmMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 8, 2, 3, 1));
  EXPECT_TRUE(f.IsBoundingBoxIntersectingNearPlane(across, unused));
  EXPECT_FALSE(f.IsBoundingBoxIntersectingNearPlane(away, unused));
}

TEST(FrustumTest, WithoutAViewportEverythingIsShown) {
  Ren::FrustumTest f;
  f.Init(640, 448, nullptr);
  const hmMatrix4 identity(Vorn::Math::MATRIX44_IDENTITY);
  // The two queries fall back to opposite answers: in view, but not cutting the near plane. Both
  // boxes are chosen against the default: at identity view this one would lie behind the camera,
  // and the next one straddles z = -0.5.
  EXPECT_TRUE(f.IsBoundingBoxInView(Box(0, 0, 1, 1, 1, 2)));
  EXPECT_FALSE(f.IsBoundingBoxIntersectingNearPlane(Box(0, 0, -1, 1, 1, 2), identity));
}

}  // namespace
