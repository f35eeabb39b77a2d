/*
 * Keeps a ring of recent points for each wheel. Step turns each update into a marked point or a
 * single strip end and stores it through Push, while Count and Get read the ring back. Setup sets
 * the energy limits that Step scales by and drops the points recorded so far.
 */
#include "engine/physics/tyremarks.h"

#include <algorithm>

namespace PhysicsKit {

void TyreMarks::Setup(float minEnergy, float maxEnergy) {
  mMin = minEnergy;
  mMax = maxEnergy;
  Clear();
}

void TyreMarks::Clear() {
  for (Ring& r : mWheels) r = Ring{};
}

void TyreMarks::Push(Ring& r, const float at[3], float strength) {
  r.points[r.next] = {at[0], at[1], at[2], strength};
  r.next = (r.next + 1) % kPoints;
  r.count = std::min(r.count + 1, kPoints);
}

void TyreMarks::Step(int wheel, bool contact, const float at[3], float energy) {
  if (wheel < 0 || wheel >= kVehicleWheels) return;
  Ring& r = mWheels[wheel];
  if (!contact || !(energy >= mMin)) {  // NaN energy marks nothing
    if (r.marking) {
      // The strip ends where it last marked.
      const Point last = r.points[(r.next + kPoints - 1) % kPoints];
      const float end[3] = {last.x, last.y, last.z};
      Push(r, end, 0.0f);
    }
    r.marking = false;
    return;
  }
  // A range of 0 marks fully from the minimum on.
  const float strength = mMax > mMin ? std::clamp((energy - mMin) / (mMax - mMin), 0.0f, 1.0f) : 1.0f;
  // Energy exactly at the minimum scales to 0, which would read as a strip end, so a marked point
  // gets a tiny floor.
  Push(r, at, std::max(strength, 1e-6f));
  r.marking = true;
}

int TyreMarks::Count(int wheel) const { return wheel >= 0 && wheel < kVehicleWheels ? mWheels[wheel].count : 0; }

const TyreMarks::Point& TyreMarks::Get(int wheel, int index) const {
  const Ring& r = mWheels[std::clamp(wheel, 0, kVehicleWheels - 1)];
  const int i = std::clamp(index, 0, kPoints - 1);
  // With next 3 and count 128, index 0 gives (3 - 128 + 0 + 256) % 128 = 3, the oldest slot. The
  // added laps keep the left side of % from going negative.
  return r.points[(r.next - r.count + i + 2 * kPoints) % kPoints];
}

}  // namespace PhysicsKit
