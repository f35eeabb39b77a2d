/*
 * Runs a player's gun and shield: it fires darts from a clip, reloads, spends a charged megashot
 * and moves gun and shield in and out of view. Update works in a fixed order, with cooldown and
 * reload first, then waiting megashot darts, then the transitions, and last the placement from
 * camera and aim. The barrel position found there is where the next shot starts. One cooldown
 * paces shots and reloads alike. Models are shared by the guns and must be loaded before
 * Initialize, which clones the shield's body.
 */
#include "minigames/flight/dsdartgun.h"

#include <cmath>
#include <cstdio>

#include "engine/cameras/camera.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "minigames/flight/dscommon.h"
#include "minigames/flight/dsfullscreenfx.h"
#include "minigames/flight/dsteam.h"
#include "minigames/flight/mgdartshootout.h"
#include "world/minigamehud.h"

namespace {

const hmVector3 kBarrelOffset(0.0f, 0.1f, -0.27f);   // the barrel from the gun model, one player
const hmVector3 kMegashotScatterOffset(0.8f, 0.0f, 0.0f);
constexpr float kShieldDistance = 0.27f;
// Offsets along the camera's x axis, one for each player, so that the guns sit side by side.
constexpr float kMultiplayerGunSide[kDSMaxPlayers] = {-0.10f, -0.05f, 0.05f, 0.10f};
constexpr int kFullMeterLevel = 5;

hmVector3 Normalized(const hmVector3& v) {
  const float m = hmMagnitude(v);
  return m > 0.0f ? hmVector3(v.x / m, v.y / m, v.z / m) : hmVector3(0.0f, 0.0f, 0.0f);
}

// An object at `from` facing `to`: the inverse of the look-at view.
hmMatrix4 Facing(const hmVector3& from, const hmVector3& to) {
  hmMatrix4 view, out;
  Vorn::Math::Matrix44LookAt(from, to, hmVector3(0.0f, 1.0f, 0.0f), view);
  Vorn::Math::Matrix44InverseRotTrans(view, out);
  return out;
}

}  // namespace

DSDartGun::Assets DSDartGun::mDartGunAssets;
DSDartGun::Assets DSDartGun::mShieldAssets;
bool DSDartGun::mLoaded = false;

namespace {
// The whole files are kept here because unloading needs them; the Assets hold just the first model
// and the slots.
DSModelFile gGunFile, gShieldFile;
}

void DSDartGun::LoadModels(bool largerShield) {
  LoadGunModel();
  LoadShieldModel(largerShield);
  mLoaded = true;
}

void DSDartGun::LoadGunModel() {
  DSLoadModelFile("ds_dartgun_high", "", gGunFile);
  mDartGunAssets.mModel = gGunFile.mModels[0];
  mDartGunAssets.mTextureSlot = gGunFile.mTextureSlot;
  mDartGunAssets.mModelSlot = gGunFile.mModelSlot;
}

void DSDartGun::LoadShieldModel(bool largerShield) {
  const char* name = largerShield ? "ds_largeshield" : "ds_shield";
  DSLoadModelFile(name, "", gShieldFile);
  mShieldAssets.mModel = gShieldFile.mModels[0];
  mShieldAssets.mTextureSlot = gShieldFile.mTextureSlot;
  mShieldAssets.mModelSlot = gShieldFile.mModelSlot;
  mShieldAssets.mPhysicsSlot = DSLoadPhysics(name, kDSLayerShield, false);
}

void DSDartGun::UnloadGunModel() {
  DSFreeModelFile(gGunFile);
  // Clearing the entry leaves a null model, which RenderOpaque tests for before drawing.
  mDartGunAssets = Assets{};
}

void DSDartGun::UnloadShieldModel() {
  DSFreeModelFile(gShieldFile);
  // The slot is read from mShieldAssets, so this has to come before the reset.
  DSUnloadPhysics(mShieldAssets.mPhysicsSlot, false);
  mShieldAssets = Assets{};
}

