/*
 * Simulates a ball on a rope around a pole as an angle, a radius and a height, and draws it from
 * matrices built once a frame. Hits, serves and zone changes only set speeds and targets; Update
 * moves the ball towards them, rebuilds the ball and rope matrices and then picks the trail. The
 * end of a game runs as a chain: SpinUpPole winds the ball in, StartUnwinding reverses it, and
 * SpinDownPole lets it out again. Initialize has to run before play, and Uninitialize before
 * another Initialize, which would overwrite the owned pointers.
 */
#include "minigames/court/tetherball.h"

#include <cmath>
#include <cstring>

#include "core/db.h"
#include "effects/partfxmanager.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/halxmath.h"
#include "graphics/runtime/model.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/minigame.h"
#include "world/placeables.h"

namespace {

constexpr float kShrinkRate = 0.6f, kSpinUpShrinkRate = 0.35f;
constexpr float kGrowRate = 0.6f, kSpinUpGrowRate = 0.15f;
constexpr float kSinkRate = 0.9f, kSpinUpSinkRate = 0.3f, kRiseRate = 0.9f;
constexpr float kSpinFactor = 1.5f;
constexpr float kSlowServeSpeed = 0.5f;
constexpr float kTrailOverlapMs = 1000;
constexpr float kSpinUpRadius = 0.18f, kForestSpinUpRadius = 0.25f;
constexpr float kSpinUpHeight = 1.5f;
constexpr float kSpinDownRadius = 0.7f;

// Moves v towards target by at most step, never past it.
float Approach(float v, float target, float step) {
  // On arrival the target itself is returned, not a value near it, which is why Update can test
  // for arrival with ==.
  if (v > target) return v - step < target ? target : v - step;
  if (v < target) return v + step > target ? target : v + step;
  return v;
}

bool OnForestCourt() {
  const Minigame* game = gWorld != nullptr ? gWorld->GetTetherballMinigame() : nullptr;
  return game != nullptr && game->mLevel == 2;
}

// Zero counts as negative, so a pole spun up from rest still gets a direction to turn in.
float SignOf(float w) { return w > 0.0f ? 1.0f : -1.0f; }

Ren::CachedModel* Cache(VornGL::Model* model) {
  if (model == nullptr) return nullptr;
  auto* cached = new ("Ren::CachedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
  if (cached == nullptr) return nullptr;
  cached->mModel = model;
  cached->SetScaleMatrix();
  return cached;
}

// The texture file, the model (its textures pointed at the file's images) and
// the shadow model of one part, from what the game's archive registered.
void LoadPart(const char* name, int slots[3], Ren::CachedModel*& model, Ren::CachedModel*& shadow) {
  // The slots are ordered model, shadow model, texture. Without an asset manager the slots and
  // both output pointers keep their old values.
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr) return;
  char file[96];
  std::snprintf(file, sizeof file, "%s.gsh", name);
  void* texture = am->GetLoadedTexture(file, &slots[2]);
  std::snprintf(file, sizeof file, "%s.o", name);
  VornGL::Model* m = am->GetLoadedModel(file, &slots[0], 0);
  std::snprintf(file, sizeof file, "%s_shadow.o", name);
  VornGL::Model* s = am->GetLoadedModel(file, &slots[1], 0);
  if (m != nullptr && texture != nullptr) m->SetTextures(static_cast<const char*>(texture));
  model = Cache(m);
  shadow = Cache(s);
}

TetherballShadowRenderEntity* NewShadow(Ren::CachedModel* model) {
  // The entity is made even when the model is missing; its Draw then does nothing.
  return new ("TetherballShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      TetherballShadowRenderEntity(model != nullptr ? model->mModel : nullptr);
}

Ren::Scene* ShadowScene() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  return shadows != nullptr ? shadows->GetShadowScene() : nullptr;
}

// Row vectors: a then b.
hmMatrix4 Mul(const hmMatrix4& a, const hmMatrix4& b) {
  hmMatrix4 out;
  hmMult(a, b, out);
  return out;
}

// Rotation by angle about a unit axis (row vectors).
hmMatrix4 AxisRotation(const hmVector3& a, float angle) {
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  return hmMatrix4(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y, 0.0f,
                   t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x, 0.0f,
                   t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c, 0.0f, 0.0f, 0.0f, 0.0f,
                   1.0f);
}

}  // namespace

