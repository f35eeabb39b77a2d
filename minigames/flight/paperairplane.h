// One player's paper plane: a rigid body of the game's physics world whose
// velocity and attitude the plane sets every frame from the remote's tilt. It
// is thrown from the kid's hand, boosts a few times, locks on to and dashes at
// other planes, takes pick-ups, runs the checkpoint clock, takes hits, crashes,
// respawns, and catches up when far behind. The course runs toward negative
// x; the plane is never yawed and steers by sliding sideways and up or down.
#pragma once

#include "engine/physics/physicslisteners.h"
#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "minigames/flight/paperairplanetypes.h"

// Names alone are enough here, since this header refers to these types only through pointers.
// PaperAirplane is among them because the collision listener points at it before the class is
// defined.
class Character;
class PaperAirplane;
class PaperAirplaneCamera;
class PaperAirplaneCourse;
class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}
namespace VornGL {
class Model;
}

// A plane keeps its own set of these values in mProperties, so changing them there leaves the
// const table kPlaneProperties untouched.
struct MGPAPlaneProperties {
  float mCruiseSpeed;
  float mTopSpeed;
  float mBoostImpulse;
  float mTurnRate;
  float mClimbRate;
  float mDiveRate;
  int mBoosts;
};

// Both tables have one entry per plane type, so a new type needs a row in each. An initializer
// that is too short still compiles: the left-out rows become zero speeds and no boosts, and the
// left-out names become null.
extern const MGPAPlaneProperties kPlaneProperties[MGPA_NUM_PLANE_TYPES];
extern const char* const kPlaneModelNames[MGPA_NUM_PLANE_TYPES];
extern const float kPATargetFarX[3];
extern const float kPATargetFarY[3];
extern const float kPATargetFarZ[3];

// Contacts of the plane's body become hits.
class PaperAirplaneCollisionListener : public PhysicsRigidBodyListener {
 public:
  PaperAirplaneCollisionListener(PhysicsRigidBody* body, PaperAirplane* owner);
  void ContactConfirmedCallback(const PhysicsUserData* other, unsigned int layer, const PhysicsContactPoint* point,
                                float impact) override;

  // Not owned. The plane in turn holds its listener in mListener, so neither may be reached
  // through the other once one of them is gone.
  PaperAirplane* mOwner;
};

// The plane's shadow model in the shadow scene.
class PaperAirplaneShadowRenderEntity : public Ren::Entity {
 public:
  void Draw(Ren::SceneContext& context) override;

  Ren::CachedModel* mModel = nullptr;
  hmMatrix4 mMatrix;
};

class PaperAirplane {
 public:
  // The state is stored in the plain int mFlightState. The values skip 3, so they can't index a
  // table of six entries: STATE_RESPAWNING is the sixth name but has the value 6.
  enum FlightState : int {
    STATE_FLYING = 0,
    STATE_HELD = 1,
    STATE_RECOVERING = 2,
    STATE_CRASHED = 4,
    STATE_TUMBLING = 5,
    STATE_RESPAWNING = 6,
  };
  enum IndicatorState : int { INDICATOR_SHRINK = 0, INDICATOR_GROW = 1, INDICATOR_POP = 2, INDICATOR_HIDDEN = 3 };
  // Sizes both mTargets and mLockTimers, so that one index, 0 to 2, serves a target and its timer.
  static constexpr int kMaxTargets = 3;
  static constexpr int kLockMs = 500;
  // Hits on the world and hits between planes have separate gaps and separate clocks,
  // mSinceWorldHit and mSincePlaneHit, so scraping along a wall need not hold back a hit by
  // another plane.
  static constexpr int kWorldHitGapMs = 300;
  static constexpr int kPlaneHitGapMs = 700;
  static constexpr int kRespawnMs = 800;
  static constexpr int kRetireCrashedMs = 4000;
  static constexpr int kCheckpointBonusMs = 3000;
  // The course puts its bodies on layer 2, so this number tells a plane's body apart from the
  // scenery.
  static constexpr unsigned kPlaneLayer = 22;
  static constexpr int kHealth = 5;

  PaperAirplane();
  virtual ~PaperAirplane();
  // Copying is barred because the plane holds raw pointers to its body, listener and models, and
  // the ids of running effects. Two copies would name the same resources, and releasing them
  // through one would leave the other with dead pointers.
  PaperAirplane(const PaperAirplane&) = delete;
  PaperAirplane& operator=(const PaperAirplane&) = delete;