void DSDartGun::UnloadModels() {
  UnloadGunModel();
  UnloadShieldModel();
  mLoaded = false;
}

void DSDartGun::Initialize(int player) {
  mRaise.Set(DSDartGunTransition::UP);
  mGunDip.Set(DSDartGunTransition::UP);
  mShieldRaise.Set(DSDartGunTransition::UP);
  mShield.Set(DSDartGunTransition::DOWN);
  // These match what Update computes for gun up and shield down: 0.5 * 1 * 1 - 0.5 = 0 and 0.5 * 1
  // * 0 - 0.5 = -0.5.
  mGunLoweringOffset = 0.0f;
  mShieldLoweringOffset = -0.5f;
  mPlayer = player;

  // The tag names this gun as owner, which is how a dart's contact finds it.
  const PhysicsUserData tag(kDSTagShield, this);
  mShieldBody = DSCloneBody(mShieldAssets.mPhysicsSlot, kDSLayerShield, tag);
  if (mShieldBody != nullptr) {
    PlaceShield();
    // A fixed body moves just when PlaceShield sets its matrix. It stays in the world while the
    // shield is down; the dart's contact rule lets enemy darts through then.
    mShieldBody->SetMotionType(PHYSICS_MOTION_FIXED);
    mShieldBody->SetQualityType(PHYSICS_QUALITY_FIXED);
    if (PhysicsManager* physics = DSPhysics()) physics->AddPhysicsRigidBodyToWorld(mShieldBody);
  }

  mCooldown = 0;
  mMegashotArmed = mMegashotFiring = mMegashotCharging = false;
  mMegashotDartsLeft = mChargeTime = 0;
  mFullAuto = false;
  mFullAutoReloadsLeft = 0;
  for (GUID& g : mMegashotTargets) g = GUID_BAD;
  mClip = kClipSize;
  mReloading = mReloadMsgShown = false;

  const MGDartShootout* game = MGDartShootout::Get();
  const bool single = game == nullptr || game->mPlayerCount == 1;
  char name[32];
  if (single)
    std::snprintf(name, sizeof name, "bk_ds_reticule_crosshair");
  else
    std::snprintf(name, sizeof name, "bk_ds_reticule%d", player);
  mReticuleFx = DSCreateFx(name, mAimPoint);
  mMegaMeterFx = GUID_BAD;
  // No real level is -1, so the first UpdateMegaMeter is sure to create the effect.
  mMegaMeterLevel = -1;
  if (game != nullptr && game->mShieldEffect != nullptr) game->mShieldEffect->SetVisible(player, false);
  // Holds back drawing until an Update has placed gun and shield.
  mUpdatedOnce = false;
  mInitialized = true;
}

void DSDartGun::UnInitialize() {
  DSDestroyBody(mShieldBody);
  DSDestroyFx(mReticuleFx, 0);
  DSDestroyFx(mMegaMeterFx, 0);
  mReticuleFx = mMegaMeterFx = GUID_BAD;
  const MGDartShootout* game = MGDartShootout::Get();
  if (game != nullptr && game->mShieldEffect != nullptr) game->mShieldEffect->SetVisible(mPlayer, false);
  mInitialized = false;
}

void DSDartGun::HideReticule(bool hide) {
  DSShowFx(mReticuleFx, !hide);
  DSShowFx(mMegaMeterFx, !hide);
}

// A reload blocks shooting from its start, even with darts left in the clip.
bool DSDartGun::CanShoot() const { return IsRaised() && mCooldown <= 0 && mClip > 0 && !mReloading; }

