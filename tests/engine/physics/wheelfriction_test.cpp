// The friction equaliser between the wheels of one axle.
#include "engine/physics/wheelfriction.h"

#include <gtest/gtest.h>

namespace {

TEST(WheelFriction, TheEqualiserPullsEachAxleTowardsItsMean) {
  const int axles[4] = {0, 0, 1, 1};
  const float friction[4] = {1.0f, 2.0f, 1.2f, 1.8f};  // front mean 1.5, back mean 1.5
  const struct {
    float equaliser;
    float out[4];
  } cases[] = {
      {0.0f, {1.0f, 2.0f, 1.2f, 1.8f}},
      {0.5f, {1.25f, 1.75f, 1.35f, 1.65f}},
      {1.0f, {1.5f, 1.5f, 1.5f, 1.5f}},
      {3.0f, {1.5f, 1.5f, 1.5f, 1.5f}},  // clamped
      {-1.0f, {1.0f, 2.0f, 1.2f, 1.8f}},
  };
  for (const auto& c : cases) {
    float out[4];
    PhysicsKit::EqualiseAxleFriction(axles, friction, c.equaliser, out);
    for (int w = 0; w < 4; ++w) EXPECT_NEAR(out[w], c.out[w], 1e-6f) << c.equaliser << " wheel " << w;
  }
  // One axle under all four wheels: the mean of all, 1.5.
  const int one[4] = {0, 0, 0, 0};
  const float uneven[4] = {1.0f, 1.0f, 1.0f, 3.0f};
  float out[4];
  PhysicsKit::EqualiseAxleFriction(one, uneven, 1.0f, out);
  for (float f : out) EXPECT_NEAR(f, 1.5f, 1e-6f);
}

}  // namespace
