// View tests of a scene draw for the world's drawers: a box under a matrix
// against the frustum of the context's viewport, or of every active viewport
// of the scene when the context has none (-1).
#pragma once

#include "foundation/math/mat4math.h"

class hmOBB;
namespace Ren {
class SceneContext;
}

// In view of some tested viewport.
bool IsBoxInContextView(Ren::SceneContext& context, const hmVector3& min, const hmVector3& max, const hmMatrix4& m);
// Cuts the near plane of some tested viewport: the cheap corner test first,
// then, only when that says yes, the exact oriented box (in world space).
bool IsBoxCuttingContextNearPlane(Ren::SceneContext& context, const hmVector3& min, const hmVector3& max,
                                  const hmMatrix4& m, const hmOBB& exact);