void TetherballShadowRenderEntity::Draw(Ren::SceneContext&) {
  if (mModel == nullptr) return;
  MATRIX4 world;
  std::memcpy(&world, &mMatrix, sizeof world);
  mModel->Draw(world);
}

Tetherball::Tetherball() {
  // Identity until the first Update, so that the matrices are never read uninitialized.
  hmSetIdentity(mBallMatrix);
  hmSetIdentity(mRopeMatrix);
}

Tetherball::~Tetherball() { Uninitialize(); }

void Tetherball::Initialize(AITetherballDifficultyType type, const hmVector3& ropeTop, float poleAngle,
                            Placeable* pole) {
  LoadPart("teatherball", mBallSlots, mBallModel, mBallShadowModel);
  LoadPart("teatherball_rope", mRopeSlots, mRopeModel, mRopeShadowModel);
  mBallShadow = NewShadow(mBallShadowModel);
  mRopeShadow = NewShadow(mRopeShadowModel);  // the rope casts no shadow: in no scene
  if (Ren::Scene* scene = ShadowScene(); scene != nullptr && mBallShadow != nullptr) scene->AddEntity(0, mBallShadow);
  mRopeTop = ropeTop;
  mLastHitterDirection = TB_DIRECTION_0;
  mAngle = kTetherballPi + poleAngle;
  mZone = TB_ZONE_LOW;
  // Each tunable is an array with one entry per difficulty. Without the collection the members
  // keep their previous values.
  if (bkDBCollection* c = bkIDatabase::GetCollection("mg_tetherball", "tunables")) {
    mBaseHitSpeed = c->GetFloatFromArray("ball_basehitspeed", type);
    mAccelerateModifier = c->GetFloatFromArray("ball_acceleratemodifier", type);
    mPowerModifier = c->GetFloatFromArray("ball_powermodifier", type);
    mMegaModifier = c->GetFloatFromArray("ball_megamodifier", type);
    bkIDatabase::DestroyCollection(c);
  }
  // Zone heights are measured from the base of the pole; without a pole they count from height 0.
  mPoleBase = pole != nullptr ? pole->GetPosition().y : 0.0f;
  mHeight = mDesiredHeight = mPoleBase + kZoneHeights[TB_ZONE_LOW];
  mSpinUp = mUnwind = false;
  mInitialized = true;
}

void Tetherball::Uninitialize() {
  DestroyTrail(mTrail, 0);
  DestroyTrail(mPlayerTrail, 0);
  DestroyTrail(mMegaTrail, 0);
  for (Ren::CachedModel** m : {&mBallModel, &mBallShadowModel, &mRopeModel, &mRopeShadowModel}) {
    // Nulling each pointer matters because the destructor calls this again, perhaps after an
    // explicit call.
    delete *m;
    *m = nullptr;
  }
  // The ball's shadow has to leave the scene before it is deleted, or the scene would keep a
  // dangling pointer.
  if (Ren::Scene* scene = ShadowScene(); scene != nullptr && mBallShadow != nullptr)
    scene->RemoveEntity(0, mBallShadow);
  delete mBallShadow;
  delete mRopeShadow;
  mBallShadow = mRopeShadow = nullptr;
  mInitialized = false;
}

void Tetherball::StartUnwinding() {
  mSpinUp = false;
  mUnwind = true;
  // The acceleration opposes the current turn, so the speed falls to zero and then builds up the
  // other way until Update ends the unwinding.
  mUnwindAcceleration = mAngularVelocity > 0.0f ? -kUnwindAcceleration : kUnwindAcceleration;
}

