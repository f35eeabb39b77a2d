// The car's powerups and what hits it, the patches under it, its hints and
// statistics, its effects, shadow, wheels, models and drawing.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsvehicle.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "input/controller.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcpatchmanager.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcrace.h"
#include "minigames/racing/rcworldbend.h"

// One table shared by all cars, indexed by vehicle type. LoadModels fills it, UnloadModels empties
// it, and Render takes a null pointer in it as a part that isn't there to draw.
RcCarAssets RcCar::mAssets[RC_VEHICLE_COUNT] = {};
bool RcCar::mLoaded = false;

namespace {

constexpr int kFuseSound = 33;  // game sound: the firecracker's fuse
// HUD sounds.
constexpr int kZapHitHud = 43;
constexpr int kZapLaunchHud = 45;
constexpr int kNitroHud = 46;
constexpr int kNitroReadyHud = 47;
constexpr int kShieldHud = 48;
constexpr int kHornHud = 49;  // + controller
constexpr int kThumbTacksHud = 53;
constexpr int kThumbTacksHitHud = 55;
constexpr int kExplosionHud = 57;
constexpr int kReceivedHud = 59;
constexpr int kShieldRefusedHud = 61;
// Speaker sounds.
constexpr int kHornSpeaker = 11;  // + controller
constexpr int kUseSpeaker = 15;
constexpr int kZapHitSpeaker = 16;
constexpr int kNitroSpeaker = 17;
constexpr int kNitroReadySpeaker = 19;
constexpr int kBeepSpeaker = 20;
constexpr int kExplosionSpeaker = 21;
constexpr int kSpeakerVolume = 4096;

constexpr int kHudIconMs = 1500;
constexpr int kSpinMs = 1500;
constexpr int kExplosionSpinMs = 3000;
constexpr int kAccelEffectMs = 500;
constexpr int kDecelEffectMs = 300;
constexpr int kZapLaunchMs = 1500;
constexpr int kZapHitMs = 2000;
constexpr int kPickupEffectMs = 1200;
constexpr int kExplosionTailMs = 750;
constexpr float kDropDistance = 0.2f;
constexpr float kDropRadius = 0.15f;
constexpr int kTornadoMs = 15000;
constexpr int kThumbTacksMs = 75000;
// Indexed by hint type. A hint's timer has to go past its limit, not just reach it, before
// UpdateHints shows it.
constexpr int kHintLimits[RC_HINT_COUNT] = {5000, 10000, 20000};
constexpr unsigned kGroundFilter = 16;

const hmVector3 kFirecrackerPos(-0.09f, 0.17f, 0.0f);
const hmVector3 kFuseStartPos(-0.262f, 0.178f, 0.0f);
const hmVector3 kFuseEndPos(-0.22f, 0.174f, 0.0f);
const hmVector3 kFirecrackerBuggyPos(-0.029f, 0.144f, 0.0f);
const hmVector3 kFuseBuggyStartPos(-0.201f, 0.152f, 0.0f);
const hmVector3 kFuseBuggyEndPos(-0.159f, 0.148f, 0.0f);
const hmVector3 kSparkBackPos(-0.245f, 0.1f, 0.0f);
const hmVector3 kSparkLeftPos(0.0f, 0.075f, -0.0503f);
const hmVector3 kSparkRightPos(0.0f, 0.075f, 0.0503f);
const hmVector3 kNitroOffset(0.0f, 0.05f, 0.0f);
const hmVector3 kNitroBuggyOffset(0.09f, 0.06f, 0.0f);

RcRace* Race() { return RcRace::Get(); }

RcPowerupManager* Powerups() {
  RcRace* race = Race();
  return race != nullptr ? race->GetPowerupManager() : nullptr;
}

PartFxManager* Effects() { return gPartFxManager; }

// Turns a kept handle into a pointer for immediate use. The handle comes by reference because a
// stale one is reset here, so callers hold on to GUIDs and look the effect up again each time.
PartFx* Effect(GUID& g) {
  if (g == GUID_BAD) return nullptr;
  PartFxManager* fx = Effects();
  PartFx* e = fx != nullptr ? fx->GetPartFx(g) : nullptr;
  // An effect that has gone is forgotten.
  if (e == nullptr) g = GUID_BAD;
  return e;
}

GUID CreateEffect(const char* name, const hmVector3& at) {
  PartFxManager* fx = Effects();
  return fx != nullptr ? fx->CreatePartFx(name, at) : GUID_BAD;
}

// The handle is forgotten at once, even when a delay is given. Code that wants a dying effect to
// keep following the car calls the manager's DestroyPartFx directly and keeps the handle for
// PlaceEffects.
void DestroyEffect(GUID& g, int delay) {
  if (g != GUID_BAD)
    if (PartFxManager* fx = Effects()) fx->DestroyPartFx(g, delay);
  g = GUID_BAD;
}

// A point of the car's model space carried by a matrix (rows: axes, then
// the translation).
hmVector3 Carry(const hmVector3& p, const hmMatrix4& m) {
  // The point is a row vector, so in a product of matrices the leftmost applies first. With unit
  // axes and a translation of (1, 2, 3), the point (0, 0.05, 0) lands on (1, 2.05, 3).
  return hmVector3(p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
                   p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
                   p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2));
}

