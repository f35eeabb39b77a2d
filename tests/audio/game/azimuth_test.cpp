// The direction helpers: worked by hand from the ground-plane angles.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/game/AuHelpers.h"
#include "audio/game/Audio.h"
#include "foundation/math/mat4math.h"

namespace {

// Each row is one listener direction and one target on the x-z plane. The answer is the target's
// angle less the forward's, in units of 65535 to a turn.
TEST(Azimuth, FromAListenerInTheGroundPlane) {
  const hmVector3 origin(0, 0, 0);
  struct Case {
    hmVector3 forward, target;
    int azimuth;
    const char* what;
  } cases[] = {
      {{1, 0, 0}, {5, 3, 0}, 0, "ahead, height ignored"},
      // atan2(z, x): +z is a quarter turn above +x: 90 x 65535 / 360 = 16383.75.
      {{1, 0, 0}, {0, 0, 2}, 16383, "a quarter turn above"},
      // -16383.75 truncates to -16383, plus 65535.
      {{1, 0, 0}, {0, 0, -2}, 49152, "a quarter turn below"},
      // Half a turn: 180 x 65535 / 360 = 32767.5.
      {{1, 0, 0}, {-1, 0, 0.0f}, 32767, "behind"},
      {{0, 0, 1}, {3, 0, 0}, 49152, "the forward vector's own angle is taken off"},
      // Zero-length ground vectors have no angle: straight ahead.
      {{1, 0, 0}, {0, 7, 0}, 0, "the target above the listener"},
      {{0, 1, 0}, {3, 0, 4}, 0, "a vertical forward vector"},
  };
  // Both entry points are held to the same table, so they must truncate and wrap alike.
  for (const Case& c : cases) {
    EXPECT_EQ(AuHelpers::GetAzimuth(origin, c.forward, c.target), c.azimuth) << c.what;
    EXPECT_EQ(Audio::GetAzimuth(origin, c.forward, c.target), c.azimuth) << c.what;
  }
  // Never 65536: the wrap is by 65535.
  for (int d = 0; d < 3600; ++d) {
    // Steps of a tenth of a degree: d = 900 is a quarter turn and 3600 steps close the circle, so
    // both half planes and the wrap are crossed.
    const float a = float(d) * 3.14159265f / 1800.0f;
    const int v = AuHelpers::GetAzimuth(origin, hmVector3(1, 0, 0), hmVector3(std::cos(a), 0, std::sin(a)));
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 65535);
  }
}

TEST(Azimuth, NoCameraIsStraightAhead) { EXPECT_EQ(Audio::GetAzimuth(hmVector3(4, 0, 4)), 0); }

// 0xC000 and 0x4000 are the quarter turns either side of straight ahead. A player index outside
// the count is placed at 0. Its volume is 100 with two or three players, but with four it stays
// 70, as the row for player 7 shows.
TEST(Azimuth, SplitScreenPlacesEachPlayer) {
  struct Case {
    int player, players, azimuth, volume;
  } cases[] = {
      {0, 2, 0xC000, 80}, {1, 2, 0x4000, 80}, {0, 3, 0, 70},      {1, 3, 0xC000, 75}, {2, 3, 0x4000, 75},
      {0, 4, 0xC000, 70}, {1, 4, 0x4000, 70}, {2, 4, 0xC000, 70}, {3, 4, 0x4000, 70}, {7, 4, 0, 70},
      {0, 1, 0, 100},     {2, 2, 0, 100},     {3, 3, 0, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Audio::GetMPAzimuth(c.player, c.players), c.azimuth) << c.player << " of " << c.players;
    EXPECT_EQ(Audio::GetMPVolumeScale(c.player, c.players), c.volume) << c.player << " of " << c.players;
  }
}

}  // namespace