void Tetherball::Update(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  const float low = mPoleBase + kZoneHeights[TB_ZONE_LOW];
  if (mTossed) {
    // The ball stays in the hand until the delay has run out; only then does it fly under gravity.
    // The speed test below limits the catch to the way down, since the ball may also be under the
    // catch height while still rising.
    mTossDelay -= ms;
    if (mTossDelay <= 0) {
      mHeld = false;
      mHeight += mVerticalSpeed * dt;
      mVerticalSpeed -= kGravity * dt;
      if (mHeight < low - kCatchBelow && mVerticalSpeed < 0.0f) {
        mHeight = low;
        mTossed = false;
        mHeld = true;
      }
    }
  }
  // The radius changes only while the ball is turning; a ball at rest keeps its distance from the
  // pole.
  if (hmfAbs(mAngularVelocity) > 0.0f && mRadius != mDesiredRadius) {
    const bool shrinking = mRadius > mDesiredRadius;
    const float rate = shrinking ? (mSpinUp ? kSpinUpShrinkRate : kShrinkRate) : (mSpinUp ? kSpinUpGrowRate : kGrowRate);
    mRadius = Approach(mRadius, mDesiredRadius, rate * dt);
    // Unwinding waits for both radius and height. This test covers the radius arriving last, the
    // one in the rising branch below covers the height arriving last or both in one frame.
    // Spinning down also has mSpinUp set, but there the radius grows, for example from 0.18 to 0.7
    // at 0.15 a second in about 3.5 s, so this test does not start the unwinding again.
    if (shrinking && mRadius == mDesiredRadius && mSpinUp && mHeight == mDesiredHeight) StartUnwinding();
  }
  mAngle += mAngularVelocity * dt;
  mSpinAngle += mSpin * dt;
  if (mTossed) {
    // The toss flight alone moves the height until the ball is back in the hand.
  } else if (mHeight > mDesiredHeight) {
    mHeight = Approach(mHeight, mDesiredHeight, (mSpinUp ? kSpinUpSinkRate : kSinkRate) * dt);
  } else if (mHeight < mDesiredHeight) {
    mHeight = Approach(mHeight, mDesiredHeight, kRiseRate * dt);
    if (mHeight == mDesiredHeight && mSpinUp && mRadius == mDesiredRadius) StartUnwinding();
  }
  if (mUnwind) {
    SetAngularVelocity(mAngularVelocity + mUnwindAcceleration * dt);
    // The end is reached only when the ball turns faster than kSpinDownSpeed in the new direction.
    // By then the sign has flipped, and SpinDownPole takes its direction from that sign.
    if ((mUnwindAcceleration < 0.0f && mAngularVelocity < -kSpinDownSpeed) ||
        (mUnwindAcceleration > 0.0f && mAngularVelocity > kSpinDownSpeed)) {
      mUnwind = false;
      SpinDownPole();
    }
  }

  const hmVector3 dir = mAngle.AsDir();
  mPosition = hmVector3(mRopeTop.x + dir.x * mRadius, mHeight, mRopeTop.z + dir.z * mRadius);
  hmVector3 toBall, axis;
  hmSub(mPosition, mRopeTop, toBall);
  // The horizontal axis at right angles to the rope. Its length is zero when the ball hangs
  // straight below the rope's top, hence the guard against dividing by it.
  axis = hmVector3(-toBall.z, 0.0f, toBall.x);  // (ball - top) x up
  const float axisLength = hmMagnitude(axis);
  const bool hasAxis = axisLength > 1e-6f;
  if (hasAxis) hmScale(axis, 1.0f / axisLength, axis);
  // The rope's angle from straight down: a radius of 1 with a drop of 1 gives 45 degrees.
  const float tilt = hmATan(mRadius, mRopeTop.y - mHeight);
  hmMatrix4 S, Z, T, W;
  hmMatrix4RotationY(mSpinAngle, S);
  hmMatrix4RotationZ(kTetherballPi / 2.0f, Z);
  if (hasAxis) T = AxisRotation(axis, tilt);
  else hmSetIdentity(T);
  // In the hand the holder decides the place, so position, height and radius are read back from
  // the hand matrix. A serve or a toss therefore starts from where the ball really is. Without a
  // hand matrix the ball sits 0.5 up and 0.5 along the holder's z axis.
  if (mHeld && mHolder != nullptr) {
    hmMatrix4 hand;
    if (mHand != nullptr) hand = *mHand;
    else hmMatrix4FromTranslation(hmVector3(0.0f, 0.5f, 0.5f), hand);
    const hmMatrix4 H = Mul(Mul(T, hand), mHolder->mWorldMatrix);
    mPosition = hmVector3(H.m[12], H.m[13], H.m[14]);
    mHeight = mPosition.y;
    mRadius = hmDistanceXZ(mPosition, mRopeTop);
    hmMatrix4 turn = H;
    // W supplies the place, bent onto the curved world, so the translation is removed here or it
    // would count twice.
    turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
    RenderMatrix(mPosition, W);
    mBallMatrix = Mul(turn, W);
  } else {
    RenderMatrix(mPosition, W);
    // Applied left to right: the quarter turn lays the model's x axis along the vertical, the spin
    // turns the ball about it, the tilt leans it with the rope, and W places it.
    mBallMatrix = Mul(Mul(Mul(Z, S), T), W);
  }
  RenderMatrix(mPosition, W);
  // The rope is placed at the ball, not at the pole, and shares its spin and tilt without the
  // quarter turn.
  mRopeMatrix = Mul(Mul(S, T), W);
  if (mBallShadow != nullptr) mBallShadow->SetModelMatrix(mBallMatrix);
  if (mRopeShadow != nullptr) mRopeShadow->SetModelMatrix(mRopeMatrix);
  UpdateTrail();
}