// A zero vector comes back unchanged, which avoids dividing by zero.
hmVector3 Normalised(const hmVector3& v) {
  const float m = hmMagnitude(v);
  return m > 0.0f ? hmVector3(v * (1.0f / m)) : v;
}

hmVector3 Cross(const hmVector3& a, const hmVector3& b) {
  hmVector3 out;
  Vorn::Math::Cross(a, b, out);
  return out;
}

}  // namespace

// A negative mController means the car has no controller, so there is no speaker to play on.
void RcCar::PlaySpeaker(int sound, int volume) const {
  if (mController < 0) return;
  if (Audio* a = Audio::Instance()) a->PlaySFX(mController, static_cast<AUDIOWIIMOTESFX>(sound), volume);
}

// Unlike PlaySpeaker this doesn't look at mController; callers that want a sound for controlled
// cars only have to test it themselves.
void RcCar::PlayHud(int sound) const {
  if (Audio* a = Audio::Instance()) a->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sound), mAzimuth, mVolume);
}

// Idle countdowns are -1, since zero or more means running. The beep timer is the exception: at 0
// it beeps on the first update with a firecracker on board. mCurPowerup is not released or changed
// here.
void RcCar::ClearPowerupState() {
  mActivationDelay = -1;
  mHudIconTimer = -1;
  mFirecracker = false;
  mHandoverTimer = -1;
  mHandoverTarget = nullptr;
  mGiver = -1;
  mBeepTimer = 0;
  mSpin = false;
  for (int i = 0; i < RC_HINT_COUNT; ++i) {
    mHintTimers[i] = 0;
    mHintShown[i] = false;
  }
}

void RcCar::ResetStats() {
  mTimeInFirstPlace = mNumPickups = mNumPowerupAttacks = mBumps = 0;
}

// Takes over the powerup g, or drops the held one when g is GUID_BAD. releaseOld gives the old
// record back to the manager, and immediate skips the activation delay.
void RcCar::SetCurPowerup(GUID g, bool releaseOld, bool immediate, bool updateHud) {
  RcRace* race = Race();
  RcPowerupManager* powerups = Powerups();
  // A handover comes here with releaseOld false, because the record then belongs to the other car.
  // Clearing mFirecracker matters too: left set without a firecracker on board, it makes
  // UpdatePowerupTimers set off an explosion.
  if (g == GUID_BAD) {
    if (releaseOld && powerups != nullptr) powerups->ReleasePowerup(mCurPowerup);
    if (updateHud && race != nullptr) race->SetHudIcon(mSlot, -1, false);
    mCurPowerup = GUID_BAD;
    mFirecracker = false;
    return;
  }
  // A firecracker can't be swapped away by picking up something else. The newcomer is released
  // instead, so its record isn't left without a holder.
  if (IsFirecrackerOnboard()) {
    if (powerups != nullptr) powerups->ReleasePowerup(g);
    return;
  }
  if (releaseOld) {
    if (powerups != nullptr) powerups->ReleasePowerup(mCurPowerup);
    if (race != nullptr) race->SetHudIcon(mSlot, -1, false);
    mHudIconTimer = -1;
  }
  const RcPowerupType type = powerups != nullptr ? powerups->GetPowerupType(g) : RC_POWERUP_NONE;
  // A raised shield refuses a firecracker but lets the other types in.
  if (!IsShieldUp() || type != RC_POWERUP_FIRECRACKER) {
    mCurPowerup = g;
    // While the delay is zero or more, TransferFirecracker refuses to start and Render doesn't
    // draw the powerup. -1 makes it ready at once.
    mActivationDelay = immediate ? -1 : kActivationDelayMs;
    if (race != nullptr) race->SetHudIcon(mSlot, type, immediate);
    if (mController >= 0 && !immediate && race != nullptr && race->GetHumanCount() == 1) PlayHud(kReceivedHud);
    if (type == RC_POWERUP_FIRECRACKER) mFirecracker = true;
    ++mNumPickups;
  } else {
    PlayHud(kShieldRefusedHud);
  }
}

// Adds three charges to the whole part of the nitro, capped at the whole part of the maximum. With
// a maximum of 5, 1.4 becomes 4, and 2.6 becomes 5.
void RcCar::DoNitroRecharge() {
  const float whole = std::floor(mNitro) + 3.0f;
  const float top = std::floor(mNitroMax);
  mNitro = whole < top ? whole : top;
  if (mController >= 0) {
    PlayHud(kNitroHud);
    PlaySpeaker(kNitroSpeaker, kSpeakerVolume);
  }
}

// The race picks the target and this car only shows the launch. mEffectVariant selects the effect
// by name and is passed along so that the hit can match it.
void RcCar::UseZap() {
  if (RcRace* race = Race()) race->ZapCarInFront(this, mEffectVariant);
  char name[40];
  std::snprintf(name, sizeof name, "bk_rccar_zaplaunch_%d", mEffectVariant);
  DestroyEffect(mZapLaunchEffect, 0);
  mZapLaunchEffect = CreateEffect(name, GetActualPos());
  // The destruction is scheduled without clearing mZapLaunchEffect, so PlaceEffects can keep the
  // effect on the car for its last kZapLaunchMs.
  if (mZapLaunchEffect != GUID_BAD)
    if (PartFxManager* fx = Effects()) fx->DestroyPartFx(mZapLaunchEffect, kZapLaunchMs);
  if (mController >= 0) PlayHud(kZapLaunchHud);
  ++mNumPowerupAttacks;
}

