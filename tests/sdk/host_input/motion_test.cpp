/*
 * Checks the synthetic motion data by undoing it. Pointer positions become sensor points and are
 * turned back into a cursor with the game's arithmetic, accelerations are held against the range
 * of the sensor, and the motor's duty is measured on the virtual clock. The pointer and trace
 * tests need no setup, while the motor test depends on the fixture for a clock that moves only
 * when told.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "input_test_support.h"
#include "sdk/host/input/motion.h"

namespace {

using inputtest::InputTest;

constexpr double kPi = 3.14159265358979;

// What the game makes of two sensor points: the pair's roll, the pair centre with
// the roll taken out, normalised, then put on the 854 x 480 design frame the way
// the controllers convert it (offsets 0.15, y scale 1.15).
struct Seen {
  // x and y are on the design frame, roll is in radians, and distance is in the unit that
  // HostPointerObjects takes.
  double x, y, roll, distance;
};
Seen GameSees(const HostPointerObject* o) {
  const HostPointerObject* a = &o[0];
  const HostPointerObject* b = &o[1];
  // Orders the points from left to right, so the roll stays within a quarter turn either way,
  // whichever point was stored first.
  if (b->x < a->x) std::swap(a, b);
  const double dx = b->x - a->x, dy = b->y - a->y;
  const double roll = std::atan2(dy, dx);
  // The centre of the pair, measured from the middle of the 1024 x 768 sensor. The next two lines
  // turn it back by the roll.
  const double ox = (a->x + b->x) / 2.0 - 512.0, oy = (a->y + b->y) / 2.0 - 384.0;
  const double rx = ox * std::cos(roll) + oy * std::sin(roll);
  const double ry = -ox * std::sin(roll) + oy * std::cos(roll);
  // x changes its sign because the points move against the pointer.
  const double px = -rx / 1024.0, py = ry / 768.0;
  // The wider the points lie apart, the nearer the remote. Without roll, a gap of about 200 units
  // gives 153.6 / (0.384 * 200), which is a distance of 2.
  const double distance = 1024.0 * 0.15 / (std::tan(21.0 * kPi / 180.0) * std::hypot(dx, dy));
  return {854.0 * (px + 0.5) + 0.15, 480.0 * (0.5 - py * 1.15) + 0.15, roll, distance};
}

TEST(Pointer, SensorPointsPutTheGameCursorWhereThePointerIs) {
  struct Case {
    float sx, sy, distance, roll;
    bool wide;
  } const cases[] = {
      {0.5f, 0.5f, 2.0f, 0.0f, false},   {0.1f, 0.9f, 1.5f, 0.3f, false},
      {0.8f, 0.2f, 3.5f, -0.5f, true},   {0.0f, 0.0f, 2.0f, 0.0f, false},
      {0.25f, 0.75f, 5.0f, 1.2f, false}, {0.6f, 0.4f, 0.8f, -1.0f, true},
  };
  for (const Case& c : cases) {
    HostPointerObject o[kHostPointerObjects];
    HostPointerObjects(c.sx, c.sy, c.distance, c.roll, c.wide, o);
    ASSERT_NE(o[0].size, 0) << c.sx << "," << c.sy;
    ASSERT_NE(o[1].size, 0) << c.sx << "," << c.sy;
    EXPECT_EQ(o[2].size, 0);
    const Seen seen = GameSees(o);
    // A standard picture is 640 wide and centred on the frame, which leaves (854 - 640) / 2 = 107
    // on each side. The middle, sx = 0.5, gives 427 either way.
    const double wantX = c.wide ? 854.0 * c.sx : 107.0 + 640.0 * c.sx;
    EXPECT_NEAR(seen.x, wantX, 1.0) << c.sx << "," << c.sy << " roll " << c.roll;
    EXPECT_NEAR(seen.y, 480.0 * c.sy, 1.0) << c.sx << "," << c.sy << " roll " << c.roll;
    EXPECT_NEAR(seen.roll, c.roll, 0.02);
    EXPECT_NEAR(seen.distance, c.distance, c.distance * 0.02);
  }
}

TEST(Pointer, PointsMoveOppositeToThePointerInSensorSpace) {
  HostPointerObject left[kHostPointerObjects], right[kHostPointerObjects];
  HostPointerObjects(0.2f, 0.5f, 2.0f, 0.0f, false, left);
  HostPointerObjects(0.8f, 0.5f, 2.0f, 0.0f, false, right);
  EXPECT_GT(left[0].x, right[0].x);
  HostPointerObject up[kHostPointerObjects], down[kHostPointerObjects];
  HostPointerObjects(0.5f, 0.1f, 2.0f, 0.0f, false, up);
  HostPointerObjects(0.5f, 0.9f, 2.0f, 0.0f, false, down);
  EXPECT_GT(up[0].y, down[0].y);
}

TEST(Pointer, APointOutsideTheSensorsViewIsLeftOut) {
  HostPointerObject o[kHostPointerObjects];
  // The pair centre falls near sensor column 0 and the points lie about 400 apart, so one would be
  // near -200 and is dropped. The one that remains must move to the first place, leaving no gap.
  HostPointerObjects(1.0f, 0.5f, 1.0f, 0.0f, true, o);  // right edge of a wide screen
  EXPECT_NE(o[0].size, 0);
  EXPECT_EQ(o[1].size, 0);
  EXPECT_GE(o[0].x, 0);
  EXPECT_LT(o[0].x, kHostSensorWidth);
}

TEST(Motion, RollAndTracesStayInTheAccelerometersRange) {
  int16_t acc[3];
  HostRollToAcc(0.0f, acc);
  EXPECT_EQ(acc[0], 0);
  EXPECT_EQ(acc[2], kHostAccOneG);
  HostRollToAcc(float(-kPi / 2), acc);  // rolled to the left
  EXPECT_EQ(acc[0], kHostAccOneG);
  for (HostTrace t : {HostTrace::Swing, HostTrace::Shake, HostTrace::Tilt, HostTrace::Thrust}) {
    int peak = 0;
    for (int i = 0; i < HostTraceLength(t); ++i) {
      ASSERT_TRUE(HostTraceSample(t, i, acc));
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(acc[a], kHostAccMin);
        EXPECT_LE(acc[a], kHostAccMax);
      }
      // The length of the whole vector, so a hard motion counts in any direction.
      peak = std::max(peak, int(std::lround(std::sqrt(
                                double(acc[0]) * acc[0] + double(acc[1]) * acc[1] +
                                double(acc[2]) * acc[2]))));
    }
    // The length itself is the first index past the end and yields no sample.
    EXPECT_FALSE(HostTraceSample(t, HostTraceLength(t), acc));
    if (t != HostTrace::Tilt) {
      EXPECT_GT(peak, 300) << HostTraceName(t) << " must read as a hard motion";
    } else {
      EXPECT_NEAR(peak, kHostAccOneG, 2) << "a tilt only turns gravity";
    }
  }
}

class MotorDuty : public InputTest {};

TEST_F(MotorDuty, IsTheOnTimeOfTheLast100Milliseconds) {
  EXPECT_FLOAT_EQ(HostInputMotorDuty(0), 0.0f);
  // 50 ms on, 50 ms off, as a strength of one half does.
  for (int i = 0; i < 6; ++i) {
    HostInputSetMotor(0, true);
    OSHostAdvanceTicks(OSMillisecondsToTicks(50));
    // The first round is skipped because the 100 ms window still reaches back to before the loop.
    if (i > 0) {
      EXPECT_NEAR(HostInputMotorDuty(0), 0.5f, 1e-6f) << i;
    }
    HostInputSetMotor(0, false);
    OSHostAdvanceTicks(OSMillisecondsToTicks(25));
    if (i > 0) {
      // The window now holds 25 ms off, 50 ms on and 25 ms off, so the duty is one half in the
      // middle of a pause too.
      EXPECT_NEAR(HostInputMotorDuty(0), 0.5f, 1e-6f) << i;
    }
    OSHostAdvanceTicks(OSMillisecondsToTicks(25));
  }
  HostInputSetMotor(1, true);
  // 300 ms fill the window completely for motor 1. Motor 0 has been off for all of it and drops to
  // exactly zero.
  OSHostAdvanceTicks(OSMillisecondsToTicks(300));
  EXPECT_FLOAT_EQ(HostInputMotorDuty(1), 1.0f);
  EXPECT_FLOAT_EQ(HostInputMotorDuty(0), 0.0f);
}

}  // namespace
