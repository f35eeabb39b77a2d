// The bodies of one loaded scene file, grouped into its physics systems, and
// the world record they came with. Built from a checked scene index; owns
// its bodies and holds a reference on each shape they use.
#pragma once

#include "engine/physics/physicsscene.h"

class btCollisionShape;
class btRigidBody;
class PhysicsUserData;

class PhysicsData {
 public:
  struct System {
    int first;
    int count;
  };

  // Null when the library refuses a shape (a hull or mesh with no volume at
  // all is built as is; nothing here fails for a checked index).
  static PhysicsData* Build(const PhysicsScene::Index& scene, unsigned int filterInfo);
  static void Destroy(PhysicsData* data);

  const PhysicsScene::WorldInfo& WorldInfo() const { return mWorld; }
  int SystemCount() const { return mSystemCount; }
  const System& GetSystem(int i) const { return mSystems[i]; }
  int BodyCount() const { return mBodyCount; }
  btRigidBody* Body(int i) const { return mBodies[i]; }
  // Bodies keep the material the loader read from their name until the slot
  // goes.
  int BodyMaterial(int i) const { return mMaterials[i]; }

 private:
  PhysicsData() = default;
  PhysicsScene::WorldInfo mWorld{};
  System mSystems[PhysicsScene::kMaxSystems] = {};
  int mSystemCount = 0;
  int mBodyCount = 0;
  btRigidBody** mBodies = nullptr;
  unsigned char* mMaterials = nullptr;
};

// The material index of a body name (0 for none): the word after the last
// "|", without a "paper_airplane_pieces_" prefix, by its first four letters.
int PhysicsMaterialFromName(const char* name, int length);
