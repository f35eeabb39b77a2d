/*
 * Flies the wallball between the players and the wall, and draws it. A launch turns a speed level,
 * a direction and a power fraction into a velocity, then predicts where the ball will cross the
 * play line. Each update moves the ball, bounces it off wall, sides and ground, and starts the
 * matching effects and sounds. Physics runs in court coordinates, and a world position is derived
 * from them for drawing and audio. A held or warped ball is not moved by the update, and a held
 * one takes its world position from the hand's matrix.
 */
#include "minigames/court/wallball.h"

#include <cmath>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballcourt.h"
#include "minigames/court/wallballpowerups.h"
#include "world/worldcameraview.h"

// Indexed by speed level. The power fraction blends the two x tables, which differ only in the
// first entry: a fraction of 0.5 gives 8.575 there and changes nothing at the other levels.
const float Wallball::kWallballThrowSpeedMinX[kNumSpeeds] = {7.1f, 11.75f, 12.75f, 13.75f};
const float Wallball::kWallballThrowSpeedMaxX[kNumSpeeds] = {10.05f, 11.75f, 12.75f, 13.75f};
// The last entry is also the cap when ComputeFinalYPos raises a launch that would arrive too low.
const float Wallball::kWallballThrowSpeedYAlt2[kNumSpeeds] = {4.6f, 5.1f, 5.6f, 6.0f};

namespace {

constexpr float kR = Wallball::kWallballBallRadius;
// Added, not subtracted, in the flight formulas, so they need it to be negative.
constexpr float kG = Wallball::kGravity;
constexpr float kL = WallballCourt::kWallballCourtLength / 2.0f;  // the wall face
constexpr float kW = WallballCourt::kWallballCourtWidth / 2.0f;   // the sides
constexpr float kX = WallballCourt::kPlayLineX;
constexpr float kTwoPi = 6.28318531f;
constexpr float kLobFirstFactor = 1.1f, kLobFactorStep = 0.1f;
constexpr int kImpactMs = 2000, kHitImpactMs = 2500;

float WrapAngle(float a) {
  a = std::fmod(a, kTwoPi);
  return a < 0.0f ? a + kTwoPi : a;
}

// The later root of y + vy T + g T^2 / 2 = h (the downward crossing of h).
float LaterRoot(float y, float vy, float h) {
  // With g -10, y 1, vy 4 and h 0, d is 36 and the root is (-4 - 6) / -10 = 1.0 s. If the ball
  // never reaches h, d is clamped to 0 and the result is the time of the peak.
  const float d = vy * vy - 2.0f * kG * (y - h);
  const float s = std::sqrt(d > 0.0f ? d : 0.0f);
  return (-vy - s) / kG;
}

// The caller owns the wrapper, and UnInitialize deletes it. A model that failed to load gives
// null, which the users of the wrapper check for.
Ren::CachedModel* NewCachedModel(VornGL::Model* model) {
  if (model == nullptr) return nullptr;
  auto* cached = new ("Ren::CachedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
  if (cached == nullptr) return nullptr;
  cached->mModel = model;
  cached->SetScaleMatrix();
  return cached;
}

}  // namespace

void WallballShadowRenderEntity::Draw(Ren::SceneContext&) {
  if (mModel != nullptr) mModel->Draw(mMatrix, true);
}

Wallball::Wallball(MGWallball* game, WallballPowerupManager* powerups) : mGame(game), mPowerups(powerups) {
  hmSetIdentity(mHoldMatrix);
  hmSetIdentity(mRenderMatrix);
}

Wallball::~Wallball() { UnInitialize(); }

void Wallball::Initialize(const WallballCourt* court) {
  mCourt = court;
  // A second initialisation first releases the old models and shadow entity, which would otherwise
  // leak and leave the old entity in the shadow scene.
  if (mInitialized) UnInitialize();
  if (AssetManager* assets = AssetManager::sAssetManagerInstance) {
    void* textures = assets->GetLoadedTexture("wallball.gsh", nullptr);
    VornGL::Model* model = assets->GetLoadedModel("wallball.o", nullptr, 0);
    VornGL::Model* shadow = assets->GetLoadedModel("wallball_shadow.o", nullptr, 0);
    if (model != nullptr && textures != nullptr) model->SetTextures(static_cast<const char*>(textures));
    mModel = NewCachedModel(model);
    mShadowModel = NewCachedModel(shadow);
  }
  if (mShadowModel != nullptr) {
    mShadowEntity = new ("Minigame::WallballShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
        WallballShadowRenderEntity(mShadowModel);
    Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
    if (mShadowEntity != nullptr && shadows != nullptr && shadows->GetShadowScene() != nullptr)
      shadows->GetShadowScene()->AddEntity(0, mShadowEntity);
  }
  hmSetIdentity(mHoldMatrix);
  // The centre rests one radius above the ground, so the ball just touches it.
  mInitialPos = hmVector3(0.0f, kR, 0.0f);
  mPos = mInitialPos;
  // The world position must be current before the render matrix is built from it below.
  UpdateWorldPos();
  SetVisibility(false);
  CalculateRenderMatrix();
  mInitialized = true;
}

void Wallball::UnInitialize() {
  if (!mInitialized) return;
  if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mTrail, 0);
  mTrail = GUID_BAD;
  // The entity leaves the shadow scene before it is deleted, so the scene keeps no dangling
  // pointer. It goes before the shadow model because it draws through that model.
  if (mShadowEntity != nullptr) {
    Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
    if (shadows != nullptr && shadows->GetShadowScene() != nullptr)
      shadows->GetShadowScene()->RemoveEntity(0, mShadowEntity);
    delete mShadowEntity;
    mShadowEntity = nullptr;
  }
  delete mModel;
  delete mShadowModel;
  mModel = mShadowModel = nullptr;
  mInitialized = false;
}

void Wallball::UpdateWorldPos() {
  if (mCourt != nullptr)
    mWorldPos = mCourt->ToWorld(mPos);
  else
    mWorldPos = mPos;
}

void Wallball::PlayGameSound(int sfx) const {
  // The azimuth is the one stored by the latest Update, so a sound played at launch still uses the
  // ball's earlier direction.
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), mAzimuth, 100);
}

