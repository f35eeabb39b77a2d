/*
 * Answers the touches of one car's chassis in two stages: a filter that decides whether a touch
 * counts, then the response to a confirmed one. A blocking body only sends the car back. Another
 * car leads to firecracker handling, then lane pushes, then one response on each car. Both pushes
 * are worked out before either car responds, because a response can start a lane switch and so
 * change the answer for the other.
 */
#include "minigames/racing/rccarcollisionlistener.h"

#include "minigames/racing/rccar.h"

// The chassis must already be attached to a rigid body here, otherwise the base class receives
// null.
RcCarCollisionListener::RcCarCollisionListener(RcCar* car)
    : PhysicsRigidBodyListener(car != nullptr && car->GetChassis()->GetRigidBody() != nullptr ? car->GetChassis()
                                                                                               : nullptr),
      mCar(car) {}

RcCarCollisionListener::~RcCarCollisionListener() = default;

RcCar* RcCarCollisionListener::CarOf(const PhysicsUserData* tag) {
  // The tag's type is tested first because the cast of the owner checks nothing itself.
  if (tag == nullptr || tag->mType != PhysicsUserData::TYPE_VEHICLE) return nullptr;
  return static_cast<RcCar*>(tag->mOwner);
}

bool RcCarCollisionListener::ContactAddedCallback(const PhysicsUserData* other, unsigned int,
                                                  const PhysicsContactPoint*, float) {
  if (other == nullptr) return false;
  if (other->mMaterial == kBlockMaterial && mCar->GetBlockIgnoreTimer() > 0) return false;
  if (other->mType == PhysicsUserData::TYPE_VEHICLE) {
    const RcCar* car = CarOf(other);
    if (mCar->IsDeactivated() || (car != nullptr && car->IsDeactivated())) return false;
  }
  return true;
}

// A push of -1 leads to a switch to the lower lane, 1 to the higher, 0 to none.
void RcCarCollisionListener::PushDirections(const RcCar& a, const RcCar& b, int* pushA, int* pushB) {
  *pushA = *pushB = 0;
  const bool aSwitching = a.IsSwitchingLanes();
  const bool bSwitching = b.IsSwitchingLanes();
  const int aOrigin = a.GetSwitchOriginLanePos().mLane;
  const int bOrigin = b.GetSwitchOriginLanePos().mLane;
  const int aLane = a.GetLanePos().mLane;
  const int bLane = b.GetLanePos().mLane;
  if (aSwitching && bSwitching) {
    // The cars are sent apart by the lanes they came from: origins 2 and 1 give a 1 and b -1.
    // Equal origins give a -1 and b 1.
    const bool aHigher = aOrigin > bOrigin;
    *pushA = aHigher ? 1 : -1;
    *pushB = aHigher ? -1 : 1;
  } else if (aSwitching) {
    // One car yields: with a coming from lane 2 and b in lane 1, b goes lower if it can, otherwise
    // a is pushed back up.
    if (aOrigin > bLane) {
      if (b.CanSwitchLanes(true)) *pushB = -1; else *pushA = 1;
    } else {
      if (b.CanSwitchLanes(false)) *pushB = 1; else *pushA = -1;
    }
  } else if (bSwitching) {
    if (bOrigin > aLane) {
      if (a.CanSwitchLanes(true)) *pushA = -1; else *pushB = 1;
    } else {
      if (a.CanSwitchLanes(false)) *pushA = 1; else *pushB = -1;
    }
  }
}

void RcCarCollisionListener::FirecrackerContact(RcCar& a, RcCar& b) {
  const bool aCarries = a.IsFirecrackerOnboard();
  const bool bCarries = b.IsFirecrackerOnboard();
  if (aCarries && bCarries) {
    // Each drops its own first: a carrier refuses anything new.
    const GUID ga = a.GetCurPowerup();
    // Both handles are read before either drop, which would lose them.
    const GUID gb = b.GetCurPowerup();
    a.SetCurPowerup(GUID_BAD, false, false, false);
    b.SetCurPowerup(GUID_BAD, false, false, false);
    a.SetCurPowerup(gb, false, true, true);
    b.SetCurPowerup(ga, false, true, true);
  } else if (aCarries) {
    a.TransferFirecracker(&b);
  } else if (bCarries) {
    b.TransferFirecracker(&a);
  }
}

void RcCarCollisionListener::ContactConfirmedCallback(const PhysicsUserData* other, unsigned int,
                                                      const PhysicsContactPoint*, float projectedVelocity) {
  if (other == nullptr || projectedVelocity == 0.0f) return;
  if (other->mMaterial == kBlockMaterial) {
    mCar->WarpBack();
    // Set even when WarpBack returned early, so the filter drops blocking bodies for a full 150
    // from the latest touch.
    mCar->mBlockIgnoreTimer = kBlockIgnoreMs;
    return;
  }
  RcCar* b = CarOf(other);
  if (b == nullptr) return;
  if (mHandledBy == b) {
    // Clearing the mark lets the next touch of the same pair count again.
    mHandledBy = nullptr;
    return;
  }
  if (b->mListener != nullptr) b->mListener->mHandledBy = mCar;
  RcCar& a = *mCar;
  FirecrackerContact(a, *b);
  int pushA = 0, pushB = 0;
  PushDirections(a, *b, &pushA, &pushB);
  const hmVector3 aPos = a.GetActualPos();
  const hmVector3 bPos = b->GetActualPos();
  a.SetCollisionFromOtherCar(bPos, projectedVelocity, pushA, b->GetSlot());
  b->SetCollisionFromOtherCar(aPos, projectedVelocity, pushB, a.GetSlot());
}