  void Initialize(const hmVector3& pos, int player, MGPAPlaneType type, PaperAirplaneCamera* camera,
                  PaperAirplaneCourse* course, bool checkpointMode, float speedFactor);
  void Uninitialize();
  void ChangePlaneType(MGPAPlaneType type);
  void Reset(const hmVector3& pos);
  void Update(int dt);
  void Draw(Ren::SceneContext& context);
  static void DrawCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry);
  void DrawImmediate();

  void Grab(Character* kid, const hmMatrix4* hand);
  void Throw();
  void SetLossOfVerticalControlDelay(int ms);
  void SetToReady();
  void SetGetReadyIndicatorActive(bool active);
  void ProcessBoost();
  void AddTarget(PaperAirplane* target);
  void UpdateCatchUpLogic(float distanceBehindLeader);
  void SetFinished(bool finished);
  bool IsAbleToGetPowerups() const;
  // Both hooks have empty bodies: calling them changes nothing on the plane.
  void ProcessMovedIntoFirstPlace() {}
  void ProcessPassedSomeone() {}

  void ApplyPowerup(PAPowerup powerup, int dt);
  void SetInSprinkler(bool in);

  PaperAirplane* GetTarget() const;
  void BreakLock(PaperAirplane* plane);

  void ProcessHitWorld(float impact, bool levelGeometry, const PhysicsUserData* other);
  void ProcessHitPlane(float impact, PaperAirplane* a, PaperAirplane* b);
  void ProcessPassedCheckPoint();
  void CrashPlane();

  // True when the target offset lies in one of the three lock-on boxes ahead.
  static bool IsInTargettingRange(const hmVector3& rel);
  // Turns from toward to the shorter way by t of the angle between, at most maxStep.
  static float InterpolateAngle(float from, float to, float t, float maxStep);
  // The push down near the ceiling, growing from y = 3 to y = 3.5.
  static hmVector3 CeilingForce(float y, float mass);

  int GetPlayer() const { return mPlayer; }
  MGPAPlaneType GetPlaneType() const { return mType; }
  // Getters that return a reference give a view into the plane, not a snapshot. Copy the vector to
  // compare it with its value after a later Update.
  const hmVector3& GetPos() const { return mPos; }
  const hmVector3& GetVelocity() const { return mVelocity; }
  int GetFlightState() const { return mFlightState; }
  // Reads mHeld, while GetFlightState reads mFlightState. Two fields describe being held, so code
  // that changes one has to consider the other.
  bool IsHeld() const { return mHeld; }
  bool IsReady() const { return mReady; }
  bool IsRetired() const { return mRetired; }
  bool IsFinished() const { return mFinished; }
  bool IsDashing() const { return mDashing; }
  bool HasVerticalControl() const { return mVerticalControl; }
  bool IsRespawnRequested() const { return mRespawnRequest; }
  int GetHealth() const { return mHealth; }
  int GetPoints() const { return mPoints; }
  int GetHits() const { return mHits; }
  int GetBoostsUsed() const { return mBoostsUsed; }
  int GetPickups() const { return mPickups; }
  int GetRaceTime() const { return mRaceTime; }
  // Changes the race clock but not mTimeLeft. The amount is signed, so a negative one takes time
  // off: 60000 with -3000 gives 57000.
  void AddRaceTime(int ms) { mRaceTime += ms; }
  int GetBoostsLeft() const { return mBoostsLeft; }
  int GetTimeLeft() const { return mTimeLeft; }
  float GetRoll() const { return mRoll.GetValue(); }
  float GetPitch() const { return mPitch.GetValue(); }
  const hmVector3& GetSmoothedTilt() const { return mSmoothedTilt; }
  float GetCatchUp() const { return mCatchUp; }
  const MGPAPlaneProperties& GetProperties() const { return mProperties; }
  // There is no range check: i must lie in 0 to kMaxTargets - 1.
  int GetLockTimer(int i) const { return mLockTimers[i]; }
  int GetLockIndex() const { return mLockIndex; }
  int GetIndicatorState() const { return mIndicatorState; }
  float GetTargetFade() const { return mTargetFade; }
  const hmVector3& GetRespawnEnd() const { return mRespawnEnd; }
  PhysicsRigidBody* GetBody() const { return mBody; }
  float GetMass() const { return mMass; }
  const Ren::CachedModel* GetCachedModel() const { return mCachedModel; }
  const Ren::CachedModel* GetCachedShadow() const { return mCachedShadow; }
  bool IsInSprinkler() const { return mInSprinkler; }

 private:
  void LoadPlane(MGPAPlaneType type, const hmVector3& velocity);
  void ReleasePlane();
  void LoadProperties();
  void UpdateCounters(int dt);
  void UpdateInput(int dt);
  void UpdateTargets(int dt);
  void UpdateDashing(int dt);
  void UpdateGetReadyIndicator(int dt);
  void StartRecovery(int ms);
  // Clears the flag alone. Velocity, targets and lock timers stay as they were, so a caller that
  // wants the lock dropped too must do that separately.
  void EndDash() { mDashing = false; }
  void ResetLock();
  void PlaceBody(const hmVector3& velocity);
  void Rebuild();
  void ApplyVelocity();
  void Rumble(int ms, float strength) const;
  void ShakeCamera() const;
  void RenewBoostTrail();
  void OneShotEffect(const char* name, const hmVector3& at, int ms) const;
  void HudSound(int sfx, int volume) const;
  void GameSound(int sfx) const;
  void SpeakerSound(int sfx) const;

  int mPlayer = 0;
  PaperAirplaneCamera* mCamera = nullptr;
  PaperAirplaneCourse* mCourse = nullptr;
  MGPAPlaneType mType = MGPA_PLANE_PAPER;
  bool mInitialized = false;

  // -1 marks an empty slot, because 0 is a valid one.
  int mTextureSlot = -1, mModelSlot = -1, mShadowSlot = -1;
  Ren::CachedModel* mCachedModel = nullptr;
  Ren::CachedModel* mCachedShadow = nullptr;
  PaperAirplaneShadowRenderEntity* mShadowEntity = nullptr;
  int mPhysicsSlot = -1;
  PhysicsRigidBody* mBody = nullptr;
  PaperAirplaneCollisionListener* mListener = nullptr;
  float mMass = 1.0f;

  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  hmVector3 mVelocity{0.0f, 0.0f, 0.0f};
  hmVector3 mSmoothedTilt{0.0f, 0.0f, 0.0f};
  hmAngle mRoll, mPitch, mRecoveryStartRoll, mRecoveryStartPitch;
  hmMatrix4 mBaseRotation;
  hmMatrix4 mBodyMatrix;
  hmMatrix4 mRenderMatrix;

  int mFlightState = STATE_HELD;
  bool mHeld = true;
  Character* mHolder = nullptr;
  // A pointer to the hand's matrix, not a copy, so the matrix must stay alive for as long as the
  // pointer is in use. A new plane starts in the held state with no holder and no hand yet.
  const hmMatrix4* mHand = nullptr;
  int mHealth = kHealth;
  bool mRetired = false;
  bool mRespawnRequest = false;
  int mHitCount = 0;
  bool mHitWindow = false;
  int mHitWindowTimer = 0;
  int mRecoveryTimer = 0;
  int mRecoveryDuration = 0;
  // Starts true beside a zero timer and duration: a new plane has no recovery pending.
  bool mRecoveryDone = true;
  bool mRecoveryStarted = false;
  bool mVerticalControl = true;
  int mVerticalControlDelay = 0;
  bool mInSprinkler = false;
  int mSinceWorldHit = 0;
  int mSincePlaneHit = 0;
  int mCrashTime = 0;
  bool mFinished = false;
  bool mReady = false;

  int mPoints = 0, mHits = 0, mBoostsUsed = 0, mPickups = 0;
  int mRaceTime = 0;
  int mBoostsLeft = 0;
  // One is the neutral factor; starting from zero would wipe out whatever is multiplied by it.
  int mPointsMultiplier = 1;
  int mMultiplierTimer = 0;
  bool mCheckpointMode = false;
  int mTimeLeft = 0;
  float mFurthestCheckpoint = 0.0f;
  bool mCheckpointMessage = false;
  int mCheckpointMessageTimer = 0;
  int mBoostDisplayTimer = 0;
  int mRumblePulseTimer = 0;

  // Borrowed pointers to other planes. A plane that goes away must first be taken out of the
  // others' slots, or they would dangle. Slot i belongs with mLockTimers[i].
  PaperAirplane* mTargets[kMaxTargets] = {};
  int mLockTimers[kMaxTargets] = {};
  int mTargetCount = 0;
  int mLockIndex = 0;
  bool mDashing = false;

  hmVector3 mRespawnStart{0.0f, 0.0f, 0.0f};
  hmVector3 mRespawnEnd{0.0f, 0.0f, 0.0f};
  int mRespawnElapsed = 0;

  float mSpeedFactor = 1.0f;
  float mCatchUp = 1.0f;
  float mTargetFade = 1.0f;
  float mFade = 1.0f;
  // Zero-filled by the braces, so speeds, rates and the boost count are 0 until the properties of
  // a type are loaded.
  MGPAPlaneProperties mProperties{};

  // GUID_BAD means that no effect is held. An id has to return to it when its effect is destroyed,
  // or a stale id could pass for a live effect.
  GUID mWindTrail = GUID_BAD;
  GUID mLockOnMarker = GUID_BAD;
  GUID mIndicator = GUID_BAD;
  GUID mBoostTrail = GUID_BAD;
  GUID mReadyEffect = GUID_BAD;
  int mIndicatorState = INDICATOR_HIDDEN;
  int mIndicatorTimer = 0;

  int mAzimuth = 0;
  int mVolume = 100;
};