// Works as UseZap does, but aims at the leader and identifies this car by slot instead of by
// pointer.
void RcCar::UseZapUpgrade() {
  if (RcRace* race = Race()) race->ZapLeadingCar(mSlot, mEffectVariant);
  char name[40];
  std::snprintf(name, sizeof name, "bk_rccar_zaplaunch_%d", mEffectVariant);
  DestroyEffect(mZapLaunchEffect, 0);
  mZapLaunchEffect = CreateEffect(name, GetActualPos());
  if (mZapLaunchEffect != GUID_BAD)
    if (PartFxManager* fx = Effects()) fx->DestroyPartFx(mZapLaunchEffect, kZapLaunchMs);
  if (mController >= 0) PlayHud(kZapLaunchHud);
  ++mNumPowerupAttacks;
}

// The receiving end of a zap. A shield stops all of it: effects, slowdown, rumble, camera interest
// and timer.
void RcCar::Zap(int zapperSlot, int zapperVariant) {
  if (IsShieldUp()) return;
  if (PartFx* e = Effect(mZappedEffect)) e->EnableEmitters(true, gRcCarsPowerupExplosionDuration);
  char name[40];
  // The variant is the zapper's, not this car's, so the hit looks like the launch it came from.
  std::snprintf(name, sizeof name, "bk_rccar_zap_%d", zapperVariant);
  DestroyEffect(mZapHitEffect, 0);
  mZapHitEffect = CreateEffect(name, GetActualPos());
  if (mZapHitEffect != GUID_BAD)
    if (PartFxManager* fx = Effects()) fx->DestroyPartFx(mZapHitEffect, kZapHitMs);
  // In the middle of a lane switch the speed is left alone and only a flag is set; otherwise the
  // car drops at once to a share of its target speed.
  if (IsSwitchingLanes())
    mStopAfterSwitch = true;
  else
    mSpeed.HardSpeedSet(kZapSpeedShare * mSpeed.GetTargetSpeed());
  if (mController >= 0) {
    if (Controller* c = Controller::Get(mController)) c->StartRumble(200, 0.5f);
    PlayHud(kZapHitHud);
    PlaySpeaker(kZapHitSpeaker, kSpeakerVolume);
  }
  if (RcRace* race = Race()) race->AddInterest(mSlot, zapperSlot, mSlot, gRcCarsInterestCamDuration, 1);
  mZapTimer = kZapMs;
}

void RcCar::UseShield() {
  // Shields add up: one used with 1000 ms left runs for 1000 ms plus kShieldMs.
  mShieldTimer = IsShieldUp() ? mShieldTimer + kShieldMs : kShieldMs;
  PlayHud(kShieldHud);
}

// Drops the tornado on the lane ahead of the car. When the patch list is full, no patch is added.
void RcCar::UseTornado() {
  const RcTrack* track = Track();
  if (track == nullptr || mPatches == nullptr) return;
  const RcLanePos ahead = track->GetLanePos(mLanePos, kDropDistance);
  if (mPatches->GetCount() < RcPatchManager::kMaxPatches)
    mPatches->AddPatch(ahead.mPos, kDropRadius, kTornadoMs, RC_PATCH_TORNADO, mSlot);
}

void RcCar::UseThumbTacks() {
  const RcTrack* track = Track();
  if (track == nullptr || mPatches == nullptr) return;
  RcLanePos behind = track->GetLanePos(mLanePos, -kDropDistance);
  // The position comes from the lane, kDropDistance behind the car, and is then raised a little.
  behind.mPos.y += 0.05f;
  if (mPatches->GetCount() < RcPatchManager::kMaxPatches)
    mPatches->AddPatch(behind.mPos, kDropRadius, kThumbTacksMs, RC_PATCH_THUMBTACKS, mSlot);
  ++mNumPowerupAttacks;
  if (mController >= 0) PlayHud(kThumbTacksHud);
}

// Tries one side first and the other only if that is blocked. With both blocked the car stays in
// its lane, where UpdatePatches has already brought its speed to zero.
void RcCar::DoTornado() {
  if (CanSwitchLanes(true))
    SwitchLanes(true);
  else if (CanSwitchLanes(false))
    SwitchLanes(false);
}

// Only starts the handover; UpdatePowerupTimers moves the firecracker when the countdown ends. The
// target is kept as a plain pointer, so that car has to outlive the countdown. A handover already
// under way is not replaced.
void RcCar::TransferFirecracker(RcCar* other) {
  if (other == nullptr || mActivationDelay >= 0 || other->IsDeactivated() || other->IsShieldUp() ||
      mHandoverTimer >= 0)
    return;
  mHandoverTimer = kHandoverMs;
  mHandoverTarget = other;
  ++mNumPowerupAttacks;
}

