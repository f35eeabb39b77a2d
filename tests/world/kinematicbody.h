// A kid's body for headless runs: it goes straight along its facing at its
// speed and arrives exactly, so that runs are quick and repeat bit for bit.
#pragma once

#include <cmath>

#include "engine/physics/physicscharacter.h"
#include "foundation/math/hmangle.h"

namespace kinematic {

class KinematicBody : public PhysicsCharacter {
 public:
  KinematicBody(PhysicsCharacterHost* host, const hmVector3& at) : PhysicsCharacter(host), mPos(at) {}
  void Update(int ms) override {
    if (mDestinationSet && mSpeed > 0.001f && ms > 0) {
      const float step = mSpeed * static_cast<float>(ms) / 1000.0f;
      const float dx = mDest.x - mPos.x, dz = mDest.z - mPos.z;
      if (std::sqrt(dx * dx + dz * dz) <= step) {
        mPos.x = mDest.x;
        mPos.z = mDest.z;
      } else {
        const hmVector3 dir = hmAngle(mOrientation).AsDir();
        mPos.x += dir.x * step;
        mPos.z += dir.z * step;
      }
    }
    mSpeed = 0.0f;
    mDestinationSet = false;
  }
  bool IsStatic() const override { return false; }
  void SetSpeed(float speed) override { mSpeed = speed; }
  void SetOrientation(float orientation) override { mOrientation = orientation; }
  void SetDestination(const hmVector3* d) override {
    mDest = *d;
    mDestinationSet = true;
  }
  void SetPosition(const hmVector3* p) override { mPos = *p; }
  hmVector3 GetPosition() const override { return mPos; }
  void ApplyVelocity(const hmVector3*, int) override {}
  btCollisionObject* KitObject() const override { return nullptr; }

 private:
  hmVector3 mPos;
  hmVector3 mDest{0.0f, 0.0f, 0.0f};
  float mSpeed = 0.0f;
  float mOrientation = 0.0f;
  bool mDestinationSet = false;
};

}  // namespace kinematic
