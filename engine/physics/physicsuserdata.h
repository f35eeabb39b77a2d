// The tag every physics object carries, so a callback can tell what it touched
// (a piece of level with a material, a ball, a kid, a vehicle) without knowing
// the physics library.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class PhysicsUserData {
 public:
  enum Type : int {
    TYPE_NONE = 0,
    TYPE_STATIC_WORLD = 1,  // level body with a material, set by the loader
    TYPE_RIGID_BODY = 2,
    TYPE_PHANTOM = 3,
    TYPE_CHARACTER = 4,
    TYPE_FREE_THROW_BALL = 11,
    TYPE_DODGEBALL = 12,
    TYPE_FOOTIE_BALL = 13,
    TYPE_VEHICLE = 14,
    TYPE_PAPER_AIRPLANE = 15,
  };

  PhysicsUserData() = default;
  PhysicsUserData(Type type, void* owner) : mType(type), mOwner(owner) {}
  virtual ~PhysicsUserData() = default;
  PhysicsUserData(const PhysicsUserData&) = default;
  PhysicsUserData& operator=(const PhysicsUserData&) = default;

  Type mType = TYPE_NONE;
  int mMaterial = 0;  // 0 to 15, see PhysicsManager's material table
  void* mOwner = nullptr;
  GUID mId = GUID_BAD;
};

// A contact as the game sees it: the normal always points from the other
// object towards the listener's own object.
struct PhysicsContactPoint {
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mNormal{0.0f, 1.0f, 0.0f};
};