void Tetherball::RenderMatrix(const hmVector3& p, hmMatrix4& out) const {
  const World* world = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  if (world != nullptr && world->mAreaManager != nullptr) world->mAreaManager->CalcRenderingModelMatrix(p, out);
  else hmMatrix4FromTranslation(p, out);
}

void Tetherball::DestroyTrail(GUID& id, int delayMs) {
  if (id == GUID_BAD) return;
  if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(id, delayMs);
  // The id is forgotten at once even if the effect is given a delay, so a new trail can start
  // while the old one is still ending.
  id = GUID_BAD;
}

void Tetherball::KeepTrail(GUID& id, const char* name) {
  if (gPartFxManager == nullptr) return;
  if (id == GUID_BAD) id = gPartFxManager->CreatePartFx(name, mPosition);
  if (PartFx* fx = gPartFxManager->GetPartFx(id)) fx->SetPos(mPosition);
}

void Tetherball::UpdateTrail() {
  const float w = hmfAbs(mAngularVelocity);
  const int later = static_cast<int>(kTrailOverlapMs);
  // The mega test comes first because a ball that fast would normally pass the power test too. At
  // zero speed no branch runs and existing trails are left alone; for a caught ball it is Grab
  // that ends them.
  if (w > hmfAbs(mMegaThreshold)) {
    DestroyTrail(mTrail, later);
    DestroyTrail(mPlayerTrail, later);
    KeepTrail(mMegaTrail, "bk_tetherball_trail_mega");
  } else if (w > hmfAbs(mPowerThreshold)) {
    DestroyTrail(mMegaTrail, later);
    DestroyTrail(mTrail, later);
    KeepTrail(mPlayerTrail, mLastHitterDirection == TB_DIRECTION_0 ? "bk_tetherball_trail_plr1"
                                                                   : "bk_tetherball_trail_plr2");
  } else if (w > 0.0f) {
    DestroyTrail(mPlayerTrail, later);
    DestroyTrail(mMegaTrail, later);
    KeepTrail(mTrail, "bk_tetherball_trail");
  }
}