void Wallball::LaunchBall(const hmVector3& start, WallballSpeed speed, const hmVector3& dir, bool power, float f,
                          bool lob) {
  // The lob and power flags are set before the velocity is computed because they scale it. The
  // speed level must likewise be stored before the effects, which choose the trail by it.
  mLob = lob;
  mWallHitSinceLaunch = false;
  mPower = power;
  ComputeVelocityAndFinalPosAlt2(start, speed, dir, f);
  mSpeed = speed;
  CreateParticleEffects(start);
  mSpinRate = (1.0f - f) * kSpinAtPower0 + f * kSpinAtPower1;
  mFirstGroundBounce = false;
}

// Unlike LaunchBall this leaves the lob, power, bounce and spin state alone, so the flags of the
// last launch still shape the flight.
void Wallball::ComputeVelocityAndFinalPos(const hmVector3& start, WallballSpeed speed, const hmVector3& dir, float f) {
  ComputeVelocityAndFinalPosAlt2(start, speed, dir, f);
  mSpeed = speed;
  CreateParticleEffects(start);
}

void Wallball::ComputeVelocityAndFinalPosAlt2(const hmVector3& start, WallballSpeed speed, const hmVector3& dir,
                                              float f) {
  // A speed outside the tables uses the first level, and a zero direction below means straight at
  // the wall.
  const int s = speed >= 0 && speed < kNumSpeeds ? speed : 0;
  hmVector3 d(1.0f, 0.0f, 0.0f);
  if (hmMagnitude(dir) > 0.0f) hmNormalize(dir, d);
  // A start at negative x is a throw that must first fly to the wall. Any other start is predicted
  // as already leaving it.
  const bool fromPlayers = start.x < 0.0f;
  mPos = start;
  float vx = mSpeedMultiplier * ((1.0f - f) * kWallballThrowSpeedMinX[s] + f * kWallballThrowSpeedMaxX[s]);
  if (mPower) vx *= kPowerFactor;
  if (mLob) vx *= kLobFactor;
  // The minimum is applied after the multipliers, so a slowed lob still gets to the wall.
  if (vx < kMinLaunchSpeedX) vx = kMinLaunchSpeedX;
  mVelocity.x = vx;
  mVelocity.y = kWallballThrowSpeedYAlt2[s] * (1.0f + mVerticalBoost);
  // A direction along the wall keeps the ball's sideways slope at its limit.
  mVelocity.z = d.x != 0.0f ? d.z * vx / d.x : 0.0f;
  Predict(fromPlayers);
}