void DSDartGun::Fire() {
  if (!CanShoot()) return;
  MGDartShootout* game = MGDartShootout::Get();
  const bool bulletTime = game != nullptr && game->mBulletTime;
  // An armed megashot takes no dart from the clip. During bullet time an ordinary dart is fired as
  // well, and the megashot's darts wait.
  if (!mMegashotArmed || bulletTime) {
    --mClip;
    FireInternal(false);
    if (game != nullptr) game->AddShotFired(mPlayer);
    if (mClip < kClipSize) MinigameHud::Get().RemoveDart(mPlayer, mClip);
  }
  if (mMegashotArmed) {
    mMegashotFiring = true;
    // Cleared first, so a dart for which no target is found gets GUID_BAD and flies on without
    // homing.
    for (GUID& g : mMegashotTargets) g = GUID_BAD;
    if (game != nullptr) game->GetMegashotTarget(mMegashotTargets, kMegashotDarts);
    // Nothing is launched here; Update sends these darts off one at a time as the cooldown allows.
    mMegashotDartsLeft = kMegashotDarts;
    if (game != nullptr) {
      game->AddSuccessfulMegaHit(mPlayer);
      game->AddScore(mPlayer, game->GetMegaShotPoints());
    }
    DSPlaySfx(70);
  }
}

// Spreads the darts in pairs to both sides of the aim, wider with each pair. k counts down from
// kMegashotDarts: with six darts, k = 6 and 5 give -0.8 and 0.8, k = 4 and 3 give -1.6 and 1.6.
hmVector3 DSDartGun::MegashotScatter(int k) {
  const int side = (k % 2) != 0 ? 1 : -1;
  const int step = (kMegashotDarts - k) / 2 + 1;
  return kMegashotScatterOffset * static_cast<float>(step * side);
}

void DSDartGun::FireInternal(bool megashot) {
  MGDartShootout* game = MGDartShootout::Get();
  const bool bulletTime = game != nullptr && game->mBulletTime;
  if (megashot && !bulletTime) {
    const int k = mMegashotDartsLeft;
    const hmVector3 goal = mAimTarget + MegashotScatter(k);
    const hmVector3 velocity = Normalized(goal - mBarrelPos) * kMegashotDartSpeed;
    // k counts down, so targets are handed out from the end of the list.
    const GUID target = k >= 1 && k <= kMegashotDarts ? mMegashotTargets[k - 1] : GUID_BAD;
    if (game != nullptr) game->AddDart(mBarrelPos, velocity, mPlayer, true, GetDartType(), target, false);
    // Just the first dart of the salvo shows the effect, and just with one player.
    if (k == kMegashotDarts && (game == nullptr || game->mPlayerCount == 1)) {
      const GUID fx = DSCreateFx("bk_ds_megashotgun", mBarrelPos);
      DSDisableAndDestroyFx(fx, 3000);
    }
    mCooldown = kMegashotShotMs;
  } else {
    const hmVector3 velocity = Normalized(mAimTarget - mBarrelPos) * kDartSpeed;
    if (game != nullptr) game->AddDart(mBarrelPos, velocity, mPlayer, megashot, GetDartType(), GUID_BAD, false);
    mCooldown = mFullAuto ? kFullAutoShotMs : kShotMs;
  }
  DSPlaySfx(bulletTime ? 80 : 66);
}

// Needs a full streak and no reload under way. Fire may still refuse, for instance during a
// cooldown; the gun then stays armed and the next successful Fire starts the salvo.
void DSDartGun::ArmMegashot() {
  const MGDartShootout* game = MGDartShootout::Get();
  if (mMegashotArmed || mReloading || game == nullptr || !game->mMegaShot) return;
  if (game->GetMegameterHittingStreak(mPlayer) < DSTeam::kMaxHittingStreak) return;
  mMegashotArmed = true;
  mMegashotDartsLeft = 0;
  Fire();
}

void DSDartGun::Reload() {
  if (mReloading || mClip >= kClipSize) return;
  mReloading = true;
  // The cooldown doubles as the reload timer; Update refills the clip when it runs out. Asking
  // again during a reload does not restart it.
  mCooldown = kReloadMs;
  // Full auto is paid for in reloads: each one started uses one up, and the last switches it off.
  if (mFullAuto && --mFullAutoReloadsLeft <= 0) {
    mFullAuto = false;
    mFullAutoReloadsLeft = 0;
  }
}

