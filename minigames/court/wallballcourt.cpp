/*
 * Converts points and directions between court axes and the world, and places three box bodies for
 * the wall and the two sides. Initialize stores the court's transform and its inverse, which the
 * conversions read; before that both are identity, so court and world axes coincide. The
 * destructor and a repeated Initialize both go through UnInitialize, which takes the bodies out of
 * the physics world.
 */
#include "minigames/court/wallballcourt.h"

#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/math/hmangle.h"
#include "world/WorldManager.h"
#include "world/World.h"

namespace {

// Sizes are half extents, so the inner faces land on the court's edges: the wall at 3.75 - 0.25 =
// 3.5, a side at 2.9 - 0.25 = 2.65.
struct BoxSpec {
  hmVector3 centre;
  hmVector3 half;
};

// -z side, +z side, wall, in court axes.
const BoxSpec kBoxes[3] = {
    {hmVector3(0.0f, 1.5f, -2.9f), hmVector3(3.5f, 1.5f, 0.25f)},
    {hmVector3(0.0f, 1.5f, 2.9f), hmVector3(3.5f, 1.5f, 0.25f)},
    {hmVector3(3.75f, 1.5f, 0.0f), hmVector3(0.25f, 1.5f, 2.65f)},
};

// Gives null while no world is loaded; callers then skip the bodies.
PhysicsManager* CurrentPhysics() {
  return gWorld != nullptr && gWorld->mCurrentWorld != nullptr ? gWorld->mCurrentWorld->mPhysicsManager : nullptr;
}

}  // namespace

WallballCourt::WallballCourt() {
  hmSetIdentity(mTransform);
  hmSetIdentity(mInverse);
}

WallballCourt::~WallballCourt() { UnInitialize(); }

// The transform is read through the pointer, so it must not be null.
void WallballCourt::Initialize(const hmMatrix4* transform) {
  if (mInitialized) UnInitialize();
  if (PhysicsManager* physics = CurrentPhysics()) {
    for (int i = 0; i < 3; ++i) {
      const BoxSpec& b = kBoxes[i];
      PhysicsRigidBody* body = physics->GenerateRigidBodyBox(hmVector3(0.0f, 0.0f, 0.0f), b.half.x, b.half.y, b.half.z,
                                                             true, PhysicsManager::CalculateFilterInfo(kCollisionLayer));
      // A box that could not be made leaves its slot null, which UnInitialize skips.
      if (body == nullptr) continue;
      hmMatrix4 move, placed;
      hmMatrix4FromTranslation(b.centre, move);
      // Vectors are rows here, so the left matrix applies first: offset within the court, then
      // into the world.
      hmMult(move, *transform, placed);
      body->SetMat(placed);
      physics->AddPhysicsRigidBodyToWorld(body);
      mBodies[i] = body;
    }
  }
  mTransform = *transform;
  // This inverse holds for rotation and translation only; a scaled transform would break ToCourt.
  Vorn::Math::Matrix44InverseRotTrans(mTransform, mInverse);
  mInitialized = true;
}

void WallballCourt::UnInitialize() {
  if (!mInitialized) return;
  PhysicsManager* physics = CurrentPhysics();
  for (PhysicsRigidBody*& body : mBodies) {
    if (body != nullptr && physics != nullptr) {
      physics->RemovePhysicsRigidBodyFromWorld(body);
      physics->DestroyPhysicsRigidBody(body);
    }
    body = nullptr;
  }
  mInitialized = false;
}

hmVector3 WallballCourt::ToWorld(const hmVector3& court) const {
  hmVector3 out;
  hmMult(court, mTransform, out);
  return out;
}

hmVector3 WallballCourt::ToCourt(const hmVector3& world) const {
  hmVector3 out;
  hmMult(world, mInverse, out);
  return out;
}

hmVector3 WallballCourt::DirToWorld(const hmVector3& v) const {
  const hmMatrix4& m = mTransform;
  return hmVector3(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0), v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                   v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}

hmVector3 WallballCourt::DirToCourt(const hmVector3& v) const {
  const hmMatrix4& m = mInverse;
  return hmVector3(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0), v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                   v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}

// The active kid starts on the play line at z -0.6, the other one unit further back at z 0.6.
hmVector3 WallballCourt::GetStartPosition(bool active) const {
  return ToWorld(active ? hmVector3(kPlayLineX, 0.0f, -0.6f) : hmVector3(kInactiveLineX, 0.0f, 0.6f));
}

float WallballCourt::GetStartDirection() const {
  const hmVector3 x = DirToWorld(hmVector3(1.0f, 0.0f, 0.0f));
  return hmAngle(x).GetValue();
}

// Height matters only on the +z side: y 1.2 gives 2, while y 0.9 exactly gives 0.
int WallballCourt::GetSurfaceType(int boundary, const hmVector3& point) {
  switch (boundary) {
    case BOUNDARY_GROUND: return 1;
    case BOUNDARY_SIDE_POS_Z: return point.y > 0.9f ? 2 : 0;
    default: return 0;
  }
}
