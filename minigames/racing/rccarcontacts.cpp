// The car's answers to its contacts: bouncing back off blocking bodies and
// the response to another car.
#include "audio/game/Audio.h"
#include "effects/partfxmanager.h"
#include "input/controller.h"
#include "minigames/racing/rccar.h"

namespace {

constexpr int kBumpSound = 29;     // game sound: two cars touching
constexpr int kBumpSpeaker = 18;   // speaker sound of the same
constexpr float kDeg = 0.017453292f;

}  // namespace

void RcCar::WarpBack() {
  // A running timer makes repeated touches harmless to the speed, which is set only once per
  // bounce.
  if (mWarpBackTimer > 0) return;
  mSpeed.HardSpeedSet(-7.5f);
  mCollisionKind = RC_COLLISION_WARPED;
  mWarpBackTimer = 100;
}

void RcCar::SetCollisionFromOtherCar(hmVector3 otherPos, float, int push, int otherSlot) {
  mSinceContact = 0;
  mLastBumper = otherSlot;
  // A slot outside 0 to 7 has no cooldown entry and counts as fresh; testing the range first also
  // protects the array index.
  const bool fresh = otherSlot < 0 || otherSlot >= kMaxCars || mContactCooldown[otherSlot] <= 0;
  if (mSwitchTime > 0 && fresh) ++mBumps;
  const hmAngle toOther(otherPos - mPos);
  // The bearing is relative to the car's nose and grows to the left: heading 90 degrees with the
  // other car at 150 gives 60, a hit on the left.
  const hmAngle a = toOther - mHeading;
  PartFxManager* fx = gPartFxManager;
  // This range runs through zero; what the tests leave over, around 150 to 210 degrees, is a hit
  // from behind.
  if (a.IsBetween(330.0f * kDeg, 30.0f * kDeg, false)) {
    mCollisionKind = RC_COLLISION_AHEAD;
    mSpeed.SpeedChangeFromCollision(-1.0f);
    if (fresh) ++mBumps;
  } else if (a.IsBetween(30.0f * kDeg, 150.0f * kDeg, false) || a.IsBetween(210.0f * kDeg, 330.0f * kDeg, false)) {
    mCollisionKind = a.IsBetween(30.0f * kDeg, 150.0f * kDeg, false) ? RC_COLLISION_LEFT : RC_COLLISION_RIGHT;
    // A car that must give way loses speed, one that holds its lane gains some.
    mSpeed.SpeedChangeFromCollision(push != 0 ? -0.25f : 0.25f);
    // With a maximum of 5, a nitro of 4.5 ends at 5, not 5.5.
    if (fresh) mNitro = hmfClamp(mNitro + 1.0f, 0.0f, mNitroMax);
    if (fresh && fx != nullptr) {
      const GUID spark = fx->CreatePartFx("bk_sparks_side_hit", mPos, mHeading.AsDir());
      fx->DestroyPartFx(spark, 2000);
    }
  } else {
    mCollisionKind = RC_COLLISION_BEHIND;
    mSpeed.SpeedChangeFromCollision(0.5f);
    if (fresh && fx != nullptr) {
      const GUID spark = fx->CreatePartFx("bk_sparks_back_hit", mPos, mHeading.AsDir());
      fx->DestroyPartFx(spark, 2000);
    }
  }
  // A stale touch has changed kind and speed by now, but it neither pushes the car nor renews the
  // cooldown, so cars that keep rubbing count again once it runs out.
  if (!fresh) return;
  if (push == -1) SwitchLanes(true);
  if (push == 1) SwitchLanes(false);
  if (otherSlot >= 0 && otherSlot < kMaxCars) mContactCooldown[otherSlot] = kContactCooldownMs;
  if (mController >= 0) {
    if (Controller* c = Controller::Get(mController)) c->StartRumble(200, 1.0f);
    if (Audio* audio = Audio::Instance()) {
      audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(kBumpSound), mAzimuth, mVolume);
      audio->PlaySFX(mController, static_cast<AUDIOWIIMOTESFX>(kBumpSpeaker), 4096);
    }
  }
}
