/*
 * Checks that a float colour channel is multiplied by 255, truncated and held to 0..255, so 0.5
 * becomes 127.5 and then 127, and NaN becomes 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/shaders/vizocommon.h"

namespace {

TEST(VizoColour, ChannelsAreTruncatedAndHeldToTheirRange) {
  const struct { float in; int out; } cases[] = {
      {0.0f, 0},     {1.0f, 255},    {0.5f, 127},  {0.999f, 254}, {-0.5f, 0},
      {2.0f, 255},   {1e30f, 255},   {-1e30f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
  };
  for (const auto& c : cases) EXPECT_EQ(VornGLShaders::VizoChannel(c.in), c.out) << c.in;
}

}  // namespace
