// One player's dart gun: a clip of ten darts, the reload, the full-auto bonus,
// the shield that blocks enemy darts, the mega meter and the megashot of five
// homing darts, placed in front of the rail camera every frame.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/flight/dstypes.h"

class PhysicsRigidBody;
namespace Ren {
class CachedModel;
}

// A value moving between 0 (down) and 1 (up) over a fixed time.
struct DSDartGunTransition {
  enum State : int { DOWN = 0, RAISING = 1, UP = 2, LOWERING = 3 };
  int mState = DOWN;
  int mTimer = 0;  // ms since the transition started
  float mValue = 0.0f;
  float mStartValue = 0.0f;

  void Set(State s) {
    mState = s;
    mTimer = 0;
    mValue = mStartValue = s == UP ? 1.0f : 0.0f;
  }
  void StartRaising() { Start(RAISING); }
  void StartLowering() { Start(LOWERING); }

 private:
  void Start(State s) {
    mState = s;
    mTimer = 0;
    mStartValue = mValue;
  }
};

class DSDartGun {
 public:
  static constexpr int kClipSize = 10;
  static constexpr int kReloadMs = 300;
  static constexpr int kShotMs = 350;
  static constexpr int kFullAutoShotMs = 150;
  static constexpr int kMegashotShotMs = 70;
  static constexpr int kMegashotDarts = 5;
  static constexpr int kMegashotChargeMs = 600;
  static constexpr int kFullAutoReloads = 2;
  static constexpr int kRaiseMs = 500, kGunDipMs = 150, kShieldRaiseMs = 500, kShieldMs = 150;
  static constexpr float kDartSpeed = 30.0f;
  static constexpr float kMegashotDartSpeed = 20.0f;

  // The gun's and the shield's models and the shield's physics, once per
  // minigame; the larger shield with the ability.
  static void LoadModels(bool largerShield);
  static void LoadGunModel();
  static void LoadShieldModel(bool largerShield);
  static void UnloadModels();
  static void UnloadGunModel();
  static void UnloadShieldModel();

  void Initialize(int player);
  void UnInitialize();
  void Update(int ms);

  void HideReticule(bool hide);
  bool CanShoot() const;
  void Fire();
  void FireInternal(bool megashot);
  void ArmMegashot();
  void MegashotCharge() { mMegashotCharging = true; }
  void MegashotChargeReset() {
    mMegashotCharging = false;
    mChargeTime = 0;
  }
  void Reload();
  void EnableFullAuto();
  void DoNoAmmoRumble();
  void RaiseShield();
  void LowerShield();
  void Lower();
  void Raise();
  // An enemy dart struck the shield; counts only while the shield is fully up.
  void SetCollided(int owner);
  void RenderOpaque(bool singlePlayer);
  void RenderTranslucent();
  DSDartType GetDartType() const;

  static void UpdateTransition(DSDartGunTransition& t, int duration, int ms);
  void UpdateMegaMeter();

  bool IsRaised() const { return mRaise.mState == DSDartGunTransition::UP && mGunDip.mState == DSDartGunTransition::UP; }
  float GetShieldAmount() const { return mShieldRaise.mValue * mShield.mValue; }
  bool IsShieldUp() const { return GetShieldAmount() >= 1.0f; }
  // Where megashot dart k of five (5 down to 1) goes from the aim target.
  static hmVector3 MegashotScatter(int k);

  // Set by the minigame every frame.
  hmVector3 mAimPoint{0.0f, 0.0f, 0.0f};
  hmVector3 mAimTarget{0.0f, 0.0f, -7.0f};

  // Read by the darts, the minigame and the tests.
  hmVector3 mGunPos{0.0f, 0.0f, 0.0f};
  hmVector3 mBarrelPos{0.0f, 0.0f, 0.0f};
  hmMatrix4 mGunOrientation = hmMatrix4(Vorn::Math::MATRIX44_IDENTITY);
  hmVector3 mShieldPos{0.0f, 0.0f, 0.0f};
  float mGunLoweringOffset = 0.0f;
  float mShieldLoweringOffset = -0.5f;
  DSDartGunTransition mRaise, mGunDip, mShieldRaise, mShield;
  int mPlayer = 0;
  int mCooldown = 0;
  bool mMegashotArmed = false;
  bool mMegashotFiring = false;
  int mMegashotDartsLeft = 0;
  bool mMegashotCharging = false;
  int mChargeTime = 0;
  bool mFullAuto = false;
  int mFullAutoReloadsLeft = 0;
  GUID mMegashotTargets[kMegashotDarts];
  int mClip = kClipSize;
  bool mReloading = false;
  bool mReloadMsgShown = false;
  PhysicsRigidBody* mShieldBody = nullptr;
  bool mInitialized = false;
  bool mUpdatedOnce = false;
  GUID mReticuleFx = GUID_BAD;
  GUID mMegaMeterFx = GUID_BAD;
  int mMegaMeterLevel = -1;

  struct Assets {
    Ren::CachedModel* mModel = nullptr;
    int mTextureSlot = -1;
    int mModelSlot = -1;
    int mPhysicsSlot = -1;
  };
  static Assets mDartGunAssets;
  static Assets mShieldAssets;
  static bool mLoaded;

 private:
  void PlaceGun();
  void PlaceShield();
  void PlaceFx(GUID fx) const;
};