void DSDartGun::EnableFullAuto() {
  // Reload comes before the flag and the count are set, so this refill doesn't use up one of the
  // granted reloads.
  Reload();
  mFullAuto = true;
  mFullAutoReloadsLeft = kFullAutoReloads;
}

void DSDartGun::DoNoAmmoRumble() { DSRumble(mPlayer, 150, 0.5f); }

void DSDartGun::RaiseShield() {
  // Repeated calls while the shield is up or rising must not restart the movement or replay the
  // sounds.
  if (mShield.mState == DSDartGunTransition::RAISING || mShield.mState == DSDartGunTransition::UP) return;
  // The gun dips out of the way as the shield comes up; LowerShield does the reverse.
  mGunDip.StartLowering();
  mShield.StartRaising();
  DSPlaySfx(68);
  DSPlaySpeaker(mPlayer, 38);
}

void DSDartGun::LowerShield() {
  if (mShield.mState == DSDartGunTransition::LOWERING || mShield.mState == DSDartGunTransition::DOWN) return;
  mGunDip.StartRaising();
  mShield.StartLowering();
}

// Uses its own pair of transitions, so putting everything away and bringing it back does not
// disturb whether the shield is raised.
void DSDartGun::Lower() {
  mRaise.StartLowering();
  mShieldRaise.StartLowering();
}

void DSDartGun::Raise() {
  mRaise.StartRaising();
  mShieldRaise.StartRaising();
}

DSDartType DSDartGun::GetDartType() const {
  const MGDartShootout* game = MGDartShootout::Get();
  return game != nullptr && game->mDamageUpgrade ? DS_DART_LARGE : DS_DART_NORMAL;
}

void DSDartGun::UpdateTransition(DSDartGunTransition& t, int duration, int ms) {
  if (t.mState != DSDartGunTransition::RAISING && t.mState != DSDartGunTransition::LOWERING) return;
  t.mTimer += ms;
  // Read before the state may change below, so the final step still uses the right formula and
  // ends exactly at 1 or 0.
  const bool raising = t.mState == DSDartGunTransition::RAISING;
  if (t.mTimer > duration) {
    t.mTimer = duration;
    t.mState = raising ? DSDartGunTransition::UP : DSDartGunTransition::DOWN;
  }
  const float f = duration > 0 ? static_cast<float>(t.mTimer) / static_cast<float>(duration) : 1.0f;
  // Moves linearly from the value at the start, so a reversal halfway doesn't jump. Raising from
  // 0.25 is at 0.25 + 0.75 * 0.5 = 0.625 at half time; lowering from 0.8 is at 0.4.
  t.mValue = raising ? t.mStartValue + (1.0f - t.mStartValue) * f : t.mStartValue * (1.0f - f);
}

