// The contact listener on a car's chassis: filters what the car may touch,
// bounces it back off blocking bodies and turns a touch between two cars into
// a firecracker handover, lane pushes and both cars' responses.
#pragma once

#include "engine/physics/physicslisteners.h"

class RcCar;

class RcCarCollisionListener : public PhysicsRigidBodyListener {
 public:
  static constexpr int kBlockMaterial = 3;
  static constexpr int kBlockIgnoreMs = 150;

  explicit RcCarCollisionListener(RcCar* car);
  ~RcCarCollisionListener() override;

  bool ContactAddedCallback(const PhysicsUserData* other, unsigned int otherLayer, const PhysicsContactPoint* point,
                            float projectedVelocity) override;
  void ContactConfirmedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                const PhysicsContactPoint* point, float projectedVelocity) override;

  // Two carriers swap their firecrackers; one carrier hands its over.
  static void FirecrackerContact(RcCar& a, RcCar& b);
  // The lane steps of the two cars of a contact, a the first body's.
  static void PushDirections(const RcCar& a, const RcCar& b, int* pushA, int* pushB);

 private:
  // The car of a vehicle chassis's tag; null for anything else.
  static RcCar* CarOf(const PhysicsUserData* tag);

  RcCar* mCar;
  // The physics step hands one touch of two chassis to the first body's
  // listener and then to the second's; the pair is handled once, by the
  // first, which marks the second to let the same touch pass.
  const RcCar* mHandledBy = nullptr;
};