// Clears mFirecracker first, because UpdatePowerupTimers calls this whenever the flag is set with
// no firecracker on board, and a flag left standing would set it off again on the next update.
void RcCar::ExplodeFirecracker() {
  mFirecracker = false;
  DestroyEffect(mExplosionEffect, 0);
  mExplosionEffect = CreateEffect("bk_rccar_firecracker1", GetActualPos());
  // The effect is disabled after the explosion time and destroyed kExplosionTailMs later. The
  // handle stays valid meanwhile, so the explosion moves with the car.
  if (mExplosionEffect != GUID_BAD)
    if (PartFxManager* fx = Effects())
      fx->DisableAndDestroyPartFx(mExplosionEffect, gRcCarsPowerupExplosionDuration,
                                  gRcCarsPowerupExplosionDuration + kExplosionTailMs);
  if (mController >= 0)
    if (Controller* c = Controller::Get(mController)) c->StartRumble(gRcCarsPowerupExplosionDuration, 0.1f);
  if (RcPowerupManager* powerups = Powerups()) powerups->ClearFirecrackerFlag();
  mSpinTimer = kExplosionSpinMs;
  mGiver = -1;
  mSpin = true;
  if (RcRace* race = Race()) race->SetHudIcon(mSlot, -1, false);
  if (mController >= 0) {
    PlayHud(kExplosionHud);
    PlaySpeaker(kExplosionSpeaker, kSpeakerVolume);
  }
}

// The beeps speed up as the fuse burns: the gap is the share of life left, out of 1000 ms. With
// 5000 of 10000 ms left it is 500 ms, and it never falls below kMinBeepMs. Without a lit
// firecracker it is 1000 ms.
int RcCar::GetFirecrackerBeepInterval() const {
  RcPowerupManager* powerups = Powerups();
  const RcPowerup* p = powerups != nullptr ? powerups->GetRecord(mCurPowerup) : nullptr;
  if (p == nullptr || p->mType != RC_POWERUP_FIRECRACKER || p->mEffect == GUID_BAD || p->mDuration <= 0) return 1000;
  // The product is taken in 64 bits, since a life above about 2.1 million ms times 1000 would
  // overflow an int.
  const int interval = static_cast<int>(static_cast<long long>(p->mLife) * 1000 / p->mDuration);
  return interval < kMinBeepMs ? kMinBeepMs : interval;
}

// An earlier pickup effect is cut off at once, so a car has at most one; the new one keeps its
// handle and follows the car until it is destroyed.
void RcCar::TriggerPickupEffect() {
  DestroyEffect(mPickupEffect, 0);
  mPickupEffect = CreateEffect("bk_rccar_pickup", GetActualPos());
  if (mPickupEffect != GUID_BAD)
    if (PartFxManager* fx = Effects()) fx->DestroyPartFx(mPickupEffect, kPickupEffectMs);
}

void RcCar::Honk() {
  if (mController < 0) return;
  PlayHud(kHornHud + mController);
  PlaySpeaker(kHornSpeaker + mController, kSpeakerVolume);
}

// Restarts the wait for one hint and takes it off the screen if it is up. While a hint is marked
// as shown, UpdateHints brings up no other.
void RcCar::ClearHintTimer(int type) {
  mHintTimers[type] = 0;
  if (!mHintShown[type]) return;
  if (RcRace* race = Race()) race->ShowHint(mSlot, false, type);
  mHintShown[type] = false;
}

void RcCar::UpdateHints(int ms) {
  RcRace* race = Race();
  if (race == nullptr || race->GetState() != RcRace::kRacingState) return;
  bool anyShown = false;
  for (bool shown : mHintShown) anyShown = anyShown || shown;
  // The timers run on even while a hint is showing, so another may be due as soon as that one is
  // cleared.
  for (int type = 0; type < RC_HINT_COUNT; ++type) mHintTimers[type] += ms;
  if (anyShown) return;
  const RcPowerupType held = GetCurPowerupType();
  // The lowest type past its limit wins, and one hint at most comes up per call.
  for (int type = 0; type < RC_HINT_COUNT; ++type) {
    if (mHintTimers[type] <= kHintLimits[type]) continue;
    // The powerup hint needs a held powerup other than a firecracker or nitro. Its timer isn't
    // reset when skipped, so the hint can appear as soon as a fitting powerup is held.
    if (type == RC_HINT_POWERUP &&
        (held == RC_POWERUP_NONE || held == RC_POWERUP_FIRECRACKER || held == RC_POWERUP_NITRO))
      continue;
    mHintTimers[type] = 0;
    race->ShowHint(mSlot, true, type);
    for (int t = 0; t < RC_HINT_COUNT; ++t) mHintShown[t] = t == type;
    return;
  }
}

