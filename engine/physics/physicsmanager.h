// The game's physics world: scene files loaded by name into numbered slots,
// the world made from the main one, the collision filter over the game's
// layers, the step in whole-millisecond sub-steps, bodies, trigger volumes,
// characters and vehicles made for the game, the pool of tags, ray casts and
// the ground under a point.
#pragma once

#include <cstdint>

#include "engine/physics/collisionfilter.h"
#include "engine/physics/physicsuserdata.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btCollisionObject;
class PhysicsData;
class PhysicsRigidBody;
class PhysicsPhantom;
class PhysicsPhantomListener;
class PhysicsCharacter;
class PhysicsVehicle;
struct PhysicsVehicleInfo;
namespace PhysicsKit {
class KitWorld;
}

// A frame longer than this is stepped in several sub-steps.
inline int gSimPhysicsSingleUpdateTimeCap = 60;
inline float gSimPhysicsTimeMultiplier = 1.0f;

class PhysicsManager {
 public:
  static constexpr int kMaxSlots = 40;
  static constexpr int kUserDataCount = 256;
  static constexpr int kMaxFrameMs = 200;

  // Start-up of the physics library, once: the allocation hooks through
  // PhysicsMemory (made first) and the contact hooks.
  static void Create();
  static void Destroy();
  static bool IsCreated() { return sCreated; }

  PhysicsManager();
  virtual ~PhysicsManager();
  PhysicsManager(const PhysicsManager&) = delete;
  PhysicsManager& operator=(const PhysicsManager&) = delete;

  // The world from "data/physics/<name>.phys"; false (no world) when that
  // file does not give a scene.
  bool InitializeSim(const char* name, const hmMatrix4* transform);
  void ShutdownSim();
  void Update(int ms);

  int LoadPhysics(const char* name, const hmMatrix4* transform, unsigned int filterInfo, bool addToWorld);
  void UnloadPhysics(int slot, bool removeFromWorld);
  PhysicsData* GetPhysicsData(int slot) const;
  int GetRigidBodyCountFromPhysicsSystem(int slot) const;
  btRigidBody* GetRigidBodyFromPhysicsSystem(int slot, int index) const;

  PhysicsRigidBody* GenerateRigidBodyFromPhysicsSystem(int slot, unsigned int filterInfo, int index);
  PhysicsRigidBody* GenerateRigidBodySphere(hmVector3 position, float radius, bool fixed, unsigned int filterInfo);
  PhysicsRigidBody* GenerateRigidBodyBox(hmVector3 position, float x, float y, float z, bool fixed,
                                         unsigned int filterInfo);
  PhysicsPhantom* GeneratePhantomFromPhysicsSystem(int slot, PhysicsPhantomListener* listener,
                                                   unsigned int filterInfo, int index);
  PhysicsVehicle* GenerateVehicle(int slot, hmVector3 position, PhysicsVehicleInfo* info, void* owner);
  void DestroyPhysicsRigidBody(PhysicsRigidBody* body);
  void DestroyPhysicsPhantom(PhysicsPhantom* phantom);

  void AddPhysicsRigidBodyToWorld(PhysicsRigidBody* body);
  void RemovePhysicsRigidBodyFromWorld(PhysicsRigidBody* body);
  void AddPhysicsPhantomToWorld(PhysicsPhantom* phantom);
  void RemovePhysicsPhantomFromWorld(PhysicsPhantom* phantom);
  void AddRigidBodyToWorld(btRigidBody* body);
  void AddPhysicsCharacterToWorld(PhysicsCharacter* character);
  void RemovePhysicsCharacterFromWorld(PhysicsCharacter* character);

  void EnableCharacterCharacterCollisions();
  void DisableCharacterCharacterCollisions();

  hmVector3 GetGravity() const;
  bool CastRay(const hmVector3* from, const hmVector3* to, unsigned int filterInfo, float* fraction) const;
  float GetGroundHeight(const hmVector3* point, float range) const;
  int GetGroundType(const hmVector3* point, float range) const;

  PhysicsUserData* CreateUserData();
  void DestroyUserData(PhysicsUserData* tag);

  static unsigned int CalculateFilterInfo(unsigned int layer) { return layer; }
  static unsigned int GetCollisionFilterFromInfo(unsigned int info) { return info & 31; }

  bool IsInitialized() const { return mInitialized; }
  int GetMainSlot() const { return mMainSlot; }
  btDiscreteDynamicsWorld* GetWorld() const;
  const CollisionFilter& GetCollisionFilter() const { return mFilter; }

  bool mPaused = false;

 private:
  // A slot is free when both are null.
  struct Slot {
    PhysicsData* data;
    void* buffer;  // the file as read, kept while the slot is loaded
  };
  PhysicsData* LoadPhysicsData(const char* name, int slot, const hmMatrix4* transform, unsigned int filterInfo);
  void AddSlotToWorld(int slot);
  void RemoveSlotFromWorld(int slot);
  void ApplyFilter();
  // The closest hit of a ray on a layer: its fraction and object.
  bool Ray(const hmVector3& from, const hmVector3& to, unsigned int filterInfo, float* fraction,
           const btCollisionObject** hit) const;
  PhysicsRigidBody* Wrap(btRigidBody* body, const PhysicsUserData* tag);

  static bool sCreated;

  bool mInitialized = false;
  Slot mSlots[kMaxSlots] = {};
  PhysicsKit::KitWorld* mWorld = nullptr;
  int mMainSlot = -1;
  CollisionFilter mFilter;
  bool mCharacterCharacter = true;
  PhysicsUserData mUserData[kUserDataCount];
  uint16_t mFreeUserData[kUserDataCount] = {};
  int mFreeUserDataTop = 0;
  uint16_t mSerial = 0;
};