// Redirects the ball sideways only and keeps its x and y speeds. The prediction has no leg to the
// wall, since the ball comes back from there.
void Wallball::ComputeVelocityAndFinalPosWarp(const hmVector3& start, const hmVector3& dir) {
  hmVector3 d(1.0f, 0.0f, 0.0f);
  if (hmMagnitude(dir) > 0.0f) hmNormalize(dir, d);
  mPos = start;
  mVelocity.z = d.x != 0.0f ? d.z * mVelocity.x / d.x : 0.0f;
  Predict(false);
  CreateParticleEffects(start);
}

void Wallball::Predict(bool fromPlayers) {
  // The time depends on x alone, so it stays valid when the height prediction raises the vertical
  // launch speed.
  const float t = ComputeReturnTimeX(fromPlayers);
  const float y = ComputeFinalYPos(fromPlayers, t);
  mTarget = hmVector3(kX, y, ComputeFinalZPos(t));
}

// Adds the leg to the wall and the slower leg back to the play line, both at constant x speed.
// With 9 m to the wall, 8 m back, speed 10 and a restitution of 0.8, that is 0.9 + 1.0 = 1.9 s. A
// ball with no x speed gives 0.
float Wallball::ComputeReturnTimeX(bool fromPlayers) const {
  const float lp = kL - kR;
  float t = 0.0f;
  if (fromPlayers && mVelocity.x != 0.0f) t = (lp - mPos.x) / mVelocity.x;
  const float back = mVelocity.x >= 0.0f ? kRestitution * mVelocity.x : -mVelocity.x;
  if (back > 0.0f) t += (lp - kX) / back;
  return t;
}

float Wallball::ComputeFinalYPos(bool fromPlayers, float t) {
  float vy = mVelocity.y, y = mPos.y, t0 = 0.0f;
  if (fromPlayers && mVelocity.x > 0.0f) {
    t0 = (kL - mPos.x) / mVelocity.x;
    if (t0 > 0.0f) {
      // Solves y + vy t0 + g t0^2 / 2 = 0 for vy. With y 1, t0 0.5 and g -10 the least speed is -2
      // + 2.5 = 0.5.
      const float least = -y / t0 - kG * t0 / 2.0f;  // the ball must not land before the wall
      if (vy < least) vy = least;
    }
    t -= t0;
    y += vy * t0 + kG * t0 * t0 / 2.0f;
    vy += kG * t0;
    // The wall always sends the ball downwards, as in Update, so the same rule must be kept in
    // both places.
    vy = -kRestitution * hmfAbs(vy);
  }
  vy = -hmfAbs(vy);
  // T is the time from the wall to the ground, and dt is what is left of the flight for the one
  // bounce that is modelled.
  const float T = LaterRoot(y, vy, kR);
  const float dt = t - T;
  const float h = kGroundBounceFactor * (-(vy + kG * T)) * dt + kG * dt * dt / 2.0f;
  // A throw that would arrive lower than two radii gets a higher launch speed. The change goes
  // into the ball's velocity, is capped, and never lowers it.
  if (fromPlayers && h < 2.0f * kR) {
    float v = 9.81f * (dt / kRaiseX - T / kRaiseY + t0);
    const float cap = kWallballThrowSpeedYAlt2[kNumSpeeds - 1];
    if (v > cap) v = cap;
    if (mVelocity.y < v) mVelocity.y = v;
  }
  return h;
}

float Wallball::ComputeFinalZPos(float t) const {
  const float wp = kW - kR;
  float z = mPos.z, vz = mVelocity.z;
  // Each fold uses up flight time, so the loop ends.
  for (int guard = 0; guard < 64; ++guard) {
    // Example with wp 3, z 0, vz 4, t 1 and restitution 0.8: the side is met after 0.75 s, the
    // ball returns at -3.2 for 0.25 s and ends at 2.2.
    const float z1 = z + vz * t;
    if (hmfAbs(z1) <= wp || vz == 0.0f) return z1;
    const float s = z1 > 0.0f ? wp : -wp;
    const float th = (s - z) / vz;
    t -= th;
    z = s;
    vz = -kRestitution * vz;
  }
  return z;
}

void Wallball::GetTargetPos(hmVector3& out) const {
  // While the ball is inside a warp its exit path is not settled, so the middle of the play line
  // is given instead of the old prediction.
  if (mWarped)
    out = hmVector3(kX, 0.0f, 0.0f);
  else
    out = mTarget;
}

bool Wallball::IsBallInPlay() const {
  return !mGrabbed && mVelocity.x != 0.0f && hmfAbs(mPos.x) <= kL && hmfAbs(mPos.z) <= kW;
}

