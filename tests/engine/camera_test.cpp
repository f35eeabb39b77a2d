/*
 * Exercises the common camera behaviour through a fixed camera: view matrices, the separate
 * rendering view for a curved world, shaking, and blends from another camera's view. Setters
 * change the current view, and Update advances the timers and rebuilds the matrices from it. The
 * getters' flag selects the current view with false and the blended one with true; the two agree
 * when no transition runs. The transition tests share a global call counter, which has to be reset
 * before a callback is counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/cameras/fixedcamera.h"
#include "fakecameraworld.h"
#include "foundation/math/hmangle.h"
#include "casename.h"

namespace {

constexpr float kPi = 3.14159265f;

hmVector3 V(float x, float y, float z) { return hmVector3(x, y, z); }

// A tolerance of 0 demands equal components, which the tests use where a view must be taken over
// and not merely approached.
void ExpectVec(const hmVector3& a, const hmVector3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

float HeadingOf(const CameraViewInfo& v) {
  hmVector3 d;
  hmSub(v.mTarget, v.mPos, d);
  return hmAngle(d).GetValue();
}

// A fixed camera at the origin looking along a heading at 10 m, slightly down.
void Aim(FixedCamera& c, float heading) {
  // The eye is 1 m above the target and 10 m away on the level for any heading, since sine and
  // cosine squared add up to 1. The turn test relies on both numbers halfway through its blend.
  c.SetPos(V(0.0f, 2.0f, 0.0f));
  c.SetTarget(V(10.0f * std::sin(heading), 1.0f, 10.0f * std::cos(heading)));
}

int gDoneCalls = 0;
// The argument must point to an int that is still alive when the transition ends, because the
// count is written through it.
void CountDone(void* arg) {
  ++gDoneCalls;
  *static_cast<int*>(arg) = gDoneCalls;
}

TEST(Camera, ConstructionLooksDownFromFourteenMetres) {
  FixedCamera c;
  ExpectVec(c.GetPos(false), V(0, 14, 0), 0.0f, "pos");
  ExpectVec(c.GetTarget(false), V(0, 0, 0), 0.0f, "target");
  ExpectVec(c.GetUp(false), V(0, 1, 0), 0.0f, "up");
  ExpectVec(c.GetPos(true), V(0, 14, 0), 0.0f, "blended pos");
  EXPECT_FALSE(c.IsTransitionRunning());
  EXPECT_FALSE(c.IsShaking());
  // The matrix and basis do not describe the downward view yet: its back axis would be (0, 1, 0),
  // with z 0. They follow the view only once Update has run.
  EXPECT_EQ(c.GetViewMatrix().m[0], 1.0f);
  EXPECT_EQ(c.GetBasis().mBack.z, 1.0f);
}

TEST(Camera, ViewMatrixMatchesLookAtAndItsInverse) {
  FixedCamera c;
  // Eye and target differ on every axis, so a swapped or dropped component cannot cancel out in
  // the comparison.
  c.SetPos(V(3.0f, 4.0f, -5.0f));
  c.SetTarget(V(-1.0f, 0.5f, 2.0f));
  c.Update(16);
  hmMatrix4 look;
  Vorn::Math::Matrix44LookAt(c.GetPos(false), c.GetTarget(false), c.GetUp(false), look);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(c.GetViewMatrix().m[i], look.m[i], 1e-5f) << i;
  hmMatrix4 product;
  hmMult(c.GetViewMatrix(), c.GetViewMatrixInverse(), product);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(product(r, k), r == k ? 1.0f : 0.0f, 1e-5f);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.GetViewMatrixTranspose()(r, k), c.GetViewMatrix()(k, r));
  // The camera looks down its -z axis: the target lands in front of it.
  hmVector3 t;
  hmMult(c.GetTarget(false), c.GetViewMatrix(), t);
  EXPECT_LT(t.z, 0.0f);
  EXPECT_NEAR(t.x, 0.0f, 1e-5f);
  EXPECT_NEAR(t.y, 0.0f, 1e-5f);
}

TEST(Camera, RenderingViewFollowsTheCurvedWorldAndSkyTheLogicalOne) {
  ScopedCameraWorld w;
  w.world.bend = true;
  w.world.lift = 5.0f;
  FixedCamera c;
  c.SetPos(V(0.0f, 2.0f, 0.0f));
  c.SetTarget(V(0.0f, 2.0f, 10.0f));
  // The rendering points are read before any Update, so they have to be right as soon as the
  // position and target are set.
  ExpectVec(c.GetRenderPos(false), V(0, 7, 0), 0.0f, "render pos");
  ExpectVec(c.GetRenderTarget(false), V(0, 7, 10), 0.0f, "render target");
  // The view is level along +z, which makes entry (3, 1) of each matrix simply minus the height of
  // the eye it was built from.
  c.Update(16);
  // Rendering eye at height 7, logical eye at height 2.
  EXPECT_NEAR(c.GetViewMatrix()(3, 1), -7.0f, 1e-5f);
  EXPECT_NEAR(c.GetSkyMatrix()(3, 1), -2.0f, 1e-5f);
}

TEST(Camera, RenderUpOverrideHoldsForOneSetTarget) {
  ScopedCameraWorld w;
  w.world.bend = true;
  w.world.bentUp = V(0.0f, 0.0f, 1.0f);
  FixedCamera c;
  c.SetRenderUp(V(1.0f, 0.0f, 0.0f));
  c.SetTarget(V(0.0f, 0.0f, 5.0f));
  ExpectVec(c.GetCameraViewInfo(false).mRenderUp, V(1, 0, 0), 0.0f, "kept once");
  c.SetTarget(V(0.0f, 0.0f, 6.0f));
  ExpectVec(c.GetCameraViewInfo(false).mRenderUp, V(0, 0, 1), 0.0f, "recomputed");
  // SetPos never touches the rendering up.
  c.SetRenderUp(V(1.0f, 0.0f, 0.0f));
  c.SetPos(V(1.0f, 2.0f, 3.0f));
  ExpectVec(c.GetCameraViewInfo(false).mRenderUp, V(1, 0, 0), 0.0f, "after SetPos");
}

TEST(Camera, ShakeAddsNonNegativeOffsetsThatFadeAndStop) {
  // A fixed seed makes the random offsets repeat from run to run.
  std::srand(12345);
  FixedCamera c;
  c.SetPos(V(0.0f, 0.0f, 0.0f));
  c.SetTarget(V(0.0f, 0.0f, -1.0f));  // identity basis: row 3 is minus the eye
  c.Shake(500, 0.2f);
  float largest = 0.0f;
  int frames = 0;
  while (c.IsShaking()) {
    c.Update(16);
    ++frames;
    // On the frame that ends the shake the limit is 0, so that frame must already be drawn without
    // an offset.
    const float limit = c.IsShaking() ? c.GetShakeMagnitude() : 0.0f;
    for (int k = 0; k < 3; ++k) {
      const float offset = -c.GetViewMatrix()(3, k);
      EXPECT_GE(offset, 0.0f) << "frame " << frames;
      EXPECT_LE(offset, limit + 1e-6f) << "frame " << frames;
      largest = std::fmax(largest, offset);
    }
  }
  EXPECT_EQ(frames, 32);  // 31 x 16 = 496 < 500 <= 512
  // Offsets stuck at 0 would satisfy the range checks above; this makes sure the camera really
  // moved.
  EXPECT_GT(largest, 0.1f);
  EXPECT_LE(largest, 0.2f);
  c.Update(16);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(c.GetViewMatrix()(3, k), 0.0f);
}

// What is left is the magnitude times the share of time remaining: 0.2 x (1 - 100/500) = 0.16,
// then 0.2 x (1 - 250/500) = 0.10.
TEST(Camera, ShakeMagnitudeFallsLinearly) {
  FixedCamera c;
  c.Shake(500, 0.2f);
  c.Update(100);
  EXPECT_NEAR(c.GetShakeMagnitude(), 0.16f, 1e-6f);
  c.Update(150);
  EXPECT_NEAR(c.GetShakeMagnitude(), 0.10f, 1e-6f);
  c.Shake(200, 1.0f);  // a new shake restarts
  // The elapsed time must restart too: 50 of 200 ms leaves 0.75, while carrying on from the
  // earlier 250 ms would already be past the end.
  c.Update(50);
  EXPECT_NEAR(c.GetShakeMagnitude(), 0.75f, 1e-6f);
}

struct TurnCase {
  float fromDeg, toDeg, midDeg;
  const char* why;
};

class CameraTransitionTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(CameraTransitionTurn, TurnsTheShortWayAndEndsOnTheCurrentView) {
  const TurnCase& tc = GetParam();
  FixedCamera old;
  Aim(old, tc.fromDeg * kPi / 180.0f);
  old.Update(16);
  // The start view is a copy, so the blend does not depend on the old camera after this.
  const CameraViewInfo start = old.GetCameraViewInfo(true);

  FixedCamera c;
  Aim(c, tc.toDeg * kPi / 180.0f);
  int order = 0;
  gDoneCalls = 0;
  c.StartCameraSysTransition(start, 750, false);
  c.SetTransitionDoneCallback(CountDone, &order);

  // Halfway, the heading has turned half the short arc.
  c.Update(375);
  ASSERT_TRUE(c.IsTransitionRunning());
  EXPECT_NEAR(HeadingOf(c.GetCameraViewInfo(true)) * 180.0f / kPi, tc.midDeg, 1e-3f) << tc.why;
  // The plain lerp's height difference is kept, the distance blended.
  const CameraViewInfo& mid = c.GetCameraViewInfo(true);
  EXPECT_NEAR(mid.mTarget.y - mid.mPos.y, -1.0f, 1e-5f);
  EXPECT_NEAR(hmDistanceXZ(mid.mPos, mid.mTarget), 10.0f, 1e-4f);

  // 750 is not past 750: the callback waits for the update that exceeds it.
  c.Update(375);
  EXPECT_TRUE(c.IsTransitionRunning());
  EXPECT_EQ(gDoneCalls, 0);
  // The total is now 751 ms, the first time beyond the duration.
  c.Update(1);
  EXPECT_FALSE(c.IsTransitionRunning());
  EXPECT_EQ(gDoneCalls, 1);
  ExpectVec(c.GetPos(true), c.GetPos(false), 0.0f, "ends exactly on the current view");
  ExpectVec(c.GetTarget(true), c.GetTarget(false), 0.0f, "target");
  // A further update must not report the finished transition again.
  c.Update(16);
  EXPECT_EQ(gDoneCalls, 1);
}

// The pairs across north separate turning from plain averaging: 350 and 20 average to 185, which
// faces the wrong way, while half the 30-degree arc from 350 gives 5. The 170-degree pairs come
// near the half turn, where the choice of side would flip.
INSTANTIATE_TEST_SUITE_P(
    Headings, CameraTransitionTurn,
    testing::Values(TurnCase{0.0f, 90.0f, 45.0f, "north to east turns through 90, not 270"},
                    TurnCase{90.0f, 0.0f, 45.0f, "east to north turns back through 90"},
                    TurnCase{350.0f, 20.0f, 5.0f, "across north, upwards"},
                    TurnCase{20.0f, 350.0f, 5.0f, "across north, downwards"},
                    TurnCase{10.0f, 180.0f, 95.0f, "170 degrees: still the shorter side"},
                    TurnCase{180.0f, 10.0f, 95.0f, "and back"}),
    CaseName());

TEST(Camera, TransitionHeadingRunsMonotonicallyAtFrameRate) {
  FixedCamera old;
  Aim(old, 0.0f);
  old.Update(16);
  FixedCamera c;
  Aim(c, kPi / 2.0f);
  c.StartCameraSysTransition(old.GetCameraViewInfo(true), 750, false);
  float last = 0.0f;
  int frames = 0;
  while (c.IsTransitionRunning()) {
    c.Update(16);
    ++frames;
    const float h = HeadingOf(c.GetCameraViewInfo(true));
    // The small allowance is for rounding; apart from that the heading may not step back, nor pass
    // the goal of a quarter turn.
    EXPECT_GE(h, last - 1e-6f);
    EXPECT_LE(h, kPi / 2.0f + 1e-5f);
    last = h;
  }
  EXPECT_EQ(frames, 47);  // 47 x 16 = 752 is the first elapsed time past 750
}

TEST(Camera, TransitionOfZeroMsEndsAtTheFirstUpdate) {
  // An ordinary transition ends only when the elapsed time exceeds its duration, and 0 does not
  // exceed 0. A zero duration therefore has to end even on an update of 0 ms.
  for (const int ms : {0, 16}) {
    FixedCamera c;
    Aim(c, 1.0f);
    CameraViewInfo start = c.GetCameraViewInfo(false);
    // The start lies far from the current view, so any remainder of it in the result would show.
    start.mPos = V(50.0f, 50.0f, 50.0f);
    int order = 0;
    gDoneCalls = 0;
    c.StartCameraSysTransition(start, 0, false);
    c.SetTransitionDoneCallback(CountDone, &order);
    c.Update(ms);
    EXPECT_FALSE(c.IsTransitionRunning()) << ms;
    EXPECT_EQ(gDoneCalls, 1) << ms;
    ExpectVec(c.GetPos(true), c.GetPos(false), 0.0f, "current view");
  }
}

TEST(Camera, AbortSnapsToTheCurrentViewAtTheNextUpdate) {
  FixedCamera c;
  Aim(c, 1.0f);
  CameraViewInfo start = c.GetCameraViewInfo(false);
  start.mPos = V(50.0f, 50.0f, 50.0f);
  c.StartCameraSysTransition(start, 1000, false);
  c.Update(100);
  EXPECT_GT(hmDistance(c.GetPos(true), c.GetPos(false)), 1.0f);
  c.AbortCameraSysTransition();
  // This compares addresses, not values: straight after the abort, before any Update, the blended
  // getter already hands out the current view itself.
  EXPECT_EQ(&c.GetCameraViewInfo(true), &c.GetCameraViewInfo(false));
  c.Update(16);
  ExpectVec(c.GetPos(true), c.GetPos(false), 0.0f, "snapped");
}

// The view direction is parallel to up, so their cross product is zero and normalising it
// unguarded would fill the matrices with NaN. Only finite values are asked for, not a particular
// orientation.
TEST(Camera, DegenerateViewGivesFiniteMatrices) {
  FixedCamera c;  // looks straight down with up (0, 1, 0): no right vector
  c.Update(16);
  for (float v : c.GetViewMatrix().m) EXPECT_TRUE(std::isfinite(v));
  for (float v : c.GetSkyMatrix().m) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
