// The curved world: bends of points and model matrices worked out by hand on
// a sphere of radius 1000, the flat cases, and horizon visibility of points
// and boxes.
#include "world/areamanager.h"

#include <gtest/gtest.h>

namespace {

constexpr float kR = 1000.0f;
constexpr float kQuarter = 1000.0f * 1.57079632679f;  // a quarter of the way round

void ExpectNear(const hmVector3& v, float x, float y, float z, float tol, const char* what) {
  EXPECT_NEAR(v.x, x, tol) << what;
  EXPECT_NEAR(v.y, y, tol) << what;
  EXPECT_NEAR(v.z, z, tol) << what;
}

class CurvedWorld : public ::testing::Test {
 protected:
  void SetUp() override { area_.SetCurvedWorldRadius(1000); }
  void TearDown() override { gDisableCurvedWorld = false; }
  AreaManager area_;
};

TEST_F(CurvedWorld, BendsPointsOntoTheSphere) {
  hmVector3 pos, up;
  area_.CalcRenderingPosUp(hmVector3(0, 2, 0), pos, up);
  ExpectNear(pos, 0, 2, 0, 1e-4f, "the origin keeps its height");
  ExpectNear(up, 0, 1, 0, 1e-6f, "up at the origin");

  // x a quarter round: theta_x = 0, theta_z = pi/2, so up = (1, 0, 0) and the
  // point sits level with the centre, R + y out from it.
  area_.CalcRenderingPosUp(hmVector3(kQuarter, 5, 0), pos, up);
  ExpectNear(up, 1, 0, 0, 1e-5f, "up a quarter round in x");
  ExpectNear(pos, 1005, -1000, 0, 0.02f, "a quarter round in x");

  // z a quarter round: theta_z = 0, so up = (0, 0, 1).
  area_.CalcRenderingPosUp(hmVector3(0, 0, kQuarter), pos, up);
  ExpectNear(up, 0, 0, 1, 1e-5f, "up a quarter round in z");
  ExpectNear(pos, 0, -1000, 1000, 0.02f, "a quarter round in z");
}

TEST_F(CurvedWorld, ModelMatrixColumnsAreTheBentFrame) {
  hmMatrix4 m;
  area_.CalcRenderingModelMatrix(hmVector3(kQuarter, 0, 0), m);
  // U = (-1, 0, 0); X = U x (0, 0, 1) = (0, 1, 0); Z = X x U = (0, 0, 1).
  const float expected[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {1000, -1000, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), expected[r][c], r == 3 ? 0.02f : 1e-5f) << r << "," << c;

  area_.CalcRenderingModelMatrix(hmVector3(0, 3, 0), m);
  const float translation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 3, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(m(r, c), translation[r][c], r == 3 ? 1e-3f : 1e-5f) << "origin " << r << "," << c;
}

TEST_F(CurvedWorld, FlatWhenSwitchedOffOrWithoutRadius) {
  AreaManager noRadius;
  gDisableCurvedWorld = true;
  for (AreaManager* a : {&area_, &noRadius}) {
    hmVector3 pos, up;
    a->CalcRenderingPosUp(hmVector3(kQuarter, 5, 7), pos, up);
    ExpectNear(pos, kQuarter, 5, 7, 0.0f, "unbent");
    ExpectNear(up, 0, 1, 0, 0.0f, "straight up");
    hmMatrix4 m;
    a->CalcRenderingModelMatrix(hmVector3(1, 2, 3), m);
    EXPECT_EQ(m(0, 0), 1.0f);
    EXPECT_EQ(m(3, 2), 3.0f);
    gDisableCurvedWorld = false;
  }
  EXPECT_TRUE(noRadius.IsPointVisible(hmVector3(-200, -1, 0), hmVector3(200, -1, 0)))
      << "a radius of 0 hides nothing";
}

TEST_F(CurvedWorld, HorizonHidesWhatTheSphereCovers) {
  // The centre is (0, -1000, 0).
  const struct {
    const char* why;
    hmVector3 eye, point;
    bool visible;
  } cases[] = {
      {"closest at the far end, outside", {0, 10, 0}, {100, 0, 0}, true},
      {"grazing the surface at the origin", {-200, 0, 0}, {200, 0, 0}, true},
      {"through the inside, closest at (0, -1, 0)", {-200, -1, 0}, {200, -1, 0}, false},
      {"closest beyond the end (t = 199), both ends below ground", {0, -5, 0}, {0, -10, 0}, true},
      {"closest before the start (t < 0)", {0, -5, 0}, {0, 5, 0}, true},
      {"one place inside the sphere", {0, -5, 0}, {0, -5, 0}, false},
      {"one place above it", {0, 5, 0}, {0, 5, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(area_.IsPointVisible(c.eye, c.point), c.visible) << c.why;
}

TEST_F(CurvedWorld, BoxesAreVisibleThroughAnyCorner) {
  const hmVector3 eye(-200, -1, 0);
  // Every top corner lies behind the bulge between eye and box.
  EXPECT_FALSE(area_.IsBoundingBoxVisible(eye, hmVector3(190, -5, -1), hmVector3(210, -1, 0)));
  // Far out in -z the two corners at z = -2000 pass well clear of the sphere.
  EXPECT_TRUE(area_.IsBoundingBoxVisible(eye, hmVector3(190, -5, -2000), hmVector3(210, -1, 0)));
  // Lifted 10 by the matrix, the hidden box clears the bulge: for the corner
  // (190, 9, -1) the closest point is about (-25.7, 3.47, -0.45).
  hmMatrix4 lift;
  hmMatrix4FromTranslation(hmVector3(0, 10, 0), lift);
  EXPECT_TRUE(area_.IsBoundingBoxVisible(eye, hmVector3(190, -5, -1), hmVector3(210, -1, 0), lift));
  hmMatrix4 same;
  hmSetIdentity(same);
  EXPECT_FALSE(area_.IsBoundingBoxVisible(eye, hmVector3(190, -5, -1), hmVector3(210, -1, 0), same));
}

}  // namespace