// Milliseconds until the ball reaches x on its way back from the wall. An outgoing ball counts
// both legs. A returning ball already past x gives a negative time: from -4 to -3 at speed -4 is
// -250.
int Wallball::CalcTimeToXPos(float x) const {
  const float vx = mVelocity.x;
  if (vx > 0.0f) return static_cast<int>(1000.0f * ((kL - mPos.x) / vx + (kL - x) / (kRestitution * vx)));
  if (vx < 0.0f) return static_cast<int>(1000.0f * (x - mPos.x) / vx);
  return 0;
}

void Wallball::SetGrabbed(bool grabbed) {
  if (grabbed && !mGrabbed) mSpinRate = 0.0f;
  // Releasing clears the hand's matrix, otherwise the flying ball would keep the hand's turn when
  // drawn.
  if (!grabbed) hmSetIdentity(mHoldMatrix);
  mGrabbed = grabbed;
}

void Wallball::SetGrabPos(const hmMatrix4* m) {
  if (!mGrabbed || m == nullptr) return;
  mHoldMatrix = *m;
  // Row 3 holds the translation. Only the world position follows the hand, so the court position
  // is stale until a launch or teleport sets it.
  mWorldPos = hmVector3((*m)(3, 0), (*m)(3, 1), (*m)(3, 2));
}

void Wallball::SetWarped(bool warped) {
  mWarped = warped;
  SetVisibility(!warped);
}

void Wallball::SetVisibility(bool visible) {
  // Hiding removes the trail at once. Showing the ball again does not bring it back; the next
  // launch makes a new one.
  if (!visible) {
    if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mTrail, 0);
    mTrail = GUID_BAD;
  }
  mVisible = visible;
  if (mModel != nullptr) mModel->mVisible = visible;
  if (mShadowModel != nullptr) mShadowModel->mVisible = visible;
}

void Wallball::TeleportBall(const hmVector3* pos, bool reset) {
  if (pos != nullptr) mPos = *pos;
  if (reset) {
    mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
    mSpinRate = 0.0f;
    mSpinAngle = 0.0f;
  }
  UpdateWorldPos();
}

void Wallball::ResetRound() {
  const hmVector3 start = mInitialPos;
  TeleportBall(&start, true);
  // Cleared directly, because SetWarped(false) would make the ball visible.
  mWarped = false;
  SetVisibility(false);
  mSpeedMultiplier = 1.0f;
}

