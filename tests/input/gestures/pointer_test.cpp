#include "input/gestures/filters.h"
#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

class ZembaPointer : public ZembaTest {
 protected:
  static Input Points(std::initializer_list<std::pair<int, int>> points) {
    Input in = Remote(0, 0, 100);
    for (const auto& [x, y] : points) {
      in.points[in.numPoints].x = x;
      in.points[in.numPoints].y = y;
      ++in.numPoints;
    }
    return in;
  }
  static const RemoteOutput& Newest(int channel) { return History()->GetHistoryOutput(channel, 0)->remote; }
};

// 1024 * 0.15 / (tan 21 degrees * spacing); tan 21 degrees = 0.383864035.
TEST_F(ZembaPointer, DistanceAndRollOfAKnownPairComeEachFromItsOwnSource) {
  Feed(0, Points({{562, 434}, {462, 334}}));
  const RemoteOutput& r = Newest(0);
  EXPECT_EQ(r.pointerState, POINTER_TWO_POINTS);
  EXPECT_EQ(r.distanceState, 3u);
  EXPECT_NEAR(r.distance, 153.6f / (0.383864035f * 141.421356f), 1e-4f);  // 2.82944
  EXPECT_EQ(r.rollState, 3u);
  EXPECT_NEAR(r.pointerRoll, Math::QuarterPi, 1e-6f);
  // The pair centre is the sensor's centre, so both pointers read 0.
  EXPECT_NEAR(r.pointer.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.correctedPointer.y, 0.0f, 1e-6f);

  Feed(1, Points({{462, 384}, {562, 384}}));
  EXPECT_NEAR(Newest(1).distance, 153.6f / 38.3864035f, 1e-4f);  // 4.00142
  // A frame without a measurement carries the distance on, not the roll.
  Feed(1, Points({}));
  EXPECT_EQ(Newest(1).distanceState, 0u);
  EXPECT_NEAR(Newest(1).distance, 153.6f / 38.3864035f, 1e-4f);
}

TEST_F(ZembaPointer, FirstRecordWithoutAPairReadsTenAndTheAccelerometerRoll) {
  Feed(0, Points({{300, 300}}));
  const RemoteOutput& r = Newest(0);
  EXPECT_EQ(r.distance, 10.0f);
  EXPECT_EQ(r.distanceState, 0u);
  EXPECT_EQ(r.pointerState, POINTER_NONE);
  EXPECT_EQ(r.rollState, 1u);
  EXPECT_EQ(r.pointerRoll, r.acc.roll);
}

TEST_F(ZembaPointer, PointerXFallsAsThePointsMoveRight) {
  Feed(0, Points({{562, 384}, {662, 384}}));
  EXPECT_FLOAT_EQ(Newest(0).pointer.x, (512.0f - 612.0f) / 1024.0f);
  EXPECT_FLOAT_EQ(Newest(0).pointer.y, 0.0f);
}

// After two frames of the pair (100, 384)-(200, 384) one point is seen: its
// partner goes where the view cannot see it.
TEST_F(ZembaPointer, ALostPartnerIsPlacedOutsideTheView) {
  struct Case {
    int x;
    float centreX;  // of the inferred pair
  } const cases[] = {
      {950, 1000.0f},  // 850 is in view, 1050 is not: the seen point is the left one
      {30, -20.0f},    // 130 is in view, -70 is not: it is the right one
  };
  int channel = 0;
  for (const Case& c : cases) {
    Feed(channel, Points({{100, 384}, {200, 384}}));
    Feed(channel, Points({{100, 384}, {200, 384}}));
    Feed(channel, Points({{c.x, 384}}));
    EXPECT_EQ(Newest(channel).pointerState, POINTER_ONE_POINT) << c.x;
    EXPECT_FLOAT_EQ(Newest(channel).pointer.x, (512.0f - c.centreX) / 1024.0f) << c.x;
    EXPECT_EQ(Newest(channel).rollState, 2u) << c.x;
    ++channel;
  }
}

TEST_F(ZembaPointer, APairLeavingTheViewIsExtrapolatedToTheEdgeOnce) {
  Feed(0, Points({{400, 384}, {500, 384}}));
  Feed(0, Points({{600, 384}, {700, 384}}));
  Feed(0, Points({}));
  // Moving right from 650 by 200 a frame: it left through x = 1024.
  EXPECT_EQ(Newest(0).pointerState, POINTER_EXTRAPOLATED);
  EXPECT_FLOAT_EQ(Newest(0).pointer.x, (512.0f - 1024.0f) / 1024.0f);
  Feed(0, Points({}));
  EXPECT_EQ(Newest(0).pointerState, POINTER_NONE);
  EXPECT_FLOAT_EQ(Newest(0).pointer.x, -0.5f);  // kept from before
}

// Worked by hand from the filter's rule: a change below 0.007 a frame turns
// the coefficient down by 0.1 toward 0; a larger one turns it back up.
TEST_F(ZembaPointer, StickyFilterFreezesSmallMovesAndCatchesUpOnLargeOnes) {
  IIRAdaptiveFilter f;
  const struct {
    float in;
    float out;
  } steps[] = {
      {0.100f, 0.100f},    // the first value passes
      {0.103f, 0.103f},    // 0.103 away from the last input (0): fast
      {0.105f, 0.10480f},  // c = 0.9: 0.105 * 0.9 + 0.103 * 0.1
      {0.107f, 0.10656f},  // c = 0.8
      {0.200f, 0.190656f}, // a jump: c back up to 0.9
  };
  for (const auto& s : steps) {
    f.Push(s.in);
    EXPECT_NEAR(f.Newest(), s.out, 1e-6f) << s.in;
  }
  // Once it has settled, ten quiet frames bring c to 0: a small move then
  // leaves the output where it was.
  for (int i = 0; i < 15; ++i) f.Push(0.2f);
  const float frozen = f.Newest();
  f.Push(0.203f);
  EXPECT_EQ(f.Newest(), frozen);
}

TEST_F(ZembaPointer, MoreThanTwoPointsKeepTheTwoNearestThePreviousPair) {
  Feed(0, Points({{400, 384}, {500, 384}}));
  Feed(0, Points({{400, 384}, {500, 384}}));
  Feed(0, Points({{10, 10}, {410, 384}, {900, 700}, {510, 384}}));
  EXPECT_EQ(Newest(0).pointerState, POINTER_TWO_POINTS);
  EXPECT_FLOAT_EQ(Newest(0).pointer.x, (512.0f - 460.0f) / 1024.0f);
}

}  // namespace