void Tetherball::Draw() {
  if (mBallModel != nullptr) mBallModel->Draw(mBallMatrix, false);
  if (mRopeModel != nullptr) mRopeModel->Draw(mRopeMatrix, false);
}

void Tetherball::Hit(TetherballDirection d, float speed, float, MGTetherballHitType type) {
  mHitDirection = d;
  // A zero radius has no angular speed to give; the ball keeps its own.
  const float wanted = mRadius > 0.0f ? speed / mRadius : hmfAbs(mAngularVelocity);
  float w, spin;
  // A second hit by the same side can't slow the ball: unless it is faster than the current speed,
  // that speed stays. The other side's hit always sets the new speed. At radius 1.5 a hit of speed
  // 3 gives 2 radians a second and a spin of 3, both negated for TB_DIRECTION_0.
  if (d != mLastHitterDirection || hmfAbs(wanted) > hmfAbs(mAngularVelocity)) {
    w = wanted;
    spin = kSpinFactor * w;
  } else {
    w = hmfAbs(mAngularVelocity);
    spin = kSpinFactor * w;
  }
  if (mRadius > 0.0f) {
    // The 0.1 taken off keeps a hit of exactly the modified speed above the strict comparison in
    // UpdateTrail. With base speed 4, modifier 1.5 and radius 2 the threshold is 2.8, while such a
    // hit turns at 3.
    mPowerThreshold = mBaseHitSpeed * (mPowerModifier - 0.1f) / mRadius;
    mMegaThreshold = mBaseHitSpeed * (mMegaModifier - 0.1f) / mRadius;
  }
  mLastHitType = type;
  if (d == TB_DIRECTION_0) {
    w = -w;
    spin = -spin;
  }
  mAngularVelocity = w;
  mSpin = spin;
  mLastHitterDirection = d;
}

void Tetherball::Serve(TetherballDirection d, float speed) {
  mSpinUp = mUnwind = false;
  mLastHitterDirection = d;
  if (mRadius > 0.0f) {
    mAngularVelocity = speed / mRadius;
    mPowerThreshold = mBaseHitSpeed * (mPowerModifier - 0.1f) / mRadius;
    mMegaThreshold = mBaseHitSpeed * (mMegaModifier - 0.1f) / mRadius;
  }
  mSpin = kSpinFactor * mAngularVelocity;
  // A serve near the top of the toss, where the ball hardly moves up or down, is half as fast
  // again. The spin was set before this and gets no bonus: a speed of 2 becomes 3, and the spin
  // stays 3.
  if (hmfAbs(mVerticalSpeed) < kSlowServeSpeed) mAngularVelocity *= 1.5f;
  if (d == TB_DIRECTION_0) {
    mAngularVelocity = -mAngularVelocity;
    mSpin = -mSpin;
  }
  mZone = TB_ZONE_LOW;
  // Ending the toss hands the height back to the approach towards mDesiredHeight.
  mTossed = false;
}

void Tetherball::Miss() {
  // Speed and spin lose the same 5 percent, so their ratio holds.
  mAngularVelocity *= 0.95f;
  mSpin *= 0.95f;
  mLastHitType = TB_HIT_MISS;
}

void Tetherball::Toss() {
  // This only arms the toss; Update counts the delay down and releases the ball.
  mTossed = true;
  mVerticalSpeed = kTossSpeed;
  mTossDelay = kTossDelayMs;
}

void Tetherball::Grab(Character* holder, const hmMatrix4* hand) {
  mHeld = true;
  mHolder = holder;
  // Only the pointer is kept and Update reads it every frame, so the matrix has to outlive the
  // hold.
  mHand = hand;
  // Cancels a radius change still under way, which would otherwise go on after the next serve.
  mDesiredRadius = mRadius;
  mSpinUp = mUnwind = false;
  mAngularVelocity = mSpin = 0.0f;
  DestroyTrail(mTrail, 0);
  DestroyTrail(mPlayerTrail, 0);
  DestroyTrail(mMegaTrail, 0);
}

