// The three free-throw courts (school, park, stadium), by the minigame level:
// where each hoop's foot stands, which way its court faces, the baskets that
// win it and the "minigames" record the walkable world starts it from.
#pragma once

#include "foundation/math/mat4math.h"

constexpr int kNumFreeThrowCourts = 3;
extern const hmVector3 kFreeThrowPosition[kNumFreeThrowCourts];
extern const float kFreeThrowRotation[kNumFreeThrowCourts];  // radians
inline constexpr int kFreeThrowPointsToWin[kNumFreeThrowCourts] = {10, 15, 20};
inline constexpr const char* kFreeThrowDatabaseNames[kNumFreeThrowCourts] = {
    "mg_freethrow_school", "mg_freethrow_park", "mg_freethrow_stadium"};