// Runs the countdowns in a fixed order: activation, HUD icon, handover, explosion, beep. The
// handover has to be settled before the explosion test, which compares mFirecracker with what is
// really on board.
void RcCar::UpdatePowerupTimers(int ms) {
  RcRace* race = Race();
  RcPowerupManager* powerups = Powerups();
  if (mActivationDelay >= 0) {
    mActivationDelay -= ms;
    if (mActivationDelay < 0) {
      const RcPowerupType type = GetCurPowerupType();
      if (type == RC_POWERUP_FIRECRACKER) {
        // The fuse effect is kept in the powerup's record and not in the car, so it goes along in
        // a handover and the new holder's PlaceEffects moves it.
        if (RcPowerup* p = powerups != nullptr ? powerups->GetRecord(mCurPowerup) : nullptr)
          p->mEffect = CreateEffect("bk_rccar_fireworkfuse", GetActualPos() + hmVector3(0.0f, 0.25f, 0.0f));
      } else if (type == RC_POWERUP_NITRO) {
        // Nitro isn't held for later use: it turns into charge as soon as the delay ends and its
        // record is released. The icon stays up for kHudIconMs more.
        DoNitroRecharge();
        mHudIconTimer = kHudIconMs;
        if (powerups != nullptr) powerups->ReleasePowerup(mCurPowerup);
        if (mController >= 0) {
          if (race != nullptr && race->GetHumanCount() == 1) PlayHud(kNitroReadyHud);
          PlaySpeaker(kNitroReadySpeaker, kSpeakerVolume);
        }
      }
      mActivationDelay = -1;
    }
  }
  if (mHudIconTimer >= 0) {
    mHudIconTimer -= ms;
    if (mHudIconTimer < 0) {
      if (race != nullptr) race->SetHudIcon(mSlot, -1, false);
      mHudIconTimer = -1;
    }
  }
  if (mHandoverTimer >= 0) {
    mHandoverTimer -= ms;
    // The firecracker must still be on board when the countdown ends, as it may have run out
    // meanwhile.
    if (mHandoverTimer <= 0 && IsFirecrackerOnboard() && mHandoverTarget != nullptr) {
      RcCar* other = mHandoverTarget;
      const GUID g = mCurPowerup;
      // The target's own powerup has to go first. If it were a firecracker, SetCurPowerup would
      // keep that one and release the one being handed over.
      if (other->mCurPowerup != GUID_BAD) {
        if (powerups != nullptr) powerups->ReleasePowerup(other->mCurPowerup);
        other->mCurPowerup = GUID_BAD;
        other->mFirecracker = false;
      }
      // Immediate, so the receiver has no activation delay to wait out before passing the
      // firecracker on.
      other->SetCurPowerup(g, true, true, true);
      other->mGiver = mSlot;
      Audio* audio = Audio::Instance();
      if (other->mController < 0) {
        other->mBadPowerup = true;
        if (audio != nullptr) audio->StopSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound));
      } else if (audio != nullptr) {
        // One fuse sound serves the whole race: if it is already playing it is moved to the new
        // holder's direction and volume instead of being started twice. Handing over to a car
        // without a controller stops it.
        if (!audio->IsSFXActive(static_cast<AUDIOKRENTBESFX>(kFuseSound)))
          audio->StartSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound), mAzimuth, mVolume);
        else
          audio->UpdateSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound), other->mAzimuth, other->mVolume, 0);
      }
      // Clears this car's side without releasing the record, which the other car now holds.
      SetCurPowerup(GUID_BAD, false, false, true);
      mGiver = -1;
      const RcPowerup* p = powerups != nullptr ? powerups->GetRecord(g) : nullptr;
      // With one human the camera interest lasts for the life left, the explosion and 200 ms more.
      // A life of 4000 ms gives 4200 ms plus the explosion time. With several humans a fixed
      // duration is used.
      int duration = (p != nullptr ? p->mLife : 0) + gRcCarsPowerupExplosionDuration + 200;
      if (race != nullptr && race->GetHumanCount() > 1) duration = gRcCarsInterestCamDuration;
      if (race != nullptr) {
        race->AddInterest(mSlot, mSlot, other->mSlot, duration, 4);
        race->AddInterest(other->mSlot, mSlot, other->mSlot, duration, 4);
      }
      mHandoverTarget = nullptr;
      mFirecracker = false;
      mHandoverTimer = -1;
    } else if (mHandoverTimer <= 0) {
      mHandoverTarget = nullptr;
      mHandoverTimer = -1;
    }
  }
  // The record ran out in the powerup manager: it goes off.
  if (mFirecracker && !IsFirecrackerOnboard()) ExplodeFirecracker();
  // A car that has finished stops beeping, but its other timers above still run.
  if (!mFinished) {
    if (IsFirecrackerOnboard()) {
      mBeepTimer -= ms;
      if (mBeepTimer <= 0) {
        const int interval = GetFirecrackerBeepInterval();
        // The gap is worked out anew at each beep, and the same figure sets the volume.
        mBeepTimer = interval;
        PlaySpeaker(kBeepSpeaker, GetBeepVolume(interval));
      }
    } else {
      mBeepTimer = 0;
    }
  }
}

