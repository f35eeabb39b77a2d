// Skid marks: strengths between the record's energies, strips ended by a
// point of strength 0, and the ring of 128 points per wheel.
#include "engine/physics/tyremarks.h"

#include <gtest/gtest.h>

namespace {

using PhysicsKit::TyreMarks;

TEST(TyreMarks, StrengthFollowsTheEnergyBetweenTheLimits) {
  TyreMarks marks;
  marks.Setup(2.0f, 6.0f);
  const float at[3] = {1, 0, 2};
  struct Case {
    float energy;
    int added;       // points the step adds
    float strength;  // of the newest point
  } cases[] = {
      {1.0f, 0, 0.0f},   // below the minimum: no mark
      {2.0f, 1, 0.0f},   // at the minimum: the faintest mark (kept above 0)
      {4.0f, 1, 0.5f},   // half way
      {9.0f, 1, 1.0f},   // past the maximum: full
      {1.5f, 1, 0.0f},   // below again: the strip ends
      {0.5f, 0, 0.0f},   // and stays ended
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.energy);
    marks.Step(0, true, at, c.energy);
    count += c.added;
    ASSERT_EQ(marks.Count(0), count);
    if (c.added > 0) {
      EXPECT_NEAR(marks.Get(0, count - 1).strength, c.strength, 1e-5f);
    }
  }
  EXPECT_EQ(marks.Count(1), 0) << "other wheels untouched";
}

TEST(TyreMarks, LeavingTheGroundEndsTheStripWhereItLastMarked) {
  TyreMarks marks;
  marks.Setup(0.0f, 1.0f);
  const float a[3] = {1, 2, 3}, b[3] = {9, 9, 9};
  marks.Step(2, true, a, 5.0f);
  marks.Step(2, false, b, 5.0f);
  ASSERT_EQ(marks.Count(2), 2);
  EXPECT_EQ(marks.Get(2, 1).strength, 0.0f);
  EXPECT_EQ(marks.Get(2, 1).x, 1.0f);
  EXPECT_EQ(marks.Get(2, 1).z, 3.0f);
}

TEST(TyreMarks, TheRingKeepsTheNewest128) {
  TyreMarks marks;
  marks.Setup(0.0f, 1.0f);
  for (int i = 0; i < 200; ++i) {
    const float at[3] = {float(i), 0, 0};
    marks.Step(3, true, at, 1.0f);
  }
  ASSERT_EQ(marks.Count(3), TyreMarks::kPoints);
  EXPECT_EQ(marks.Get(3, 0).x, 72.0f);  // 200 - 128
  EXPECT_EQ(marks.Get(3, TyreMarks::kPoints - 1).x, 199.0f);
}

}  // namespace
