// The free throw's basketballs. A ball sits still in the kid's hand, flies on
// a computed arc without physics while it is passed in, and is a rigid body of
// the world's physics while it is thrown at the hoop, its launch spoiled by
// the player's power and aim errors. The court keeps the hoop and the spot the
// throws are made from; the listeners turn hard bounces into an impact effect
// and sounds, and let the kid overlap anything.
#pragma once

#include "engine/physics/physicscharacter.h"
#include "engine/physics/physicslisteners.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/court/microgamemodels.h"

class Character;
class FreeThrowBall;
class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}

class FreeThrowBallShadowRenderEntity : public MicroGameShadowRenderEntity {
 public:
  using MicroGameShadowRenderEntity::MicroGameShadowRenderEntity;
};

class FreeThrowBallCollisionListener : public PhysicsRigidBodyListener {
 public:
  static constexpr unsigned int kLevelLayer = 1;
  static constexpr float kLoudImpactSpeed = 3.0f;
  static constexpr int kImpactEffectMs = 200;
  FreeThrowBallCollisionListener(PhysicsRigidBody* body, FreeThrowBall* ball)
      : PhysicsRigidBodyListener(body), mBall(ball) {}
  ~FreeThrowBallCollisionListener() override;
  void ContactConfirmedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                const PhysicsContactPoint* point, float projectedVelocity) override;

  FreeThrowBall* mBall;
  GUID mLastImpactEffect = GUID_BAD;
};

// The kid's contact listener in the game: every overlap is accepted, so the
// balls never push the kid.
class FreeThrowCharacterCollisionListener : public PhysicsCharacterListener {
 public:
  FreeThrowCharacterCollisionListener(PhysicsCharacter* body, Character* character)
      : PhysicsCharacterListener(body), mCharacter(character) {}
  void CharacterInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) override {}
  void ObjectInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) override {}
  bool OverlapAddedCallback(const PhysicsUserData*) override { return true; }
  void OverlapRemovedCallback(const PhysicsUserData*, bool) override {}

  Character* mCharacter;
};

class FreeThrowBallCourt {
 public:
  FreeThrowBallCourt();
  void Initialize(const hmVector3* playerPosition, const hmVector3* hoop);
  void UnInitialize() { mInitialized = false; }

  hmVector3 mHoopPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mFreeThrowSpot{0.0f, 0.0f, 0.0f};
  hmMatrix4 mToPlayer;        // translation by minus the player's position
  hmMatrix4 mTurnToHoop;      // rotation about y by minus the throw heading
  hmMatrix4 mFromPlayer;      // translation by the player's position
  hmMatrix4 mTurnFromHoop;    // rotation about y by the throw heading
  bool mInitialized = false;
};

class FreeThrowBall {
 public:
  static constexpr const char* kFreeThrowBallFileName = "basketball";
  static constexpr float kFreeThrowBallImpactVelocityThreshhold = 1.0f;
  static constexpr float kFreeThrowBallCourtFreeThrowLineDistance = 4.7f;
  static constexpr float kGravity = 9.8f;
  static constexpr float kPassUpSpeed = 2.8f;
  static constexpr float kAimAbove = 0.2f;  // the arc tops out at the hoop raised by this
  static constexpr unsigned int kFilterInfo = 2;
  static constexpr int kBodyQuality = 4;

  FreeThrowBall(const hmVector3* position, float radius);
  ~FreeThrowBall();
  FreeThrowBall(const FreeThrowBall&) = delete;
  FreeThrowBall& operator=(const FreeThrowBall&) = delete;

  // The physics data every ball is cloned from, once per game.
  static void Load();
  static void Unload();
  static int sPhysicsHandle;
  static bool sLoaded;

  void Throw(const hmVector3* target);
  void Pass(const hmVector3* target, unsigned int ms);
  void Grab(const hmVector3* position);
  void InitializeThrow(float deviation, float aim);
  void Update(int ms);
  void Draw();

  // The launch velocity of a throw from `from` at the target with the given
  // deviation and aim; the random side error is drawn here.
  static hmVector3 ThrowVelocity(const hmVector3& from, const hmVector3& target, float deviation, float aim);

  PhysicsRigidBody* mBody = nullptr;
  FreeThrowBallCollisionListener* mListener = nullptr;
  bool mBodyInWorld = false;
  Ren::CachedModel* mBallModel = nullptr;
  Ren::CachedModel* mShadowModel = nullptr;
  FreeThrowBallShadowRenderEntity* mShadow = nullptr;
  int mBallModelSlot = -1, mBallTextureSlot = -1, mShadowModelSlot = -1;
  bool mLive = true;
  bool mThrowPrepared = false;
  float mThrowDeviation = 0.0f;
  float mThrowAim = 0.0f;
  float mRadius;
  hmVector3 mStartPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mVelocity{0.0f, 0.0f, 0.0f};
  bool mPassing = false;
  hmMatrix4 mBallMatrix;
  GUID mTrail = GUID_BAD;
  bool mVisible = false;

 private:
  PhysicsUserData mTag{PhysicsUserData::TYPE_FREE_THROW_BALL, this};
  void KeepTrail();
  void DestroyTrail();
  void TakeOutOfWorld();
};
