// Skid marks: for each wheel, the last 128 points where its tyre slid on the
// ground, each with a strength from the sliding energy between the record's
// minimum (no mark) and maximum (full mark). A point of strength 0 ends a
// strip, so a drawer joins only neighbouring points that both mark.
#pragma once

#include "engine/physics/wheelfriction.h"

namespace PhysicsKit {

class TyreMarks {
 public:
  static constexpr int kPoints = 128;
  struct Point {
    float x, y, z;
    float strength;  // 0 (the end of a strip) to 1
  };

  void Setup(float minEnergy, float maxEnergy);
  // One step of a wheel: touching the ground at `at` and sliding with `energy`.
  void Step(int wheel, bool contact, const float at[3], float energy);
  void Clear();
  // The wheel's points, oldest first.
  int Count(int wheel) const;
  const Point& Get(int wheel, int index) const;

 private:
  struct Ring {
    Point points[kPoints];
    int next = 0, count = 0;
    bool marking = false;
  };
  void Push(Ring& r, const float at[3], float strength);

  float mMin = 0.0f, mMax = 0.0f;
  Ring mWheels[kVehicleWheels];
};

}  // namespace PhysicsKit
