// The small enumerations the footie classes share.
#pragma once

// The part a player takes in a rally.
enum FootieRole : int {
  FOOTIE_ROLE_NONE = -1,
  FOOTIE_ROLE_OFFENSE_LEFT = 0,
  FOOTIE_ROLE_OFFENSE_RIGHT = 1,
  FOOTIE_ROLE_BLOCKER = 2,
  FOOTIE_ROLE_KEEPER = 3,
};

// How well a touch was timed.
enum FootieTiming : int {
  FOOTIE_TIMING_NONE = -1,
  FOOTIE_TIMING_MISS = 0,
  FOOTIE_TIMING_BAD = 1,
  FOOTIE_TIMING_GOOD = 2,
  FOOTIE_TIMING_PERFECT = 3,
};

enum FootieShotSpeed : int {
  FOOTIE_SHOT_NONE = -1,
  FOOTIE_SHOT_WEAK = 0,
  FOOTIE_SHOT_NORMAL = 1,
  FOOTIE_SHOT_STRONG = 2,
  FOOTIE_SHOT_MEGA = 3,
  FOOTIE_SHOT_BLOCKSHOT = 4,
};

// Where a shot goes: low at either post, or at the bar on that side (the
// ball strikes the bar).
enum FootieShotTarget : int {
  FOOTIE_TARGET_NONE = -1,
  FOOTIE_TARGET_LEFT = 0,
  FOOTIE_TARGET_RIGHT = 1,
  FOOTIE_TARGET_LEFT_CROSSBAR = 2,
  FOOTIE_TARGET_RIGHT_CROSSBAR = 3,
};

// The win celebrations, 0 to 5.
enum FootieCelebration : int { FOOTIE_CELEBRATION_GENERIC = 4, FOOTIE_CELEBRATION_OWN = 5, FOOTIE_NUM_CELEBRATIONS = 6 };
