// One ball of the dodgeball court: a physics sphere that lies parked at its
// spawn point, rolls loose, sits in a kid's hand, flies at a target kid with a
// speed class and homes in on it, and comes back when it lies idle too long.
// Its contact listener turns touches of the ground, other balls and kids into
// misses, bounces and hits; the kid decides what a touch does to it.
#pragma once

#include "engine/physics/physicslisteners.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/dodgeballtypes.h"

class DodgeballCharacter;
class MGDodgeball;
class PhysicsManager;
class PhysicsRigidBody;
class Dodgeball;

class DodgeballCollisionListener : public PhysicsRigidBodyListener {
 public:
  static constexpr unsigned int kLayerLevel = 1;
  static constexpr unsigned int kLayerBall = 2;
  static constexpr unsigned int kLayerCharacter = 3;
  DodgeballCollisionListener(PhysicsRigidBody* body, Dodgeball* ball) : PhysicsRigidBodyListener(body), mBall(ball) {}
  bool ContactAddedCallback(const PhysicsUserData* other, unsigned int otherLayer, const PhysicsContactPoint* point,
                            float projectedVelocity) override;
  void ContactConfirmedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                const PhysicsContactPoint* point, float projectedVelocity) override;

 private:
  Dodgeball* mBall;
};

class Dodgeball {
 public:
  static constexpr float kRadius = 0.117f;
  static constexpr float kPickUpDistance = 0.167f;
  static constexpr int kDefaultMaxInactiveMs = 5000;
  static constexpr float kRollingSpeed = 0.25f;        // m/s: slower counts as lying idle
  static constexpr float kSpawnToleranceSq = 0.2f;     // squared horizontal distance
  static constexpr float kAimHeight = 0.5f;            // above the target's feet
  static constexpr float kNoTargetDistance = 5.0f;     // straight ahead without a target
  static constexpr int kNoTargetImpactMs = 5000;
  static constexpr float kHomingRatePerMs = 0.0025f;   // radians
  static constexpr float kHomingMaxStep = 0.075f;      // radians per update
  static constexpr int kFadeInMs = 700;
  static constexpr float kBounce = 0.5f;
  static constexpr float kSettleSpeed = 0.5f;          // m/s: a slower bounce comes to rest
  static constexpr float kRollingDeceleration = 1.0f;  // m/s^2
  static constexpr unsigned int kFilterInfo = 2;       // the balls' collision layer
  static constexpr const char* kDodgeballFilename = "dodgeball";
  static const hmVector3 kDodgeballDefaultGravity;

  explicit Dodgeball(MGDodgeball* game);
  ~Dodgeball();
  Dodgeball(const Dodgeball&) = delete;
  Dodgeball& operator=(const Dodgeball&) = delete;

  // The physics data all balls share, loaded once into the world's physics.
  static void Load(PhysicsManager* physics);
  static void Unload(PhysicsManager* physics);
  static bool sLoaded;
  static int sPhysicsHandle;

  void Initialize(const hmMatrix4* spawn);
  void UnInitialize();
  void Update(int ms);
  void Draw() {}
  void ResetRound();

  void SetGrabbed(bool grab);
  void SetGrabPos(const hmMatrix4* hand);
  // A throw in flight stops being one.
  void SetInactive();
  void Throw(DodgeballCharacter* thrower, DodgeballCharacter* target, DodgeballThrowSpeed speed);
  void Drop(DodgeballCharacter* kid, const hmVector3* velocity);
  void TeleportBall(const hmVector3* position);
  void ProcessMiss();
  // Milliseconds until the ball reaches its target's horizontal position.
  int GetTargetImpactTime() const;
  void TriggerMegaTrailEffect(DodgeballCharacter* kid);
  void CheckIfInsideCharacter();
  void LeaveParked() { mParked = false; }

  static float GetThrowSpeedMagnitude(int speed);
  hmVector3 GetGravity() const;

  const hmVector3& GetPos() const { return mPos; }
  const hmVector3& GetSpawnPos() const { return mSpawnPos; }
  hmVector3 GetVelocity() const;
  void SetVelocity(const hmVector3& v);
  bool IsGrabbed() const { return mGrabbed; }
  bool IsInFlight() const { return mInFlight; }
  bool IsParked() const { return mParked; }
  bool HasMissed() const { return mMissed; }
  bool IsInitialized() const { return mInitialized; }
  DodgeballCharacter* GetThrower() const { return mThrower; }
  DodgeballCharacter* GetTarget() const { return mTarget; }
  DodgeballThrowSpeed GetSpeed() const { return mSpeed; }
  int GetInactiveTime() const { return mInactiveMs; }
  float GetAlpha() const;
  PhysicsRigidBody* GetRigidBody() const { return mBody; }
  MGDodgeball* GetMinigame() const { return mGame; }

  // What the listener reports, acted on at once: ball-to-ball and ground touches.
  void OnBallContact(Dodgeball* other);
  void OnGroundContact(float speed);

 private:
  void DestroyTrail(int delayMs);
  void CreateTrail(const char* format, int player);
  void Home(int ms);
  void UpdateLoose(int ms);
  // Without a physics world: gravity, the court's floor and walls, and touches
  // of other balls, found by distance.
  void MoveWithoutPhysics(int ms);
  // Kids within reach of this update's path (the kid's personal space plus the
  // ball's radius), in team and slot order.
  void TouchKids();
  hmVector3 NearestOnPath(const hmVector3& p) const;

  MGDodgeball* mGame;
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  hmVector3 mSpawnPos{0.0f, 0.0f, 0.0f};
  hmMatrix4 mWorld;
  bool mGrabbed = false;
  bool mInFlight = false;
  bool mParked = true;
  DodgeballCharacter* mThrower = nullptr;
  DodgeballCharacter* mTarget = nullptr;
  DodgeballThrowSpeed mSpeed = DODGEBALL_THROW_NORMAL;
  bool mMissed = false;
  int mInactiveMs = 0;
  bool mInitialized = false;
  PhysicsRigidBody* mBody = nullptr;
  PhysicsUserData mTag{PhysicsUserData::TYPE_DODGEBALL, this};
  DodgeballCollisionListener* mListener = nullptr;
  // Without a physics world the ball carries its own velocity and moves by it.
  hmVector3 mVelocity{0.0f, 0.0f, 0.0f};
  hmVector3 mLastPos{0.0f, 0.0f, 0.0f};
  GUID mTrail = GUID_BAD;
  int mMaxInactiveMs = kDefaultMaxInactiveMs;
  float mFadeStart = 1.0f, mFadeEnd = 1.0f;
  int mFadeMs = 0, mFadeLength = 0;
};