void DSDartGun::Update(int ms) {
  MGDartShootout* game = MGDartShootout::Get();
  const bool bulletTime = game != nullptr && game->mBulletTime;
  if (mCooldown > 0) mCooldown -= ms;

  if (mReloading) {
    if (mCooldown <= 0) {
      MinigameHud::Get().ReloadDartCounter(mPlayer);
      mClip = kClipSize;
      mReloading = false;
      MinigameHud::Get().SetReloadMsgVisible(mPlayer, false);
      mReloadMsgShown = false;
      DSPlaySfx(73);
      DSPlaySpeaker(mPlayer, 42);
    }
  } else if (mClip <= 0 && !mReloadMsgShown) {
    MinigameHud::Get().SetReloadMsgVisible(mPlayer, true);
    // Remembers the message, so the prompt and its sound come once for an empty clip and not at
    // each update.
    mReloadMsgShown = true;
    DSPlayHudSfx(76);
  }

  if (game != nullptr && game->mMegaShot) {
    if (mMegashotCharging) {
      mChargeTime += ms;
      if (mChargeTime > kMegashotChargeMs) {
        ArmMegashot();
        DSRumble(mPlayer, 500, 0.8f);
      }
    }
    if (mMegashotFiring && !bulletTime && IsRaised() && mCooldown <= 0 && !mReloading) {
      if (mMegashotDartsLeft > 0) {
        FireInternal(true);
        // Counted down after the shot, because FireInternal takes target and scatter from the
        // current number.
        --mMegashotDartsLeft;
        game->AddShotFired(mPlayer);
      } else {
        mMegashotArmed = mMegashotFiring = false;
        mMegashotDartsLeft = 0;
        // The streak is given up after the last dart's cooldown, not when the megashot is armed.
        game->ResetHittingStreak(mPlayer);
        game->ResetMegameterHittingStreak(mPlayer);
      }
    }
  }

  UpdateTransition(mRaise, kRaiseMs, ms);
  UpdateTransition(mGunDip, kGunDipMs, ms);
  UpdateTransition(mShieldRaise, kShieldRaiseMs, ms);
  UpdateTransition(mShield, kShieldMs, ms);
  // The two movements multiply, so either one alone can take the gun down. Fully up gives 0; half
  // dipped gives 0.5 * 1 * 0.5 - 0.5 = -0.25.
  mGunLoweringOffset = 0.5f * mRaise.mValue * mGunDip.mValue - 0.5f;
  mShieldLoweringOffset = 0.5f * mShieldRaise.mValue * mShield.mValue - 0.5f;

  PlaceGun();
  PlaceShield();
  UpdateMegaMeter();
  PlaceFx(mReticuleFx);
  mUpdatedOnce = true;
}

void DSDartGun::PlaceGun() {
  const MGDartShootout* game = MGDartShootout::Get();
  if (game == nullptr) return;
  const hmVector3& p = game->GetCameraPos();
  const hmVector3 &r = game->mX, &u = game->mY, &b = game->mZ;
  if (game->mPlayerCount == 1) {
    // mZ points backward from the view, so subtracting it puts the gun in front of the camera.
    mGunPos = p + r * 0.09f - u * 0.25f - b * 0.27f;
  } else if (mPlayer >= 0 && mPlayer < kDSMaxPlayers) {
    mGunPos = p + r * kMultiplayerGunSide[mPlayer] - u * 0.09f - b * 0.22f;
  }
  mGunPos.y += mGunLoweringOffset;
  mGunOrientation = Facing(mGunPos, mAimTarget);
  if (game->mPlayerCount == 1) {
    hmVector3 offset;
    hmMatrix4 rotation = mGunOrientation;
    // The last row holds the translation. Clearing it lets the barrel's offset be turned with the
    // gun without being moved as well.
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
    hmMult(kBarrelOffset, rotation, offset);
    mBarrelPos = mGunPos + offset;
  } else {
    // With several players the gun model isn't drawn, so darts may start at the gun's position
    // itself.
    mBarrelPos = mGunPos;
  }
}

void DSDartGun::PlaceShield() {
  const MGDartShootout* game = MGDartShootout::Get();
  if (game == nullptr) return;
  const hmVector3& p = game->GetCameraPos();
  mShieldPos = p + Normalized(mAimPoint - p) * kShieldDistance;
  mShieldPos.y += mShieldLoweringOffset;
  // The goal lies as far beyond the shield as the camera is before it: camera at 0 and shield at
  // -0.27 give -0.54. The shield thus faces straight away from the camera.
  if (mShieldBody != nullptr) mShieldBody->SetMat(Facing(mShieldPos, mShieldPos * 2.0f - p));
}

void DSDartGun::PlaceFx(GUID fx) const {
  if (fx == GUID_BAD) return;
  const MGDartShootout* game = MGDartShootout::Get();
  if (mRaise.mValue * mGunDip.mValue >= 1.0f) {
    DSMoveFx(fx, mAimPoint - hmVector3(0.0f, 0.01f, 0.0f));
  } else if (game != nullptr) {
    // Unless the gun is fully up, the effect is parked one unit below the camera instead of being
    // destroyed.
    DSMoveFx(fx, game->GetCameraPos() - hmVector3(0.0f, 1.0f, 0.0f));
  }
}

