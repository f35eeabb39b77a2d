/*
 * Runs the power-ups that hang on the wall, from spawning to pickup and fade-out. A slot goes from
 * free through appearing and active to disappearing, and then is free again; Update moves it by
 * time, while WallHitEvent spawns new ones and wears out active ones. A mega boost or super ball
 * takes effect at once and fades, but a warp ball stays collected while UpdatePowerUpEffects
 * swallows the ball, moves and releases it. mNumInUse counts a slot from its spawn until its fade
 * has ended. Places are kept in court axes and turned into the world for drawing and effects.
 */
#include "minigames/court/wallballpowerups.h"

#include <cmath>
#include <cstring>

#include "audio/game/Audio.h"
#include "effects/partfxmanager.h"
#include "engine/render/tarmanager.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/state.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballcourt.h"
#include "world/worldcameraview.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kHalfSize = 0.6f;
// Two heights by four positions across make eight places, 1.2 apart both ways. With a half size of
// 0.6, neighbouring squares touch but do not overlap.
const float kHeights[2] = {1.2f, 2.4f};
const float kAcross[4] = {-1.8f, -0.6f, 0.6f, 1.8f};
// Indexed by the power-up's type, so the order must follow the type numbers 0 to 2.
const char* const kTextures[3] = {"wallball_powerup_megahit", "wallball_powerup_superball",
                                  "wallball_powerup_warpball"};
constexpr const char* kSpinnerTexture = "wallball_powerup_warpballspinner";

// fmod keeps the sign of its input, so a negative angle, as the backward spin can give, is lifted
// by one turn: -1 becomes about 5.28.
float WrapAngle(float a) {
  a = std::fmod(a, kTwoPi);
  return a < 0.0f ? a + kTwoPi : a;
}

}  // namespace

WallballPowerupManager::WallballPowerupManager(MGWallball* game) : mGame(game) {}

// The drawers are created in Initialize and owned here.
WallballPowerupManager::~WallballPowerupManager() {
  for (VornGL::DrawTextured*& d : mDrawers) {
    delete d;
    d = nullptr;
  }
}

void WallballPowerupManager::Initialize(const WallballCourt* court, TarManager* textures) {
  for (PowerUp& p : mSlots) p = PowerUp();
  mCourt = court;
  mTextures = textures;
  for (VornGL::DrawTextured*& d : mDrawers) {
    // A repeated Initialize keeps the existing drawers and just sets them up again, so none leak.
    if (d == nullptr) d = new VornGL::DrawTextured();
    if (d != nullptr) d->Init(0);
  }
  Reset();
}

// ResetPowerUp does not touch the count, so it is cleared here once the slots are free.
void WallballPowerupManager::Reset() {
  for (int i = 0; i < kNumSlots; ++i) ResetPowerUp(i);
  mNumInUse = 0;
  mWarpSlot = -1;
  ResetSpawnTimer();
}

void WallballPowerupManager::ResetSpawnTimer() { mSpawnTimer = hmRandRange(mMinSpawnMs, mMaxSpawnMs); }

// Frees the slot without lowering mNumInUse; the caller has to keep the count right. The mask
// holds the index within 0 to 7.
void WallballPowerupManager::ResetPowerUp(int i) {
  PowerUp& p = mSlots[i & 7];
  p.mState = STATE_FREE;
  p.mTime = 0;
  p.mWarpPhase = WARP_NONE;
  p.mWarpTime = 0;
  p.mType = POWERUP_NONE;
}

// Starts the fade but does not free the slot: it stays in use until Update sees the fade finished.
// mTime restarts because it measures time within the current state.
void WallballPowerupManager::DeactivatePowerUp(int i) {
  PowerUp& p = mSlots[i & 7];
  p.mState = STATE_DISAPPEARING;
  p.mTime = 0;
}

// Affects later spawns only; a power-up of this type already on the wall stays there.
void WallballPowerupManager::EnablePowerUp(int type, bool on) {
  if (type >= 0 && type < 3) mEnabled[type] = on;
}

void WallballPowerupManager::EnableAllPowerUps(bool on) {
  for (bool& e : mEnabled) e = on;
}

int WallballPowerupManager::GetPowerUpHit(const hmVector3& p) const {
  for (int i = 0; i < kNumSlots; ++i)
    if (IsPowerUpHit(p, i)) return i;
  return -1;
}

// Compares height and z but not the distance from the wall, so the question makes sense only when
// the point is at the wall. A power-up still appearing or already fading cannot be hit.
bool WallballPowerupManager::IsPowerUpHit(const hmVector3& p, int i) const {
  const PowerUp& s = mSlots[i & 7];
  if (s.mState != STATE_ACTIVE) return false;
  const float dy = p.y - s.mPos.y, dz = p.z - s.mPos.z;
  return dy * dy + dz * dz < kHitRadius * kHitRadius;
}