// Applies every patch the car stands in, so several can act in one update. A used patch is only
// flagged with mDone; nothing is taken out of the list during the loop.
void RcCar::UpdatePatches() {
  if (mPatches == nullptr) return;
  RcRace* race = Race();
  for (int i = 0; i < mPatches->GetCount(); ++i) {
    RcPatch* p = mPatches->GetPatch(i);
    if (!p->IsInPatch(mPos, mSlot)) continue;
    switch (p->mType) {
      case RC_PATCH_TORNADO:
        // A shielded car passes without setting mDone, which leaves the patch in place for others.
        if (IsShieldUp()) break;
        mSpeed.HardSpeedSet(0.0f);
        DoTornado();
        p->mDone = true;
        break;
      case RC_PATCH_THUMBTACKS:
        if (IsShieldUp()) break;
        if (race != nullptr) {
          // Both sides are registered: the victim's slot and that of the car that dropped the
          // tacks, with different last arguments.
          race->AddInterest(mSlot, p->mOwner, mSlot, gRcCarsInterestCamDuration, 3);
          race->AddInterest(p->mOwner, p->mOwner, mSlot, gRcCarsInterestCamDuration, 2);
        }
        mSpinTimer = kSpinMs;
        if (mController >= 0)
          if (Controller* c = Controller::Get(mController)) c->StartRumble(200, 0.75f);
        if (Audio* a = Audio::Instance()) a->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kThumbTacksHitHud), 0, 100);
        p->mDone = true;
        break;
      // Strips are never used up and ignore the shield. They act again on each update the car is
      // on them, renewing their emitter time and switching off the opposite effect.
      case RC_PATCH_ACCELERATE:
        mSpeed.EnterAccelStrip();
        if (PartFx* e = Effect(mAccelEffect)) e->EnableEmitters(true, kAccelEffectMs);
        if (PartFx* e = Effect(mDecelEffect)) e->EnableEmitters(false);
        break;
      case RC_PATCH_DECELERATE:
        mSpeed.EnterDecelStrip();
        if (PartFx* e = Effect(mDecelEffect)) e->EnableEmitters(true, kDecelEffectMs);
        if (PartFx* e = Effect(mAccelEffect)) e->EnableEmitters(false);
        break;
      default: break;
    }
  }
}

// Makes the lasting effects once and leaves most of them silent until something switches their
// emitters on. Explosions, zaps and pickups are made when they happen, so their handles start as
// GUID_BAD.
void RcCar::CreateEffects() {
  const hmVector3 at = mPos;
  mAccelEffect = CreateEffect("bk_rccar_accel", at);
  mDecelEffect = CreateEffect("bk_rccar_decel", at);
  mZappedEffect = CreateEffect("bk_rccar_zapped", at);
  mNitrousEffect = CreateEffect("bk_rccar_nitrous", at);
  for (GUID* g : {&mAccelEffect, &mDecelEffect, &mZappedEffect, &mNitrousEffect})
    if (PartFx* e = Effect(*g)) e->EnableEmitters(false);
  mShieldEffect = CreateEffect("bk_rccar_powerup_shield", at);
  // The shield is switched through mEnabled and not its emitters, because PlaceEffects sets that
  // flag from IsShieldUp.
  if (PartFx* e = Effect(mShieldEffect)) e->mEnabled = false;
  char name[40];
  std::snprintf(name, sizeof name, "bk_rccar_trail%d", mEffectVariant);
  mTrailEffect = CreateEffect(name, at);
  if (!mNoDust)
    for (int w = 2; w < kNumWheels; ++w) {
      mWheelDust[w] = CreateEffect("bk_rccar_dust", at);
      if (PartFx* e = Effect(mWheelDust[w])) e->EnableEmitters(false);
    }
  mPickupEffect = mExplosionEffect = mZapHitEffect = mZapLaunchEffect = GUID_BAD;
  mBackSpark = mLeftSpark = mRightSpark = GUID_BAD;
}

// Looking each handle up first drops the stale ones, so only living effects are destroyed. The
// fuse isn't among them, as it belongs to the powerup's record.
void RcCar::DestroyEffects() {
  for (GUID* g : {&mAccelEffect, &mDecelEffect, &mZappedEffect, &mNitrousEffect, &mShieldEffect, &mTrailEffect,
                  &mPickupEffect, &mExplosionEffect, &mZapHitEffect, &mZapLaunchEffect, &mBackSpark, &mLeftSpark,
                  &mRightSpark})
    if (Effect(*g) != nullptr) DestroyEffect(*g, 0);
  for (GUID& g : mWheelDust)
    if (Effect(g) != nullptr) DestroyEffect(g, 0);
}

// Changes mEnabled alone and leaves the emitter switches to the code that starts each effect.
void RcCar::EnableParticleEffects(bool on) {
  for (GUID* g : {&mAccelEffect, &mDecelEffect, &mZappedEffect, &mNitrousEffect, &mTrailEffect, &mPickupEffect,
                  &mExplosionEffect, &mZapHitEffect, &mZapLaunchEffect, &mBackSpark, &mLeftSpark, &mRightSpark})
    if (PartFx* e = Effect(*g)) e->mEnabled = on;
  for (GUID& g : mWheelDust)
    if (PartFx* e = Effect(g)) e->mEnabled = on;
  // The shield shows only while it runs.
  if (PartFx* e = Effect(mShieldEffect); e != nullptr && !on) e->mEnabled = false;
}

