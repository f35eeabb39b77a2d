// Pointer tracking: the sensor-bar pair followed from frame to frame, a lost
// partner inferred, a pair that leaves the view extrapolated once, and the
// pointer values of the record derived from it.
#include <cmath>
#include <utility>

#include "input/gestures/zembahistory.h"

namespace Vorn::Zemba {

namespace {

using Point = Math::Coordinate2<float>;
using Pair = Math::Line2<float>;

const Math::Rect<float> SENSOR_EXTENT{0.0f, 0.0f, 1024.0f, 768.0f};
constexpr float kSensorCentreX = 512.0f;
constexpr float kSensorCentreY = 384.0f;

// Puts the centre of the view at 0 and its edges at 0.5 either way, with x mirrored: (256, 576)
// becomes (0.25, 0.25).
Point Normalise(const Point& c) { return {(kSensorCentreX - c.x) / 1024.0f, (c.y - kSensorCentreY) / 768.0f}; }

// Relies on the order of the state values: those from extrapolated to two points come with a pair.
bool HasPair(uint32_t state) { return state >= POINTER_EXTRAPOLATED && state <= POINTER_TWO_POINTS; }

}  // namespace

// Finds this frame's pair and returns how it was got. Each value of which has its own ring and
// extrapolation flag, so the plain and the corrected pointer are tracked apart.
uint32_t ZembaHistory::TrackPair(int channel, int which, const Input& input, Pair& pair) {
  Filters& f = mChannels[channel].filters;
  auto& ring = f.pairs[which];
  bool& once = f.extrapolated[which];

  int n = input.numPoints < 0 ? 0 : (input.numPoints > kMaxPointerPoints ? kMaxPointerPoints : input.numPoints);
  Point points[kMaxPointerPoints];
  for (int i = 0; i < n; ++i) points[i] = {float(input.points[i].x), float(input.points[i].y)};

  const bool hasPrevious = ring.Count() >= 2;
  const Pair previous = hasPrevious ? ring[0] : Pair{{-5.0f, 0.0f}, {5.0f, 0.0f}};

  if (n > 2) {
    // Keep the two points nearest the previous pair's centre. The first two
    // start in order of distance, so that inserting before the first farther
    // one keeps the nearest two; on ties the earlier point stays first.
    const Point centre = previous.Centre();
    Point kept[2] = {points[0], points[1]};
    float dist[2] = {(points[0] - centre).SquareMagnitude(), (points[1] - centre).SquareMagnitude()};
    if (dist[1] < dist[0]) {
      std::swap(kept[0], kept[1]);
      std::swap(dist[0], dist[1]);
    }
    for (int i = 2; i < n; ++i) {
      const float d = (points[i] - centre).SquareMagnitude();
      for (int k = 0; k < 2; ++k) {
        if (dist[k] > d) {
          // A nearer point pushes the old first into second place: distances 4 and 9 become 1 and
          // 4 when 1 arrives, but 4 and 6 when 6 does.
          if (k == 0) {
            kept[1] = kept[0];
            dist[1] = dist[0];
          }
          kept[k] = points[i];
          dist[k] = d;
          break;
        }
      }
    }
    points[0] = kept[0];
    points[1] = kept[1];
    n = 2;
  }

  uint32_t state = POINTER_NONE;
  if (n == 2) {
    // The first point is the one with the smaller x, which ComputeMouseRoll counts on.
    const bool swap = points[1].x < points[0].x;
    pair.first = swap ? points[1] : points[0];
    pair.second = swap ? points[0] : points[1];
    state = POINTER_TWO_POINTS;
    once = false;
  } else if (n == 1 && hasPrevious) {
    const Point p = points[0];
    const Point d = previous.second - previous.first;
    // The lost partner is most likely the one outside the view. With a previous pair at x 900 and
    // 1000 and a point now at 950, the partner would be at 850, inside, or 1050, outside; so the
    // point is the first, and the pair is 950 and 1050. If this does not decide, the half of the
    // view that held the whole previous pair does, and after that the nearer old point.
    const bool minusInside = SENSOR_EXTENT.Includes(p - d, 0.0f);
    const bool plusInside = SENSOR_EXTENT.Includes(p + d, 0.0f);
    bool seenIsFirst;
    if (minusInside && !plusInside) seenIsFirst = true;
    else if (plusInside && !minusInside) seenIsFirst = false;
    else if (previous.first.x > kSensorCentreX) seenIsFirst = true;
    else if (previous.second.x < kSensorCentreX) seenIsFirst = false;
    else seenIsFirst = (p - previous.first).SquareMagnitude() <= (p - previous.second).SquareMagnitude();
    pair = seenIsFirst ? Pair{p, p + d} : Pair{p - d, p};
    state = POINTER_ONE_POINT;
    once = false;
  } else if (n == 0 && hasPrevious && !once) {
    const float width = (previous.second - previous.first).Magnitude();
    Pair older{{-width / 2.0f, 0.0f}, {width / 2.0f, 0.0f}};
    // Looks for an older pair that differs from the last, since equal ones would give no direction
    // of movement.
    for (int age = 1; age <= 2 && age < ring.Count(); ++age) {
      if (!(ring[age] == previous)) {
        older = ring[age];
        break;
      }
    }
    const Point from = previous.Centre();
    Point exit = from;
    if (!SENSOR_EXTENT.Collision(from, from - older.Centre(), &exit)) exit = from;
    // The pair is laid level around the exit point with its old spacing; its tilt is not kept.
    pair = {{exit.x - width / 2.0f, exit.y}, {exit.x + width / 2.0f, exit.y}};
    state = POINTER_EXTRAPOLATED;
    // Further empty frames give no pair until a point is seen again.
    once = true;
  }
  // Inferred and extrapolated pairs are stored too, so the next frame follows on from them.
  if (HasPair(state)) ring.Push(pair);
  return state;
}

void ZembaHistory::FillPointer(int channel, const Input& input, ZembaOutput& out) {
  Channel& c = mChannels[channel];
  Filters& f = c.filters;
  Pair pair;
  const uint32_t state = TrackPair(channel, PAIR_PLAIN, input, pair);
  RemoteOutput& r = out.remote;
  // Record 0 is the frame being filled and record 1 the one before. Its values are carried on, so
  // the pointer stays put in a frame without a pair.
  if (c.records.Count() > 1) {
    const RemoteOutput& prev = c.records[1].remote;
    r.pointer = prev.pointer;
    r.smoothedPointer = prev.smoothedPointer;
    r.stickyPointer = prev.stickyPointer;
    // A frame without a measurement carries the last distance on.
    r.distance = prev.distance;
  } else {
    const Point centre = HasPair(state) ? Normalise(pair.Centre()) : Point{};
    r.pointer = r.smoothedPointer = r.stickyPointer = centre;
    r.distance = 10.0f;
  }
  r.distanceState = 0;
  r.pointerState = POINTER_NONE;
  if (HasPair(state)) {
    const Point p = Normalise(pair.Centre());
    f.smoothX.Push(p.x);
    f.smoothY.Push(p.y);
    // The sticky filters take the smoothed values, so the smooth ones must be pushed first.
    f.stickyX.Push(f.smoothX.Newest());
    f.stickyY.Push(f.smoothY.Newest());
    r.pointer = p;
    r.smoothedPointer = {f.smoothX.Newest(), f.smoothY.Newest()};
    r.stickyPointer = {f.stickyX.Newest(), f.stickyY.Newest()};
    r.pointerState = state;
  } else {
    // An empty filter passes its first value unchanged, so when a pair returns the sticky pointer
    // starts right there and does not creep over from its old place.
    f.stickyX.Clear();
    f.stickyY.Clear();
  }
  const float spacing = (pair.second - pair.first).Magnitude();
  // Two points on top of each other give no distance.
  if (state == POINTER_TWO_POINTS && spacing > 0.0f) {
    // Distance falls as spacing grows: 100 units give 153.6 / (0.384 * 100), about 4, and 200 give
    // about 2. Only two seen points count, as an inferred pair just repeats an old spacing.
    const float tan21 = std::tan(21.0f * Math::Pi / 180.0f);
    r.distance = 1024.0f * 0.15f / (tan21 * spacing);
    r.distanceState = 3;
  }
}

// Takes the roll from the pair if both points are seen, otherwise from the accelerometer, and
// blends when the source changes. The newest record's accelerometer values must be filled in
// before the call.
float ZembaHistory::ComputeMouseRoll(int channel, uint32_t pairState, const Pair& pair, uint32_t& source) {
  Channel& c = mChannels[channel];
  Filters& f = c.filters;
  const ZembaOutput& newest = c.records[0];
  const bool hasPrevious = c.records.Count() > 1;
  const ZembaOutput* previous = hasPrevious ? &c.records[1] : nullptr;

  float raw;
  if (pairState == POINTER_TWO_POINTS) {
    // With the points sorted by x, this angle stays within a quarter turn either way and cannot
    // show an upside-down remote; the steps below decide that.
    float a = std::atan2(pair.second.y - pair.first.y, pair.second.x - pair.first.x);
    if (hasPrevious) {
      const float prev = previous->remote.pointerRoll;
      bool upright = true;
      if (newest.remote.acc.quickRest && std::fabs(a) <= 0.425f * Math::Pi) {
        upright = std::fabs(newest.remote.acc.roll) < Math::HalfPi;
      } else if (previous->remote.rollState >= 2) {
        // Without a usable rest reading, the last roll decides. A change of sign at a steep angle
        // means the remote turned past the vertical: after a roll of 1.5, an angle of -1.5 is read
        // as upside down and becomes 1.64.
        const bool u = std::fabs(prev) < Math::HalfPi;
        const bool flipped = (a < 0.0f) != ((prev > 0.0f) != u);
        upright = flipped && std::fabs(a) > Math::QuarterPi ? !u : u;
      }
      if (!upright) a = a < 0.0f ? a + Math::Pi : a - Math::Pi;
    }
    raw = a;
    source = 3;
  } else {
    raw = newest.remote.acc.roll;
    source = pairState == POINTER_ONE_POINT ? 2 : 1;
  }

  if (!hasPrevious) {
    if (source != 0) {
      f.rollWeight = 1.0f;
      f.rollOrigin = 0.0f;
    }
  } else if (source != previous->remote.rollState) {
    if (previous->remote.rollState == 0) {
      f.rollWeight = 1.0f;
      f.rollOrigin = 0.0f;
    } else {
      // A new source starts from the last roll and gains a tenth a frame, so the roll glides to it
      // over ten frames and does not jump.
      f.rollWeight = 0.0f;
      f.rollOrigin = previous->remote.pointerRoll;
    }
  }
  f.rollWeight += 0.1f;
  // The limit lies just under 1 because ten additions of 0.1 need not give exactly 1.
  if (f.rollWeight > 0.999f) {
    f.rollWeight = 1.0f;
    f.rollOrigin = 0.0f;
  }
  // Wrapping the difference makes the blend go the short way round: from 3.0 to -3.0 is 0.28
  // forward, not 6 back.
  const float diff = Math::WrapAngle(raw - f.rollOrigin);
  return Math::WrapAngle(f.rollOrigin + f.rollWeight * diff);
}

void ZembaHistory::FillCorrectedPointer(int channel, const Input& input, ZembaOutput& out) {
  Channel& c = mChannels[channel];
  Filters& f = c.filters;
  Pair pair;
  const uint32_t state = TrackPair(channel, PAIR_CORRECTED, input, pair);
  uint32_t source = 1;
  const float roll = ComputeMouseRoll(channel, state, pair, source);

  Point centre;
  if (HasPair(state)) {
    const Point d = pair.Centre() - Point{kSensorCentreX, kSensorCentreY};
    // Turns the pair's centre about the middle of the view by the opposite of the roll. At a roll
    // of a quarter turn, an offset of (0, 100) becomes (100, 0), which gives x -0.098.
    const float cs = std::cos(-roll), sn = std::sin(-roll);
    const Point rotated{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
    centre = {rotated.x * (-1.0f / 1024.0f), rotated.y * (1.0f / 768.0f)};
  }
  RemoteOutput& r = out.remote;
  if (c.records.Count() > 1) {
    r.correctedPointer = c.records[1].remote.correctedPointer;
    r.smoothedCorrectedPointer = c.records[1].remote.smoothedCorrectedPointer;
  } else {
    r.correctedPointer = r.smoothedCorrectedPointer = centre;
  }
  r.correctedState = POINTER_NONE;
  if (HasPair(state)) {
    f.smoothCorrectedX.Push(centre.x);
    f.smoothCorrectedY.Push(centre.y);
    r.correctedPointer = centre;
    r.smoothedCorrectedPointer = {f.smoothCorrectedX.Newest(), f.smoothCorrectedY.Newest()};
    r.correctedState = state;
  }
  // Stored even without a pair, since the next frame's ComputeMouseRoll compares its source with
  // this one and blends from this roll.
  r.rollState = source;
  r.pointerRoll = roll;
}

}  // namespace Vorn::Zemba