bool WallballPowerupManager::IsOverlapping(const hmVector3& p, int self) const {
  for (int i = 0; i < kNumSlots; ++i) {
    const PowerUp& s = mSlots[i];
    // A fading power-up still blocks its place. The slot's own entry is skipped, so a moving warp
    // ball may draw its old place again.
    if (i == self || s.mState == STATE_FREE) continue;
    // Grid neighbours stand exactly one spacing apart and may coexist.
    if (hmDistanceSquared(p, s.mPos) < kSpacing * kSpacing - 0.001f) return true;
  }
  return false;
}

hmVector3 WallballPowerupManager::RandomPlace() const {
  return hmVector3(kWallX, kHeights[hmRandRange(0, 1)], kAcross[hmRandRange(0, 3)]);
}

hmVector3 WallballPowerupManager::PlaceFor(int self) const {
  // At most six others are in use, so two of the eight places are free.
  hmVector3 p = RandomPlace();
  // Draws until a free place turns up. With two of eight free, a draw succeeds one time in four,
  // so the guard is there to bound the loop; if it did run out, the last draw would be used even
  // if taken.
  for (int guard = 0; guard < 1000 && IsOverlapping(p, self); ++guard) p = RandomPlace();
  return p;
}

// With every type switched off this returns and leaves the slot free, which is why WallHitEvent
// checks the state before counting it.
void WallballPowerupManager::SpawnPowerUp(int i) {
  int types[3], n = 0;
  for (int t = 0; t < 3; ++t)
    if (mEnabled[t]) types[n++] = t;
  if (n == 0) return;
  PowerUp& p = mSlots[i & 7];
  // The enabled types were packed to the front: with 0 and 2 on, types is {0, 2}, n is 2 and the
  // roll is 0 or 1.
  p.mType = n == 1 ? types[0] : types[hmRandRange(0, n - 1)];
  p.mWallHits = hmRandRange(mMinHits, mMaxHits);
  p.mSpin = 0.0f;
  p.mState = STATE_APPEARING;
  p.mTime = 0;
  p.mWarpPhase = WARP_NONE;
  p.mWarpTime = 0;
  p.mPos = PlaceFor(i & 7);
  PlayHudSound(83);
}

// The timer runs down in Update, but the spawn waits for the next wall hit. At most one appears
// per hit, and the timer restarts even when there was no room.
void WallballPowerupManager::WallHitEvent() {
  if (mSpawnTimer <= 0) {
    if (mNumInUse < kMaxInUse) {
      for (int i = 0; i < kNumSlots; ++i)
        if (mSlots[i].mState == STATE_FREE) {
          SpawnPowerUp(i);
          if (mSlots[i].mState != STATE_FREE) ++mNumInUse;
          break;
        }
    }
    ResetSpawnTimer();
  }
  for (int i = 0; i < kNumSlots; ++i) {
    PowerUp& p = mSlots[i];
    // One spawned by this same hit is still appearing, so the hit does not count against it. With
    // mWallHits at 3, the third hit while active starts the fade.
    if (p.mState != STATE_ACTIVE) continue;
    if (--p.mWallHits <= 0) DeactivatePowerUp(i);
  }
}

void WallballPowerupManager::Update(int ms) {
  mSpawnTimer -= ms;
  if (mSpawnTimer < 0) mSpawnTimer = 0;
  for (int i = 0; i < kNumSlots; ++i) {
    PowerUp& p = mSlots[i];
    if (p.mState == STATE_FREE) continue;
    p.mTime += ms;
    if (p.mState == STATE_APPEARING && p.mTime > kAppearMs) {
      p.mState = STATE_ACTIVE;
      p.mTime = 0;
    } else if (p.mState == STATE_DISAPPEARING && p.mTime > kDisappearMs) {
      ResetPowerUp(i);
      // Balances the count raised at the spawn, once the slot is really free.
      --mNumInUse;
    }
  }
  for (PowerUp& p : mSlots) {
    if (p.mType != POWERUP_WARP_BALL || p.mState == STATE_FREE) continue;
    // Rates are radians per second: half a turn normally, two turns while swallowing, two
    // backwards while releasing, and none while moving, when nothing is drawn.
    float rate = kPi;
    if (p.mState == STATE_COLLECTED)
      rate = p.mWarpPhase == WARP_SWALLOWING ? 4.0f * kPi : p.mWarpPhase == WARP_RELEASING ? -4.0f * kPi : 0.0f;
    p.mSpin = WrapAngle(p.mSpin + rate * static_cast<float>(ms) / 1000.0f);
  }
  UpdatePowerUpEffects(ms);
}