// Moves the living effects to the car. It reads mBodyRenderMatrix, so that has to be up to date
// first, and it leaves mFirecrackerMatrix ready for Render.
void RcCar::PlaceEffects() {
  const hmVector3 at = GetActualPos();
  const hmVector3 dir = mVehicle->GetDir();
  for (int w = 2; w < kNumWheels; ++w)
    if (PartFx* e = Effect(mWheelDust[w])) {
      const hmMatrix4 m = mVehicle->GetWheelRenderMat(w);
      e->SetPos(hmVector3(m(3, 0), m(3, 1) - 0.05f, m(3, 2)));
    }
  for (GUID* g : {&mZappedEffect, &mPickupEffect, &mExplosionEffect, &mZapHitEffect, &mZapLaunchEffect})
    if (PartFx* e = Effect(*g)) e->SetPos(at);
  for (GUID* g : {&mAccelEffect, &mDecelEffect})
    if (PartFx* e = Effect(*g)) {
      e->SetPos(at);
      e->SetDir(dir);
    }
  if (PartFx* e = Effect(mTrailEffect)) {
    e->SetPos(at);
    const float target = mSpeed.GetTargetSpeed();
    // The trail grows with the share of target speed reached, less 0.3: nothing up to 30 percent,
    // 0.2 at half speed. A target of zero is caught before the division.
    e->SetScale(hmfClamp(target > 0.0f ? mSpeed.GetSpeed() / target - 0.3f : 0.0f, 0.0f, 1.0f));
  }
  if (PartFx* e = Effect(mNitrousEffect)) {
    e->SetPos(Carry(mModelType == RC_VEHICLE_BUGGY ? kNitroBuggyOffset : kNitroOffset, mBodyRenderMatrix));
    e->SetDir(dir);
  }
  if (PartFx* e = Effect(mShieldEffect)) {
    e->SetPos(at);
    e->mEnabled = IsShieldUp();
  }
  if (PartFx* e = Effect(mBackSpark)) e->SetPos(Carry(kSparkBackPos, mBodyRenderMatrix));
  if (PartFx* e = Effect(mLeftSpark)) e->SetPos(Carry(kSparkLeftPos, mBodyRenderMatrix));
  if (PartFx* e = Effect(mRightSpark)) e->SetPos(Carry(kSparkRightPos, mBodyRenderMatrix));
  // The carried firecracker and its fuse.
  const bool buggy = mModelType == RC_VEHICLE_BUGGY;
  hmMatrix4 offset;
  hmSetIdentity(offset);
  const hmVector3& fp = buggy ? kFirecrackerBuggyPos : kFirecrackerPos;
  offset(3, 0) = fp.x;
  offset(3, 1) = fp.y;
  offset(3, 2) = fp.z;
  // The offset stands on the left, so the firecracker is shifted in the car's own space before the
  // body matrix turns and places it.
  hmMult(offset, mBodyRenderMatrix, mFirecrackerMatrix);
  RcPowerupManager* powerups = Powerups();
  RcPowerup* p = powerups != nullptr ? powerups->GetRecord(mCurPowerup) : nullptr;
  if (p != nullptr && p->mType == RC_POWERUP_FIRECRACKER && p->mDuration > 0)
    if (PartFx* fuse = Effect(p->mEffect)) {
      // With 7500 of 10000 ms left, burnt is 0.25: the scale becomes 0.825 and the fuse has moved
      // a quarter of the way from its start to its end point. The scale reaches its cap of 3 at
      // about 91 percent burnt.
      const float burnt = 1.0f - static_cast<float>(p->mLife) / static_cast<float>(p->mDuration);
      fuse->SetScale(hmfClamp(3.3f * burnt, 0.0f, 3.0f));
      const hmVector3& a = buggy ? kFuseBuggyStartPos : kFuseStartPos;
      const hmVector3& b = buggy ? kFuseBuggyEndPos : kFuseEndPos;
      fuse->SetPos(Carry(a + (b - a) * burnt, mBodyRenderMatrix));
    }
}

// Drops a ray from each corner of the car's box, so the shadow follows the ground and not the tilt
// of the body.
void RcCar::UpdateShadow() {
  const float x = mHalfExtents.x, z = mHalfExtents.z;
  const hmVector3 corners[4] = {{-x, 0, z}, {x, 0, z}, {-x, 0, -z}, {x, 0, -z}};
  const hmMatrix4 body = mVehicle->GetBodyMat();
  PhysicsManager* physics = Race() != nullptr ? Race()->GetPhysicsManager() : nullptr;
  for (int i = 0; i < 4; ++i) {
    const hmVector3 c = Carry(corners[i], body);
    // The ray starts above the corner, so a corner slightly under the surface still finds the
    // ground.
    const hmVector3 from = c + hmVector3(0.0f, 0.25f, 0.0f);
    const hmVector3 to = from - hmVector3(0.0f, 10.0f, 0.0f);
    float fraction = 0.0f;
    // Without a hit the corner itself is used. On a hit the fraction runs along the 10 unit ray:
    // 0.05 is 0.5 below the start, which is 0.25 below the corner.
    hmVector3 ground = c;
    if (physics != nullptr && physics->CastRay(&from, &to, kGroundFilter, &fraction)) ground = from + (to - from) * fraction;
    // Lifted slightly so the shadow doesn't lie in the same plane as the ground and flicker.
    ground.y += 0.03f;
    mShadowCorners[i] = RcRenderingPos(ground);
  }
  // The last two corners are swapped to go round the outline; in array order the sides would
  // cross.
  if (RcRace* race = Race())
    race->AddShadow(mShadowCorners[0], mShadowCorners[1], mShadowCorners[3], mShadowCorners[2], RC_SHADOW_CAR);
}