void DSDartGun::UpdateMegaMeter() {
  const MGDartShootout* game = MGDartShootout::Get();
  int level = 0;
  if (game != nullptr && game->mMegaShot) {
    // Integer division rounds down, so the top level appears just with a full streak, the same
    // condition ArmMegashot sets. Were the maximum 10, a streak of 7 would give 35 / 10 = 3.
    level = 5 * game->GetMegameterHittingStreak(mPlayer) / DSTeam::kMaxHittingStreak;
    level = level < 0 ? 0 : (level > kFullMeterLevel ? kFullMeterLevel : level);
  }
  if (level != mMegaMeterLevel) {
    DSDestroyFx(mMegaMeterFx, 0);
    char name[32];
    // Each player and level has an effect of its own, such as "bk_ds_megameter23" for player 2 at
    // level 3, so a change of level replaces the effect.
    std::snprintf(name, sizeof name, "bk_ds_megameter%d%d", mPlayer, level);
    mMegaMeterFx = DSCreateFx(name, mAimPoint - hmVector3(0.0f, 0.01f, 0.0f));
    mMegaMeterLevel = level;
    if (level == kFullMeterLevel) DSPlayHudSfx(34);
  }
  PlaceFx(mMegaMeterFx);
}

// Rewards a block. The argument is ignored; the points go to the shield's holder, and nothing
// happens unless the shield is up.
void DSDartGun::SetCollided(int) {
  if (!IsShieldUp()) return;
  MGDartShootout* game = MGDartShootout::Get();
  if (game != nullptr) game->AddScore(mPlayer, game->GetShieldedDartPoints());
  DSRumble(mPlayer, 250, 0.6f);
  if (game != nullptr) game->GenerateCameraShake(150, 0.015f);
  DSDestroyFx(DSCreateFx("bk_dart_blocked", mAimPoint), 600);
  if (game != nullptr) {
    const hmVector3 c = game->GetCameraPos();
    // Puts the score 3 units beyond the aim point as seen from the camera, and half a unit higher.
    hmVector3 point = mAimPoint + Normalized(mAimPoint - c) * 3.0f;
    point.y += 0.5f;
    game->ShowScorePartFx(MGDartShootout::SCORE_FX_SHIELD, point);
  }
  DSPlaySfx(game != nullptr && game->mBulletTime ? 83 : 69);
  DSPlaySpeaker(mPlayer, 39);
}

void DSDartGun::RenderOpaque(bool singlePlayer) {
  if (!singlePlayer || !mUpdatedOnce || mDartGunAssets.mModel == nullptr) return;
  hmMatrix4 rotation = mGunOrientation;
  rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
  hmMatrix4 place, world;
  DSRenderingModelMatrix(mGunPos, place);
  // The gun is turned about its own origin first and then moved to its place in the curved world.
  hmMult(rotation, place, world);
  mDartGunAssets.mModel->Draw(world, false);
}

void DSDartGun::RenderTranslucent() {
  const MGDartShootout* game = MGDartShootout::Get();
  DSShieldEffect* effect = game != nullptr ? game->mShieldEffect : nullptr;
  if (effect == nullptr) return;
  // Tests for DOWN alone, so the shield stays visible while it is still sinking.
  if (!mUpdatedOnce || mShield.mState == DSDartGunTransition::DOWN) {
    effect->SetVisible(mPlayer, false);
    return;
  }
  hmMatrix4 world;
  if (mShieldBody != nullptr) {
    world = DSBodyRenderMatrix(*mShieldBody);
  } else {
    // Without a body the shield is drawn at its position but not turned to face the aim.
    DSRenderingModelMatrix(mShieldPos, world);
  }
  effect->Set(mPlayer, mShieldAssets.mModel, world);
}
