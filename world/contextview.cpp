/*
 * Runs one box test over the frustums a scene context stands for and reports whether one of them
 * agrees. Both public functions turn the two corners into a Ren::BoundingBox once, then hand
 * AnyViewport a lambda holding the test. A context without a scene gives false from both.
 */
#include "world/contextview.h"

#include "engine/render/frustumtest.h"
#include "engine/render/scene.h"

namespace {

// Calls test for each viewport slot the context stands for; true once one says so.
template <typename Test>
bool AnyViewport(Ren::SceneContext& context, Test test) {
  Ren::Scene* scene = context.GetScene();
  if (scene == nullptr) return false;
  const int slot = context.GetViewPortIndex();
  if (slot >= 0) {
    // A context bound to one slot is answered by that slot alone; a slot without a frustum test
    // counts as no.
    Ren::FrustumTest* f = scene->GetFrustumTest(slot);
    return f != nullptr && test(*f);
  }
  for (int s = 0; s < scene->GetNumActiveViewPorts(); ++s) {
    Ren::FrustumTest* f = scene->GetFrustumTest(s);
    if (f != nullptr && test(*f)) return true;
  }
  return false;
}

Ren::BoundingBox Box(const hmVector3& min, const hmVector3& max) {
  Ren::BoundingBox box;
  box.InitCoords(COORD3{min.x, min.y, min.z}, COORD3{max.x, max.y, max.z});
  return box;
}

}  // namespace

bool IsBoxInContextView(Ren::SceneContext& context, const hmVector3& min, const hmVector3& max, const hmMatrix4& m) {
  const Ren::BoundingBox box = Box(min, max);
  return AnyViewport(context, [&](const Ren::FrustumTest& f) { return f.IsBoundingBoxInView(box, m); });
}

bool IsBoxCuttingContextNearPlane(Ren::SceneContext& context, const hmVector3& min, const hmVector3& max,
                                  const hmMatrix4& m, const hmOBB& exact) {
  const Ren::BoundingBox box = Box(min, max);
  return AnyViewport(context, [&](const Ren::FrustumTest& f) {
    // Both tests must pass in the same viewport; a yes from two different ones does not count.
    return f.IsBoundingBoxIntersectingNearPlane(box, m) && f.IsBoundingBoxIntersectingNearPlane(exact, m);
  });
}
