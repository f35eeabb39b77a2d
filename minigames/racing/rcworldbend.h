// The race's positions and models as drawn on the walkable world's curved
// ground (flat while there is no walkable world).
#pragma once

#include "foundation/math/mat4math.h"

hmVector3 RcRenderingPos(const hmVector3& p);
void RcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m);