void Wallball::Update(int ms) {
  if (mGrabbed || mWarped) return;
  const float t = static_cast<float>(ms) / 1000.0f;
  // The start of the step is kept because the position and velocity are overwritten axis by axis,
  // while the contact times and the contact point need the old values.
  const hmVector3 p0 = mPos;
  const hmVector3 v0 = mVelocity;
  const hmVector3 n(p0.x + v0.x * t, p0.y + v0.y * t + kG * t * t / 2.0f, p0.z + v0.z * t);
  const float vyN = v0.y + kG * t;
  const float lp = kL - kR, wp = kW - kR;
  bool contact = false, wallHit = false;
  float contactTime = 0.0f, vyWall = 0.0f;
  int boundary = WallballCourt::BOUNDARY_WALL;

  if (n.x >= lp && mVelocity.x != 0.0f) {
    // The step is split at the contact. With lp 5, x 4.9, speed 10, 0.02 s and restitution 0.8,
    // contact comes after 0.01 s and the ball ends at 5 - 8 * 0.01 = 4.92.
    const float th = (lp - p0.x) / mVelocity.x;
    UpdatePowerUps();
    if (mWarped) return;  // swallowed by a portal: frozen where it is
    // Held back until the ground test, because a ground bounce in the same step decides the
    // vertical speed instead.
    vyWall = -kRestitution * hmfAbs(mVelocity.y);
    mVelocity.x = -kRestitution * mVelocity.x;
    mPos.x = lp + mVelocity.x * (t - th);
    contact = true;
    contactTime = th;
    wallHit = true;
  } else {
    mPos.x = n.x;
  }

  if ((n.z <= -wp || n.z >= wp) && mVelocity.z != 0.0f) {
    const float s = n.z >= wp ? wp : -wp;
    const float th = (s - p0.z) / mVelocity.z;
    mVelocity.z = -kRestitution * mVelocity.z;
    mPos.z = s + mVelocity.z * (t - th);
    if (!contact) {
      contact = true;
      contactTime = th;
    }
    boundary = n.z >= wp ? WallballCourt::BOUNDARY_SIDE_POS_Z : WallballCourt::BOUNDARY_SIDE_NEG_Z;
  } else {
    mPos.z = n.z;
  }

  if (n.y <= kR) {
    if (p0.y > kR) {
      const float d = v0.y * v0.y - 2.0f * kG * (p0.y - kR);
      const float s = std::sqrt(d > 0.0f ? d : 0.0f);
      // For a ball above the ground this root lies before the step, so the other is taken. At
      // height 0.45 over contact, speed -4 and g -10, the roots are -0.9 and 0.1.
      float th = (-v0.y + s) / kG;
      if (th < 0.0f || th > t) th = (-v0.y - s) / kG;
      if (!contact) {
        contact = true;
        contactTime = th;
        boundary = WallballCourt::BOUNDARY_GROUND;
      }
      const float vyc = v0.y + kG * th;
      mVelocity.y = -kRestitution * vyc;
      mPos.y = kR + mVelocity.y * (t - th) + kG * (t - th) * (t - th) / 2.0f;
    } else {
      // A ball that began the step at ground level and does not rise stays there with no vertical
      // speed, which ends the bouncing.
      mPos.y = kR;
      mVelocity.y = 0.0f;
    }
  } else {
    mPos.y = n.y;
    mVelocity.y = wallHit ? vyWall : vyN;
  }

  if (contact) {
    const float th = contactTime;
    // Computed from the values at the start of the step, so the effect appears where the ball
    // touched and not where it rebounded to.
    const hmVector3 at(p0.x + v0.x * th, p0.y + v0.y * th + kG * th * th / 2.0f, p0.z + v0.z * th);
    if (gPartFxManager != nullptr) {
      const hmVector3 world = mCourt != nullptr ? mCourt->ToWorld(at) : at;
      gPartFxManager->DestroyPartFx(gPartFxManager->CreatePartFx("bk_wallball_ball_impact", world), kImpactMs);
    }
    mSpinRate *= kContactSpinFactor;
    if (IsBallInPlay()) {
      switch (WallballCourt::GetSurfaceType(boundary, at)) {
        case 0: PlayGameSound(112); break;
        case 1:
          // The first such contact after a launch has its own sound. LaunchBall clears the flag.
          PlayGameSound(mFirstGroundBounce ? 115 : 114);
          mFirstGroundBounce = true;
          break;
        case 2: PlayGameSound(113); break;
        default: break;
      }
    }
  }

  if (wallHit) {
    mWallHitSinceLaunch = true;
    // Runs after position and velocity are final for this step, since the lob correction starts
    // from the height and vertical speed after the rebound.
    if (mLob) KeepLobInPlay(mPos.y, mVelocity.y);
  }

  UpdateWorldPos();
  if (mTrail != GUID_BAD && gPartFxManager != nullptr) {
    // The trail follows the ball for a limited time, then fades out, and its id is dropped so that
    // it is not moved again.
    if (mTrailAge < kTrailMs) {
      if (PartFx* fx = gPartFxManager->GetPartFx(mTrail)) {
        fx->SetPos(mWorldPos);
        fx->EnableEmitters(true);
      }
      mTrailAge += ms;
    } else {
      gPartFxManager->DisableAndDestroyPartFx(mTrail, kTrailFadeMs);
      mTrail = GUID_BAD;
    }
  }
  mSpinAngle = WrapAngle(mSpinAngle + t * mSpinRate);
  mAzimuth = Audio::GetAzimuth(mWorldPos);
}

void Wallball::KeepLobInPlay(float y, float vy) {
  const float vx0 = mVelocity.x;
  const float lp = kL - kR;
  float k = kLobFirstFactor;
  // The factor grows until the ball reaches the play line before landing, so
  // the loop ends; the guard only bounds a degenerate flight.
  for (int guard = 0; guard < 1000; ++guard) {
    // The factor multiplies the original speed and does not compound: -5 becomes -5.5, then -6.0.
    // Every lob is therefore sped up by at least a tenth.
    mVelocity.x = k * vx0;
    if (mVelocity.x == 0.0f) break;
    const float tl = (kX - lp) / (kRestitution * mVelocity.x);
    const float T = LaterRoot(y, vy, 0.0f);
    const float dt = tl - T;
    if (dt <= 0.0f) break;
    const float h = -kRestitution * (vy + kG * T) * dt + kG * dt * dt / 2.0f;
    // Also good enough is a bounce that brings the ball to the play line at least one radius high.
    if (h >= kR) break;
    k += kLobFactorStep;
  }
  const float tp = hmfAbs(lp - kX) / hmfAbs(mVelocity.x);
  const float h = ComputeFinalYPos(false, tp);
  // The return speed has changed, so the launch prediction no longer holds and the target is
  // worked out again.
  mTarget = hmVector3(kX, h, ComputeFinalZPos(tp));
}

