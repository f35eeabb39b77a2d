// The small enumerations the dodgeball classes share.
#pragma once

// How fast a throw flies; -1 is a fake, -2 in a request leaves the choice to
// the power meter.
enum DodgeballThrowSpeed : int {
  DODGEBALL_THROW_FROM_METER = -2,
  DODGEBALL_THROW_FAKE = -1,
  DODGEBALL_THROW_NORMAL = 0,
  DODGEBALL_THROW_POWER = 1,
  DODGEBALL_THROW_POWER_UPGRADE = 2,
  DODGEBALL_THROW_MEGA = 3,
};

// Which opponent a throw picks: the nearest, or the next one to the left or right.
enum DodgeballTarget : int { DODGEBALL_TARGET_NEAREST = -1, DODGEBALL_TARGET_LEFT = 0, DODGEBALL_TARGET_RIGHT = 1 };

// What a catch attempt asks for: decided by timing, a clean catch or a bobble.
enum DodgeballCatchResult : int { DODGEBALL_CATCH_BY_TIMING = -1, DODGEBALL_CATCH_CLEAN = 0, DODGEBALL_CATCH_BOBBLE = 1 };

// The walls that push a computer kid, seen from its own half.
enum DodgeballCourtWall : int {
  DODGEBALL_WALL_BACK = 0,
  DODGEBALL_WALL_SIDE_NEAR = 1,  // z = -3.64
  DODGEBALL_WALL_SIDE_FAR = 2,   // z = 3.64
  DODGEBALL_WALL_CENTER = 3,
};
