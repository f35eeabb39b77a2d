// The values the tetherball game, its ball and its computer player share.
#pragma once

enum MGTetherballPlayerDistance : int { TB_DISTANCE_NEAR = 0, TB_DISTANCE_MEDIUM = 1, TB_DISTANCE_FAR = 2 };

// 2 is the zone table's answer for a swing at the wrong height: a miss.
enum TetherballZone : int { TB_ZONE_LOW = 0, TB_ZONE_HIGH = 1, TB_ZONE_WRONG_HEIGHT = 2 };

enum MGTetherballHitType : int {
  TB_HIT_NONE = -1,
  TB_HIT_LOW_REGULAR = 0,
  TB_HIT_LOW_TO_HIGH_POWER = 1,
  TB_HIT_HIGH_REGULAR = 2,
  TB_HIT_HIGH_TO_LOW_POWER = 3,
  TB_HIT_MISS = 4,
  TB_HIT_SERVE = 5,
  TB_HIT_POWER_SERVE = 6,
  TB_HIT_MEGA = 7,
};

// 1 is the power event A (the high ball's power hit), 2 the power event B (the
// low ball's), 3 both together.
enum MGTetherballPowerHitType : int { TB_POWER_NONE = 0, TB_POWER_A = 1, TB_POWER_B = 2, TB_POWER_MEGA = 3 };

// From the minigame difficulty: 0 easy to 3 top level.
enum AITetherballDifficultyType : int { TB_AI_EASY = 0, TB_AI_MEDIUM = 1, TB_AI_HARD = 2, TB_AI_TOP = 3 };

// The two senses of rotation round the pole; 0 turns the ball backwards.
enum TetherballDirection : int { TB_DIRECTION_0 = 0, TB_DIRECTION_1 = 1 };

constexpr float kTetherballPi = 3.14159265f;
constexpr float kTetherballDegToRad = 0.01745329f;
