// The wallball ball. Its flight is the game's own, in court axes: a launch
// sets the velocity from a speed class, a power and a direction and predicts
// where the ball will cross the play line; each frame it falls under gravity
// and bounces off the wall, the sides and the ground, reporting wall contacts
// to the power-ups. It draws itself with a shadow and trails an effect whose
// look follows the speed class.
#pragma once

#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class MGWallball;
class WallballCourt;
class WallballPowerupManager;
namespace Ren {
class CachedModel;
}

// The ball's shadow model, drawn in the shadow scene with the ball's matrix.
class WallballShadowRenderEntity : public Ren::Entity {
 public:
  explicit WallballShadowRenderEntity(Ren::CachedModel* model) : mModel(model) { hmSetIdentity(mMatrix); }
  void Draw(Ren::SceneContext& context) override;
  Ren::CachedModel* mModel;
  hmMatrix4 mMatrix;
};

class Wallball {
 public:
  enum WallballSpeed : int { SPEED_NORMAL = 0, SPEED_RAISED = 1, SPEED_MEGA = 2, SPEED_SUPER = 3 };
  static constexpr int kNumSpeeds = 4;
  static constexpr float kWallballBallRadius = 0.117f;
  static constexpr float kGravity = -9.81f;
  static constexpr float kRestitution = 0.6f;
  static constexpr float kMinLaunchSpeedX = 7.1f;
  static constexpr float kPowerFactor = 1.25f;
  static constexpr float kLobFactor = 0.5f;
  static constexpr float kSpinAtPower0 = 18.849556f;   // 6 pi rad/s
  static constexpr float kSpinAtPower1 = -43.982297f;  // -14 pi rad/s
  static constexpr float kContactSpinFactor = 0.4f;
  static constexpr float kGroundBounceFactor = 0.9f;
  static constexpr float kRaiseX = 0.72f, kRaiseY = 0.6f;
  static constexpr int kTrailMs = 1000, kTrailFadeMs = 500;
  static const float kWallballThrowSpeedMinX[kNumSpeeds];
  static const float kWallballThrowSpeedMaxX[kNumSpeeds];
  static const float kWallballThrowSpeedYAlt2[kNumSpeeds];

  Wallball(MGWallball* game, WallballPowerupManager* powerups);
  ~Wallball();
  Wallball(const Wallball&) = delete;
  Wallball& operator=(const Wallball&) = delete;

  void Initialize(const WallballCourt* court);
  void UnInitialize();
  void Update(int ms);
  void Draw();

  void LaunchBall(const hmVector3& start, WallballSpeed speed, const hmVector3& dir, bool power, float f, bool lob);
  // The super ball's re-launch.
  void ComputeVelocityAndFinalPos(const hmVector3& start, WallballSpeed speed, const hmVector3& dir, float f);
  void ComputeVelocityAndFinalPosAlt2(const hmVector3& start, WallballSpeed speed, const hmVector3& dir, float f);
  // The warp ball's exit.
  void ComputeVelocityAndFinalPosWarp(const hmVector3& start, const hmVector3& dir);

  void GetTargetPos(hmVector3& out) const;
  bool IsBallInPlay() const;
  int CalcTimeToXPos(float x) const;

  void SetGrabbed(bool grabbed);
  void SetGrabPos(const hmMatrix4* m);
  void SetWarped(bool warped);
  void SetVisibility(bool visible);
  void SetBallSpeedMultiplier(float m) { mSpeedMultiplier = m; }
  void TeleportBall(const hmVector3* pos, bool reset);
  void ResetRound();

  // Flight state, in court axes.
  const hmVector3& GetPos() const { return mPos; }
  const hmVector3& GetVelocity() const { return mVelocity; }
  const hmVector3& GetWorldPos() const { return mWorldPos; }
  void SetVelocity(const hmVector3& v) { mVelocity = v; }
  WallballSpeed GetSpeedClass() const { return mSpeed; }
  float GetSpeedMultiplier() const { return mSpeedMultiplier; }
  float GetSpinRate() const { return mSpinRate; }
  float GetSpinAngle() const { return mSpinAngle; }
  bool IsGrabbed() const { return mGrabbed; }
  bool IsWarped() const { return mWarped; }
  bool IsVisible() const { return mVisible; }
  bool IsLob() const { return mLob; }
  bool HasPower() const { return mPower; }
  bool HasHitWallSinceLaunch() const { return mWallHitSinceLaunch; }
  bool IsFirstGroundBounceSounded() const { return mFirstGroundBounce; }
  void SetVerticalBoost(float b) { mVerticalBoost = b; }
  float GetVerticalBoost() const { return mVerticalBoost; }
  GUID GetTrail() const { return mTrail; }
  int GetAzimuth() const { return mAzimuth; }
  const hmMatrix4& GetRenderMatrix() const { return mRenderMatrix; }

 private:
  float ComputeReturnTimeX(bool fromPlayers) const;
  float ComputeFinalYPos(bool fromPlayers, float t);
  float ComputeFinalZPos(float t) const;
  void Predict(bool fromPlayers);
  void KeepLobInPlay(float y, float vy);
  void UpdatePowerUps();
  void CreateParticleEffects(const hmVector3& hitPos);
  void CalculateRenderMatrix();
  void UpdateWorldPos();
  void PlayGameSound(int sfx) const;

  MGWallball* mGame;
  const WallballCourt* mCourt = nullptr;
  hmVector3 mWorldPos{0.0f, kWallballBallRadius, 0.0f};
  hmVector3 mInitialPos{0.0f, kWallballBallRadius, 0.0f};
  hmVector3 mPos{0.0f, kWallballBallRadius, 0.0f};
  hmVector3 mTarget{0.0f, 0.0f, 0.0f};
  WallballSpeed mSpeed = SPEED_NORMAL;
  float mSpeedMultiplier = 1.0f;
  bool mPower = false;
  float mSpinRate = 0.0f;
  float mSpinAngle = 0.0f;
  hmVector3 mVelocity{0.0f, 0.0f, 0.0f};
  hmMatrix4 mHoldMatrix;
  bool mGrabbed = false, mWarped = false, mFirstGroundBounce = false, mInitialized = false;
  bool mVisible = false;
  hmMatrix4 mRenderMatrix;
  Ren::CachedModel* mModel = nullptr;
  Ren::CachedModel* mShadowModel = nullptr;
  WallballShadowRenderEntity* mShadowEntity = nullptr;
  WallballPowerupManager* mPowerups;
  GUID mTrail = GUID_BAD;
  int mTrailAge = 0;
  float mVerticalBoost = 0.0f;
  bool mLob = false;
  bool mWallHitSinceLaunch = false;
  int mAzimuth = 0;
};