void Wallball::UpdatePowerUps() {
  if (mPowerups == nullptr) return;
  // Called before Update moves the ball, so the test uses the position at the start of the step.
  const int i = mPowerups->GetPowerUpHit(mPos);
  if (i != -1) {
    WallballCharacter* hitter = mGame != nullptr ? mGame->GetWallballCharacter(mGame->GetInActiveCharacterIndex()) : nullptr;
    switch (mPowerups->GetPowerUp(i).mType) {
      case WallballPowerupManager::POWERUP_MEGA_BOOST:
        mPowerups->MegaBoost(i);
        if (hitter != nullptr) hitter->ReportSuccessfulMegaBoost();
        break;
      case WallballPowerupManager::POWERUP_SUPER_BALL:
        mPowerups->SuperBall(i);
        if (hitter != nullptr) hitter->ReportSuccessfulSuperBallHit();
        break;
      case WallballPowerupManager::POWERUP_WARP_BALL:
        mPowerups->WarpBall(i);
        if (hitter != nullptr) hitter->ReportSuccessfulWarpBall();
        break;
      default: break;
    }
  }
  // Every wall contact is reported, with or without a power-up hit, and only after the power-up
  // has taken effect.
  mPowerups->WallHitEvent();
}

// Replaces the old trail, so one exists at a time. The position, speed level and power flag must
// already be those of the new flight.
void Wallball::CreateParticleEffects(const hmVector3& hitPos) {
  if (gPartFxManager == nullptr) return;
  gPartFxManager->DestroyPartFx(mTrail, 0);
  mTrail = GUID_BAD;
  mTrailAge = 0;
  const char* name = "bk_wallball_balltrail_1";
  switch (mSpeed) {
    case SPEED_RAISED: name = "bk_wallball_balltrail_2"; break;
    case SPEED_MEGA: name = "bk_wallball_balltrail_3"; break;
    case SPEED_SUPER: name = "bk_wallball_balltrail_4"; break;
    default: name = mPower ? "bk_wallball_balltrail_power_hand" : "bk_wallball_balltrail_1"; break;
  }
  if (mSpeed >= SPEED_RAISED && mSpeed <= SPEED_SUPER) PlayGameSound(116);
  UpdateWorldPos();
  mTrail = gPartFxManager->CreatePartFx(name, mWorldPos);
  if (PartFx* fx = gPartFxManager->GetPartFx(mTrail)) fx->EnableEmitters(true);
  if (hitPos.x < 0.0f)
    gPartFxManager->DestroyPartFx(gPartFxManager->CreatePartFx("bk_wallball_hit_impact", mWorldPos), kHitImpactMs);
}

void Wallball::CalculateRenderMatrix() {
  const float s = std::sin(mSpinAngle), c = std::cos(mSpinAngle);
  const hmMatrix4 spin(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  // Turns only: the curved-world matrix carries the ball's place, and a held
  // ball turns with the hand.
  hmMatrix4 turn;
  hmSetIdentity(turn);
  if (mCourt != nullptr) turn = mCourt->GetTransform();
  hmMatrix4 hold = mHoldMatrix;
  // The translations are cleared on local copies, so the stored hand matrix keeps its own.
  turn(3, 0) = turn(3, 1) = turn(3, 2) = 0.0f;
  hold(3, 0) = hold(3, 1) = hold(3, 2) = 0.0f;
  hmMatrix4 bend, m;
  WorldCameraView::CalcRenderingModelMatrix(mWorldPos, bend);
  hmMult(hold, spin, m);
  hmMult(m, turn, m);
  hmMult(m, bend, m);
  mRenderMatrix = m;
  if (mShadowEntity != nullptr) mShadowEntity->mMatrix = m;
}

void Wallball::Draw() {
  // Done even for a hidden ball, because this also refreshes the matrix of the shadow entity.
  CalculateRenderMatrix();
  if (mModel != nullptr && mVisible) mModel->Draw(mRenderMatrix, true);
}