void WallballPowerupManager::UpdatePowerUpEffects(int ms) {
  for (int i = 0; i < kNumSlots; ++i) {
    PowerUp& p = mSlots[i];
    if (p.mState != STATE_COLLECTED) continue;
    p.mWarpTime += ms;
    if (p.mType != POWERUP_WARP_BALL) continue;
    switch (p.mWarpPhase) {
      case WARP_SWALLOWING:
        if (p.mWarpTime > kSwallowMs) {
          p.mWarpPhase = WARP_MOVING;
          p.mWarpTime = 0;
        }
        break;
      case WARP_MOVING:
        if (p.mWarpTime > kMoveMs) {
          // The new place is chosen at the end of the move, so it is checked against the power-ups
          // present at that moment.
          p.mPos = PlaceFor(i);
          p.mWarpPhase = WARP_RELEASING;
          p.mWarpTime = 0;
        }
        break;
      case WARP_RELEASING: {
        mReleaseThreshold = kReleaseMs + hmRandRange(-kReleaseSpreadMs, kReleaseSpreadMs);
        Wallball* ball = mGame != nullptr ? mGame->GetWallball(0) : nullptr;
        if (p.mWarpTime <= mReleaseThreshold) {
          if (ball != nullptr) ball->SetVisibility(false);
          break;
        }
        if (ball != nullptr) {
          // The teleport has to come first: the aim and the new flight both read the ball's
          // position after it.
          ball->TeleportBall(&p.mPos, false);
          // Picks the play line's end on the ball's own side. A ball at z 0.6 aims for z 2.65, so
          // with the power-up at 0.6 too the direction's z is 2.05.
          const float cornerZ = ball->GetPos().z > 0.0f ? WallballCourt::kWallballCourtWidth / 2.0f
                                                        : -WallballCourt::kWallballCourtWidth / 2.0f;
          hmVector3 dir(WallballCourt::kPlayLineX - p.mPos.x, 0.0f, cornerZ - p.mPos.z);
          const hmVector3 from = ball->GetPos();
          ball->ComputeVelocityAndFinalPosWarp(from, dir);
          ball->SetWarped(false);
        }
        mWarpSlot = -1;
        PlayHudSound(87);
        p.mWarpPhase = WARP_NONE;
        p.mWarpTime = 0;
        // Runs even when there is no ball, so the slot cannot stay collected forever.
        DeactivatePowerUp(i);
        break;
      }
      default: break;
    }
  }
}

void WallballPowerupManager::PlayHudSound(int sfx) const {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}

void WallballPowerupManager::PlayHitterSpeakerSound(int sfx) const {
  const WallballCharacter* hitter =
      mGame != nullptr ? mGame->GetWallballCharacter(mGame->GetInActiveCharacterIndex()) : nullptr;
  // A kid steered by the computer has index -1 and no controller to play through.
  if (hitter == nullptr || hitter->GetPlayerIndex() < 0) return;
  if (Audio* audio = Audio::Instance())
    audio->PlaySFX(hitter->GetPlayerIndex(), static_cast<AUDIOWIIMOTESFX>(sfx), 4096);
}

void WallballPowerupManager::Collect(int i, const char* effect, int hudSound) {
  PowerUp& p = mSlots[i & 7];
  if (gPartFxManager != nullptr) {
    const hmVector3 at = mCourt != nullptr ? mCourt->ToWorld(p.mPos) : p.mPos;
    gPartFxManager->DestroyPartFx(gPartFxManager->CreatePartFx(effect, at), kEffectMs);
  }
  mWarpSlot = -1;
  p.mState = STATE_COLLECTED;
  DeactivatePowerUp(i);
  PlayHudSound(hudSound);
  PlayHitterSpeakerSound(54);
}

// The boost goes to the kid at the inactive index, treated here as the one who hit the ball.
// Without such a kid the power-up is still used up.
void WallballPowerupManager::MegaBoost(int i) {
  WallballCharacter* hitter =
      mGame != nullptr ? mGame->GetWallballCharacter(mGame->GetInActiveCharacterIndex()) : nullptr;
  if (hitter != nullptr) {
    hitter->GetPowerMeter().IncrementPower(kWallballMegaBoostIncrement);
    hitter->TriggerPositiveEffect();
  }
  Collect(i, "bk_wallball_megaboost_pu_hit", 84);
}

void WallballPowerupManager::SuperBall(int i) {
  if (Wallball* ball = mGame != nullptr ? mGame->GetWallball(0) : nullptr) {
    const int speed = ball->GetSpeedClass();
    // Raises the speed by one class and works out the flight again from the ball's present place
    // and velocity. A ball already at SPEED_SUPER, or below SPEED_NORMAL, keeps its flight, but
    // the power-up is spent either way.
    if (speed >= Wallball::SPEED_NORMAL && speed < Wallball::SPEED_SUPER) {
      const hmVector3 at = ball->GetPos();
      const hmVector3 v = ball->GetVelocity();
      ball->ComputeVelocityAndFinalPos(at, static_cast<Wallball::WallballSpeed>(speed + 1), v, 1.0f);
    }
  }
  Collect(i, "bk_wallball_superball_pu_hit", 85);
}