void RcCar::UpdateWheels() {
  // The turn per call follows the speed but is capped either way, at 10 times kMaxWheelTurn in
  // speed.
  const float turn = hmfClamp(0.1f * GetSpeed(), -kMaxWheelTurn, kMaxWheelTurn);
  for (int w = 0; w < kNumWheels; ++w) {
    mWheelSpin[w] -= turn;
    const hmMatrix4 r = mVehicle->GetWheelRenderMat(w);
    // Only the third axis and the position are taken from the physics wheel. The other two axes
    // are rebuilt from world up, which drops the wheel's physical roll so that mWheelSpin alone
    // turns it. An axis of (0, 0, 1) gives side (1, 0, 0) and up (0, 1, 0).
    const hmVector3 t = Normalised(hmVector3(r(2, 0), r(2, 1), r(2, 2)));
    const hmVector3 side = Normalised(Cross(hmVector3(0.0f, 1.0f, 0.0f), t));
    const hmVector3 up = Normalised(Cross(t, side));
    hmMatrix4 frame;
    hmSetIdentity(frame);
    const hmVector3 rows[3] = {side, up, t};
    for (int k = 0; k < 3; ++k) {
      frame(k, 0) = rows[k].x;
      frame(k, 1) = rows[k].y;
      frame(k, 2) = rows[k].z;
    }
    frame(3, 0) = r(3, 0);
    frame(3, 1) = r(3, 1);
    frame(3, 2) = r(3, 2);
    hmMatrix4 spin, flip, fs;
    hmMatrix4RotationZ(mWheelSpin[w], spin);
    // One wheel model serves both sides, so wheels 1 and 3 are turned half round to face the other
    // way.
    if (w == 1 || w == 3)
      hmMatrix4RotationY(3.1415927f, flip);
    else
      hmSetIdentity(flip);
    // The flip comes before the spin, so all wheels roll the same way; the other order would
    // reverse wheels 1 and 3.
    hmMult(flip, spin, fs);
    hmMult(fs, frame, mWheelMatrices[w]);
  }
}

// Fills the shared table once for all cars. Without an asset manager it returns with mLoaded still
// false, so a later call can try again.
void RcCar::LoadModels() {
  if (mLoaded) return;
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  if (assets == nullptr) return;
  void* textures = assets->GetLoadedTexture("rccar.gsh", nullptr);
  char file[64];
  for (int type = 0; type < RC_VEHICLE_COUNT; ++type) {
    RcCarAssets& a = mAssets[type];
    a = RcCarAssets{};
    std::snprintf(file, sizeof file, "%sbody.o", RcCarModelFilenames[type]);
    for (int v = 0; v < RcCarAssets::kMaxVariants; ++v) {
      VornGL::Model* model = assets->GetLoadedModel(file, nullptr, v);
      // The first missing variant ends the list, so the filled entries have no gaps and
      // mNumVariants can serve as a modulus in Render.
      if (model == nullptr) break;
      if (textures != nullptr) model->SetTextures(static_cast<const char*>(textures));
      auto* cached = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool),
                          MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
      if (cached == nullptr) break;
      cached->mModel = model;
      cached->SetScaleMatrix();
      a.mBodies[v] = model;
      a.mCachedBodies[v] = cached;
      a.mNumVariants = v + 1;
    }
    std::snprintf(file, sizeof file, "%sbody_shadow.o", RcCarModelFilenames[type]);
    a.mShadow = assets->GetLoadedModel(file, nullptr, 0);
    std::snprintf(file, sizeof file, "%swheel.gsh", RcCarModelFilenames[type]);
    void* wheelTextures = assets->GetLoadedTexture(file, nullptr);
    std::snprintf(file, sizeof file, "%swheel.o", RcCarModelFilenames[type]);
    if (VornGL::Model* wheel = assets->GetLoadedModel(file, nullptr, 0)) {
      if (wheelTextures != nullptr) wheel->SetTextures(static_cast<const char*>(wheelTextures));
      a.mWheel = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM)
          Ren::CachedModel;
      if (a.mWheel != nullptr) {
        a.mWheel->mModel = wheel;
        a.mWheel->SetScaleMatrix();
      }
    }
  }
  mLoaded = true;
}

// Deletes the cached wrappers made by LoadModels but not the models inside them, which came from
// the asset manager. Clearing the entries and mLoaded allows another load.
void RcCar::UnloadModels() {
  for (RcCarAssets& a : mAssets) {
    for (Ren::CachedModel*& c : a.mCachedBodies) {
      delete c;
      c = nullptr;
    }
    delete a.mWheel;
    a = RcCarAssets{};
  }
  mLoaded = false;
}

// Draws from the matrices that UpdateWheels and PlaceEffects left behind. A deactivated car is
// skipped unless it belongs to controller 0.
void RcCar::Render(Ren::SceneContext&) {
  if (!mInitialized || (mDeactivated && mController != 0)) return;
  const RcCarAssets& a = mAssets[mModelType];
  // Wraps the colour into the variants that loaded: colour 5 with three variants uses 2. With none
  // loaded, entry 0 is null and no body is drawn.
  const int variant = a.mNumVariants > 0 ? mColourVariant % a.mNumVariants : 0;
  if (Ren::CachedModel* body = a.mCachedBodies[variant]) body->Draw(mBodyRenderMatrix, true);
  if (a.mWheel != nullptr)
    for (const hmMatrix4& m : mWheelMatrices) a.mWheel->Draw(m, true);
  // A powerup still in its activation delay isn't drawn on the car.
  if (mActivationDelay < 0)
    if (RcPowerupManager* powerups = Powerups())
      powerups->RenderPowerup(mCurPowerup, mFirecrackerMatrix, static_cast<RcCarVehicleType>(mModelType));
}