bool Tetherball::CheckForPowerServe(unsigned ms) const {
  const float t = static_cast<float>(ms) / 1000.0f;
  // Predicts the vertical speed after ms and applies the same limit as the bonus in Serve, so a
  // caller can ask ahead of the moment of contact.
  return hmfAbs(mVerticalSpeed - kGravity * t) < kSlowServeSpeed;
}

bool Tetherball::CheckForHighServe(unsigned ms) const {
  const float t = static_cast<float>(ms) / 1000.0f;
  // Predicts the height after ms against a fixed world height, not one above the pole's base. From
  // 0.6 at speed 1, 100 ms gives about 0.676 and fails, 200 ms gives about 0.704 and passes.
  return mHeight + mVerticalSpeed * t - 2.4035f * t * t > 0.7f;
}

// Makes speed and spin equal, unlike a hit, which spins the ball faster than it circles.
void Tetherball::SetAngularVelocity(float w) { mAngularVelocity = mSpin = w; }

// Moves the ball at once: with both values equal Update has nothing to approach, and the angular
// speed is not rescaled.
void Tetherball::SetRadius(float r) { mRadius = mDesiredRadius = r; }

void Tetherball::SetDesiredRadius(float r) {
  if (r > 0.0f) {
    // Keeps the speed along the circle the same at the new radius: going from 1 to 0.5 doubles the
    // angular speed. The thresholds scale with it, so the trail does not change just because the
    // rope gets shorter. A target of zero skips the division.
    const float k = mRadius / r;
    mAngularVelocity *= k;
    mPowerThreshold *= k;
    mMegaThreshold *= k;
  }
  mDesiredRadius = r;
}

void Tetherball::SetZone(TetherballZone z) {
  // Other values are ignored, as z is used as an index into kZoneHeights.
  if (z != TB_ZONE_LOW && z != TB_ZONE_HIGH) return;
  mZone = z;
  mDesiredHeight = mPoleBase + kZoneHeights[z];
}

void Tetherball::DropOneZone() {
  // In the low zone the height stays as it is and only the slowdown applies.
  if (mZone == TB_ZONE_HIGH) mZone = TB_ZONE_LOW;
  mAngularVelocity *= 0.95f;
  mSpin *= 0.95f;
  mDesiredHeight = mPoleBase + kZoneHeights[mZone];
}

void Tetherball::SpinUpPole() {
  mSpinUp = true;
  // Set directly, not through SetDesiredRadius, as the speed is replaced below and needs no
  // rescaling.
  mDesiredRadius = OnForestCourt() ? kForestSpinUpRadius : kSpinUpRadius;
  mDesiredHeight = mPoleBase + kSpinUpHeight;
  mAngularVelocity = mSpin = kSpinUpSpeed * SignOf(mAngularVelocity);
}

void Tetherball::SpinDownPole() {
  // Stays set so that Update uses the slower spin-up rates for growing and sinking.
  mSpinUp = true;
  mDesiredRadius = kSpinDownRadius;
  mDesiredHeight = mPoleBase + kZoneHeights[TB_ZONE_LOW];
  mAngularVelocity = mSpin = kSpinDownSpeed * SignOf(mAngularVelocity);
}

void ReadTetherballHitWindows(bkDBCollection* c, float returnPre[3], float returnPost[3], float accelPre[3],
                              float accelPost[3]) {
  for (int i = 0; i < 3; ++i) {
    // The tunables hold whole degrees and the results are radians. The collection must not be
    // null, and it stays open for the caller to destroy.
    returnPre[i] = c->GetInt16FromArray("hit_returnanglepredelta", i) * kTetherballDegToRad;
    returnPost[i] = c->GetInt16FromArray("hit_returnanglepostdelta", i) * kTetherballDegToRad;
    accelPre[i] = c->GetInt16FromArray("hit_accelanglepredelta", i) * kTetherballDegToRad;
    accelPost[i] = c->GetInt16FromArray("hit_accelanglepostdelta", i) * kTetherballDegToRad;
  }
}
