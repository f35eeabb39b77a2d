// The one ball of footie: a body of the footie physics world whose flights
// are steered so that each touch lands it at a chosen point after a chosen
// time, with the height and time predictions the timing windows and the
// computer players rely on, its effects and its shadow. Without a body (no
// physics world) the ball flies by its own velocity under the same gravity.
#pragma once

#include "engine/physics/physicslisteners.h"
#include "engine/physics/physicsuserdata.h"
#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/footietypes.h"

class FootieBall;
class MGFootie;
class PhysicsManager;
class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}
namespace VornGL {
class Model;
}

// The ball's shadow: its own model at the ball's matrix, in the shadow casters.
class FootieBallShadowRenderEntity : public Ren::Entity {
 public:
  explicit FootieBallShadowRenderEntity(VornGL::Model* model) : mModel(model) { hmSetIdentity(mMatrix); }
  ~FootieBallShadowRenderEntity() override = default;
  void Draw(Ren::SceneContext& context) override;
  VornGL::Model* mModel;
  bool mHidden = false;
  hmMatrix4 mMatrix;
};

// A live ball's first contact with anything on its way down (or during a
// shot) ends the rally.
class FootieBallCollisionListener : public PhysicsRigidBodyListener {
 public:
  FootieBallCollisionListener(PhysicsRigidBody* body, FootieBall* ball) : PhysicsRigidBodyListener(body), mBall(ball) {}
  bool ContactAddedCallback(const PhysicsUserData* other, unsigned int otherLayer, const PhysicsContactPoint* point,
                            float projectedVelocity) override;
  void ContactConfirmedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                const PhysicsContactPoint* point, float projectedVelocity) override;

 private:
  FootieBall* mBall;
};

class FootieBall {
 public:
  static constexpr const char* kFootieBallFilename = "footieball";
  static constexpr unsigned int kFilterInfo = 6;   // the footie-ball layer
  static constexpr unsigned int kPassLayer = 7;    // what a live ball flies through
  static constexpr float kJuggleExtraGravity = 2.5f;
  static constexpr float kJumpJuggleExtraGravity = 0.0f;
  static constexpr float kQuickPassExtraGravity = -10.0f;
  static constexpr float kShotExtraGravity = 5.0f;
  static const hmVector3 kFootieBallDefaultGravity;
  static int sPhysicsHandle;
  static bool sLoaded;

  explicit FootieBall(MGFootie* game);
  ~FootieBall();
  FootieBall(const FootieBall&) = delete;
  FootieBall& operator=(const FootieBall&) = delete;

  static void Load(PhysicsManager* physics);
  static void Unload(PhysicsManager* physics);
  void Initialize(const hmMatrix4* field);
  void UnInitialize();
  void Reset();
  void Update(int ms);
  void Draw();

  void SetManualControl(bool held);
  void SetManualMat(const hmMatrix4* m);
  bool IsOnTheWayDown() const { return mLive && mOnTheWayDown; }
  float PredictHeight(int ms) const;
  int PredictTime(float height) const;
  hmVector3 GetHitPos() const;

  void Juggle(const hmVector3& target, int ms);
  void JumpJuggle(const hmVector3& target, int ms);
  void QuickPass(const hmVector3& target, int ms);
  void Shoot(const hmVector3& target, FootieShotTarget shotTarget, FootieShotSpeed speed);
  void ClearTargeting();
  static float GetShotSpeedMagnitude(FootieShotSpeed speed);

  void Hide();
  void Show();
  void EnableMegaTrailEffect(int controller, bool mega, bool shot);
  void DisableMegaTrailEffect();
  void EnableTimingRingEffect(float v);
  void DisableTimingRingEffect();
  void EnableExplosionEffect();
  void DisableExplosionEffect();
  hmVector3 CalculateTargetedVelocity() const;
  static hmVector3 CalculateAngularVelocity(const hmVector3* velocity);
  void CalculateRenderMatrix();

  // The gravity of the current flight: the world's plus the flight's own.
  float GetEffectiveGravity() const;
  hmVector3 GetVelocity() const;
  void SetVelocity(const hmVector3& v);
  MGFootie* GetMinigame() const { return mGame; }
  const hmVector3& GetPos() const { return mPos; }
  // Where the last update found the ball (its position when placed since).
  const hmVector3& GetLastPos() const { return mLastPos; }
  void SetPos(const hmVector3& p);
  const hmVector3& GetTarget() const { return mTarget; }
  float GetSpeed() const { return mSpeed; }
  bool IsInitialized() const { return mInitialized; }
  bool IsHeld() const { return mHeld; }
  bool IsLive() const { return mLive; }
  bool IsShot() const { return mShot; }
  bool IsMega() const { return mMega; }
  bool IsTrailOn() const { return mTrailOn; }
  bool IsHidden() const { return mHidden; }
  FootieShotTarget GetShotTarget() const { return mShotTarget; }
  FootieShotSpeed GetShotSpeed() const { return mShotSpeed; }
  float GetExtraGravity() const { return mExtraGravity; }
  PhysicsRigidBody* GetRigidBody() const { return mBody; }
  GUID GetTrailEffect() const { return mTrail; }
  GUID GetRingEffect() const { return mRing; }
  GUID GetGoalEffect() const { return mGoal; }

 private:
  PhysicsManager* Physics() const;
  void StartFlight(const hmVector3& target, float speed, float extraGravity);
  // A flight that covers the ground to the target in `ms`.
  void StartTimedFlight(const hmVector3& target, int ms, float extraGravity);
  void ClearShot();
  void LaunchAndSpin();

  MGFootie* mGame;
  bool mInitialized = false;
  bool mHeld = false;
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  hmVector3 mLastPos{0.0f, 0.0f, 0.0f};
  bool mLive = false;
  hmVector3 mTarget{0.0f, 0.0f, 0.0f};
  float mSpeed = 0.0f;
  float mExtraGravity = 0.0f;
  bool mOnTheWayDown = false;
  bool mTrailOn = false;
  bool mShot = false;
  bool mMega = false;
  FootieShotTarget mShotTarget = FOOTIE_TARGET_NONE;
  FootieShotSpeed mShotSpeed = FOOTIE_SHOT_NONE;
  bool mHidden = true;
  hmMatrix4 mBodyMatrix;
  hmMatrix4 mRenderMatrix;
  GUID mTrail = GUID_BAD, mRing = GUID_BAD, mGoal = GUID_BAD;
  Ren::CachedModel* mModel = nullptr;
  Ren::CachedModel* mShadowModel = nullptr;
  int mSlots[3] = {-1, -1, -1};
  PhysicsRigidBody* mBody = nullptr;
  PhysicsManager* mBodyPhysics = nullptr;
  FootieBallCollisionListener* mListener = nullptr;
  FootieBallShadowRenderEntity* mShadow = nullptr;
  hmVector3 mVelocity{0.0f, 0.0f, 0.0f};  // without a body
  PhysicsUserData mTag{PhysicsUserData::TYPE_FOOTIE_BALL, this};
};