// Unlike Collect, this does not start the fade; the slot stays collected until the release phase
// in UpdatePowerUpEffects lets the ball go.
void WallballPowerupManager::WarpBall(int i) {
  PowerUp& p = mSlots[i & 7];
  p.mWarpPhase = WARP_SWALLOWING;
  p.mWarpTime = 0;
  mWarpSlot = i & 7;
  p.mState = STATE_COLLECTED;
  if (Wallball* ball = mGame != nullptr ? mGame->GetWallball(0) : nullptr) ball->SetWarped(true);
  PlayHudSound(86);
  PlayHitterSpeakerSound(54);
}

void WallballPowerupManager::Draw() {
  for (int i = 0; i < kNumSlots; ++i)
    if (mSlots[i].mState != STATE_FREE) DrawPowerUp(i);
}

void WallballPowerupManager::DrawPowerUp(int i) {
  const PowerUp& p = mSlots[i];
  if (p.mType < 0 || p.mType > 2) return;
  const float t = static_cast<float>(p.mTime);
  int alpha = 255;
  float half = kHalfSize;
  if (p.mState == STATE_APPEARING) {
    // Invisible for the first 100 ms, then fades in over 300: at 250 ms alpha is 255 * 150 / 300,
    // cut to 127. The size grows from zero over the whole of kAppearMs.
    alpha = t < 100.0f ? 0 : t >= 400.0f ? 255 : static_cast<int>(255.0f * (t - 100.0f) / 300.0f);
    half = kHalfSize * t / static_cast<float>(kAppearMs);
  } else if (p.mState == STATE_DISAPPEARING) {
    alpha = static_cast<int>(255.0f * (1.0f - t / static_cast<float>(kDisappearMs)));
    if (alpha < 0) alpha = 0;
  } else if (p.mType == POWERUP_WARP_BALL) {
    const float w = static_cast<float>(p.mWarpTime) / static_cast<float>(kSwallowMs);
    if (p.mWarpPhase == WARP_MOVING) return;
    // The share is capped at 1 so that a late frame cannot turn the size negative and flip the
    // square.
    if (p.mWarpPhase == WARP_SWALLOWING) half *= 1.0f - (w > 1.0f ? 1.0f : w);
    if (p.mWarpPhase == WARP_RELEASING) half *= w;
  }
  DrawSquare(i, p.mPos, half, 0.0f, alpha, kTextures[p.mType]);
  // The spinner goes second so that it blends over the icon, which itself stays upright.
  if (p.mType == POWERUP_WARP_BALL) DrawSquare(i, p.mPos, half, p.mSpin, alpha, kSpinnerTexture);
}

void WallballPowerupManager::DrawSquare(int i, const hmVector3& at, float half, float angle, int alpha,
                                        const char* texture) {
  VornGL::DrawTextured* d = mDrawers[i & 7];
  if (d == nullptr || mCourt == nullptr || mTextures == nullptr) return;
  VornGL::TAR* tar = mTextures->GetTar(texture);
  if (tar == nullptr) return;
  // The square's corners in the wall plane (court y up, z across), turned by
  // the angle, then into world axes about the power-up's world position.
  const float c = std::cos(angle) * half, s = std::sin(angle) * half;
  // At angle 0 these are half a side straight up and half a side along z; a corner is a signed sum
  // of the two.
  const hmVector3 up = mCourt->DirToWorld(hmVector3(0.0f, c, s));
  const hmVector3 across = mCourt->DirToWorld(hmVector3(0.0f, -s, c));
  hmMatrix4 model;
  WorldCameraView::CalcRenderingModelMatrix(mCourt->ToWorld(at), model);
  MATRIX4 m;
  // Copies the raw bytes between two matrix types, which must therefore share the same layout.
  std::memcpy(&m, &model, sizeof m);
  d->SetTexture(tar);
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(d->GetState());
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  // With depth writes on, the icon could hide the spinner drawn at the same depth.
  state->SetZWritesEnable(false);
  d->SetModelMatrix(m);
  const VornGL::Colour colour(alpha, 255, 255, 255);
  // The order suits a triangle strip: the second and third corners form the diagonal shared by
  // both triangles.
  const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
  d->Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (const auto& k : corners) {
    const COORD3 v(across.x * k[0] + up.x * k[1], across.y * k[0] + up.y * k[1], across.z * k[0] + up.z * k[1]);
    // Maps -1..1 to 0..1 and flips the vertical, so the top corners take texture row 0.
    d->AddVertex(v, colour, COORD2{(k[0] + 1.0f) / 2.0f, (1.0f - k[1]) / 2.0f});
  }
  d->End();
}
