/*
 * Computes the drawing matrix of a position through one replaceable function pointer, falling back
 * to a plain translation.
 */
#include "engine/physics/physicsrenderbend.h"

namespace {

PhysicsRenderBendFn sBend = nullptr;

}  // namespace

void PhysicsSetRenderBend(PhysicsRenderBendFn bend) { sBend = bend; }

void PhysicsCalcRenderingModelMatrix(const hmVector3& position, hmMatrix4& model) {
  if (sBend != nullptr)
    sBend(position, model);
  else
    hmMatrix4FromTranslation(position, model);
}
