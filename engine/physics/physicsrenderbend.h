// Where physics objects are drawn: the world layer above bends flat positions
// onto its curved world and installs that bend here when it is built; until
// then (and in tests without a world) drawing is flat.
#pragma once

#include "foundation/math/mat4math.h"

using PhysicsRenderBendFn = void (*)(const hmVector3& position, hmMatrix4& model);

// Null puts the flat world back.
void PhysicsSetRenderBend(PhysicsRenderBendFn bend);
// The drawing model matrix of a position: the installed bend, else its
// translation.
void PhysicsCalcRenderingModelMatrix(const hmVector3& position, hmMatrix4& model);
