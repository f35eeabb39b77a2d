// Minimal form of the free throw's three courts (hoop foot, world), which the walkable world offers
// the game at.
#pragma once

#include "foundation/math/mat4math.h"

extern const hmVector3 kFreeThrowPosition[3];
