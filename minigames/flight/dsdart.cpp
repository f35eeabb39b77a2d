/*
 * Carries a dart from launch to release. The manager takes a free slot, and the dart clones a
 * physics body whose tag points back to it. From then on Update reads the position from that body
 * and steers it, while contacts arrive through the listener, which first decides whether a touch
 * counts and then settles score and sound. The collided flag links these paths: it marks a shot as
 * settled and hands the dart over to plain physics. Models have to be loaded before a dart is
 * added, because launching uses the type's physics slot and first shadow model.
 */
#include "minigames/flight/dsdart.h"

#include <cmath>
#include <cstdio>

#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/math/hmangle.h"
#include "foundation/math/hmgeometry.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/singledraw.h"
#include "minigames/flight/dsdartgun.h"
#include "minigames/flight/dsobject.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/dstargetcharacter.h"
#include "minigames/flight/mgdartshootout.h"

namespace {

constexpr float kTwoPi = 6.28318530717958648f;
constexpr float kHalfPi = 1.57079632679489662f;
constexpr float kGravity = 9.8f;

// Turns the milliseconds of an update into simulation time. Motion, spin and homing use the scaled
// value, while life, stick time and the trail timer count unscaled milliseconds.
float Multiplier() { return gSimPhysicsTimeMultiplier; }

// A zero vector comes back as zero instead of being divided by its length, so a dart without speed
// yields no direction rather than NaNs.
hmVector3 Normalized(const hmVector3& v) {
  const float m = hmMagnitude(v);
  return m > 0.0f ? hmVector3(v.x / m, v.y / m, v.z / m) : hmVector3(0.0f, 0.0f, 0.0f);
}

// An object at `from` looking along dir, with the curved world's up there.
hmMatrix4 FacingAlong(const hmVector3& from, const hmVector3& dir) {
  hmVector3 bent, up;
  // Just the up direction is used; the bent position is dropped, so the matrix stays in the flat
  // coordinates in which the bodies move.
  DSRenderingPosUp(from, bent, up);
  hmMatrix4 view, out;
  Vorn::Math::Matrix44LookAt(from, from + dir, up, view);
  // The look-at matrix maps world to view; its inverse places an object at `from`. dir must not be
  // zero, or eye and goal would coincide.
  Vorn::Math::Matrix44InverseRotTrans(view, out);
  return out;
}

// A contact without user data counts as level too. Accepts and Process ask this first and may read
// other->mType freely afterwards.
bool IsLevel(const PhysicsUserData* other) {
  return other == nullptr || other->mType == PhysicsUserData::TYPE_NONE ||
         other->mType == PhysicsUserData::TYPE_STATIC_WORLD;
}

void ImpactSound(const DSDart& dart, bool bulletTimeCase) {
  const MGDartShootout* game = MGDartShootout::Get();
  int sfx = game != nullptr && game->mDamageUpgrade ? 72 : 67;
  // Bullet time overrides the upgrade's sound, but just for callers that ask for it; hits on the
  // level keep the ordinary choice.
  if (bulletTimeCase && game != nullptr && game->mBulletTime) sfx = 81;
  DSPlaySfx(sfx, DSAzimuth(dart.mPos));
}

// A player's dart met an enemy's: the points of the bullet-time form or of
// the plain one, for the player.
void DartShotScore(int player, bool bulletTimeForm, const hmVector3& point) {
  MGDartShootout* game = MGDartShootout::Get();
  if (game == nullptr) return;
  if (bulletTimeForm) {
    // The count goes up before the score and the progression are fetched, so whatever those
    // getters derive from it includes this hit.
    ++game->mBulletTimeHitCount;
    game->AddScore(player, game->GetBulletTimeDartHitScore());
    game->ShowBulletTimeDartHitScore();
    DSPlaySfx(81);
    const int progression = game->GetBulletTimeDartHitProgression();
    // Progressions 0 to 2 map to the effect values 1 to 3; another value still scores but shows no
    // effect.
    if (progression >= 0 && progression <= 2)
      game->ShowScorePartFx(static_cast<MGDartShootout::ScorePartFx>(1 + progression), point);
  } else {
    game->AddScore(player, game->GetShieldedDartPoints());
    game->ShowScorePartFx(MGDartShootout::SCORE_FX_SHIELD, point);
    DSPlaySfx(game->mDamageUpgrade ? 72 : 67);
  }
  DSDestroyFx(DSCreateFx("bk_ds_dartdartimpact", point), 500);
}

}  // namespace

// ---- Contacts ----------------------------------------------------------------

DSDartCollisionListener::DSDartCollisionListener(DSDart* dart, PhysicsRigidBody* body)
    : PhysicsRigidBodyListener(body), mDart(dart) {
  mAddedEnabled = mConfirmedEnabled = mProcessEnabled = true;
  // The removed callback stays off; its override is empty.
  mRemovedEnabled = false;
}

bool DSDartCollisionListener::ContactAddedCallback(const PhysicsUserData* other, unsigned int,
                                                   const PhysicsContactPoint*, float) {
  return Accepts(*mDart, other);
}

void DSDartCollisionListener::ContactProcessCallback(const PhysicsUserData* other, unsigned int,
                                                     const PhysicsContactPoint* point) {
  // Without a contact point the dart's own position stands in, so score effects still have a place
  // to appear.
  Process(*mDart, other, point != nullptr ? point->mPosition : mDart->mPos);
}

// Decides from the dart's side and state whether a touch counts at all. The level is accepted
// first; enemy darts then pass through boards and characters and meet a shield only while it is
// up. What no rule below turns away is accepted.
bool DSDartCollisionListener::Accepts(const DSDart& dart, const PhysicsUserData* other) {
  if (IsLevel(other)) return true;
  const int type = other->mType;
  if (!dart.IsPlayers()) {
    if (type == kDSTagShield) {
      const auto* gun = static_cast<const DSDartGun*>(other->mOwner);
      return gun != nullptr && gun->IsShieldUp();
    }
    if (type == kDSTagBoard || type == kDSTagCharacterLarge || type == kDSTagCharacterSmall) return false;
  } else if (dart.mMegashot && type == kDSTagBoard) {
    // A player's megashot flies through boards whose model is not hostile, so it isn't spent on
    // them. A board without an owner is passed through as well.
    const auto* board = static_cast<const DSTargetPinup*>(other->mOwner);
    return board != nullptr && DSTargetPinup::IsHostileModel(board->mModelIndex);
  }
  if (type == kDSTagObject) {
    const auto* object = static_cast<const DSObject*>(other->mOwner);
    // A can may be hit by a dart that has already struck something; other objects are met just by
    // darts that have not collided yet.
    return object == nullptr || object->mType == DS_OBJECT_CAN || !dart.mCollided;
  }
  if (type == kDSTagDart) {
    const auto* o = static_cast<const DSDart*>(other->mOwner);
    // Two enemy darts touch each other only when both have collided, so a volley in flight does
    // not knock itself apart.
    if (o != nullptr && !dart.IsPlayers() && !o->IsPlayers()) return dart.mCollided && o->mCollided;
  }
  return true;
}

// Settles a contact. The old flag is kept in `was` before the dart is marked, so a contact
// reported again, or a later bounce, does not count the shot twice.
void DSDartCollisionListener::Process(DSDart& dart, const PhysicsUserData* other, const hmVector3& point) {
  const bool was = dart.mCollided;
  dart.SetCollided();
  MGDartShootout* game = MGDartShootout::Get();
  if (IsLevel(other)) {
    if (!was) {
      // A player's first contact with the level is a miss. Enemy darts make the sound but have no
      // shot to count.
      if (dart.IsPlayers() && game != nullptr) game->AddShotMiss(dart.mPlayer);
      ImpactSound(dart, false);
    }
    return;
  }
  const int type = other->mType;
  if (dart.IsPlayers()) {
    if (type == kDSTagBoard) {
      if (was) return;
      auto* board = static_cast<DSTargetPinup*>(other->mOwner);
      // The board decides whether the hit counts; if it returns false, the shot goes down as a
      // miss although the dart touched it.
      if (board != nullptr && board->SetCollided(dart.mPlayer)) {
        if (game != nullptr) game->AddShotHit(dart.mPlayer, point);
        DSDestroyFx(DSCreateFx("bk_ds_darttargetimpact", dart.mPos), 700);
      } else if (game != nullptr) {
        game->AddShotMiss(dart.mPlayer);
      }
      ImpactSound(dart, true);
    } else if (type == kDSTagCharacterLarge || type == kDSTagCharacterSmall) {
      if (was) return;
      auto* kid = static_cast<DSTargetCharacter*>(other->mOwner);
      // The tag type is passed on so the character knows which of its two bodies, large or small,
      // was struck.
      if (kid != nullptr && kid->SetCollided(dart.mPlayer, dart.mMegashot, static_cast<PhysicsUserData::Type>(type))) {
        if (game != nullptr) game->AddShotHit(dart.mPlayer, point);
        DSDestroyFx(DSCreateFx("bk_ds_darttargetimpact", dart.mPos), 700);
      } else if (game != nullptr) {
        game->AddShotMiss(dart.mPlayer);
      }
      ImpactSound(dart, true);
    } else if (type == kDSTagObject) {
      auto* object = static_cast<DSObject*>(other->mOwner);
      // The can's sound stands outside the `was` test, so it also plays for a dart that has
      // collided before.
      if (object != nullptr && object->mType == DS_OBJECT_CAN) DSPlaySfx(65, DSAzimuth(object->mPos));
      if (!was) {
        // An object counts neither as hit nor as miss. As the dart is now marked collided, the
        // manager adds no miss either when its life ends.
        if (object != nullptr) object->SetCollided();
        ImpactSound(dart, true);
      }
    } else if (type == kDSTagDart) {
      auto* o = static_cast<DSDart*>(other->mOwner);
      // Both darts may report the same meeting, and the enemy dart's flag keeps it to one score.
      // If this side runs first, it marks the other dart, whose own report then finds `was` set.
      // If the enemy's side ran first, it scored already and this test returns.
      if (o == nullptr || o->mCollided) return;
      o->SetCollided();
      DartShotScore(dart.mPlayer, game != nullptr && game->mBulletTime && o->mMegashot, point);
    } else if (!was) {
      if (game != nullptr) game->AddShotMiss(dart.mPlayer);
      ImpactSound(dart, true);
    }
    return;
  }
  if (type == kDSTagShield) {
    auto* gun = static_cast<DSDartGun*>(other->mOwner);
    if (!was && gun != nullptr) gun->SetCollided(kDSEnemyPlayer);
    // Clears the stick time on every shield contact, so Update stops zeroing the dart's velocity
    // and it can drop away.
    dart.UnStickDart();
  } else if (type == kDSTagDart && !was) {
    // The mirrored case of the dart meeting above, seen from the enemy's dart: the points go to
    // the owner of the other dart.
    const auto* o = static_cast<const DSDart*>(other->mOwner);
    if (o != nullptr && o->IsPlayers())
      DartShotScore(o->mPlayer, game != nullptr && game->mBulletTime && dart.mMegashot, point);
  }
}

// ---- One dart ----------------------------------------------------------------

const char* const DSDart::sDartAssetNames[NUM_DS_DART_TYPES] = {"ds_dart", "ds_dart_hostile", "ds_largedart"};
// Indexed by dart type in the order of the names above. Darts of one type share an entry: they
// draw its models and clone their bodies from its physics slot.
DSDart::Assets DSDart::mDartAssets[NUM_DS_DART_TYPES];
bool DSDart::mLoaded = false;

void DSDart::LoadModels() {
  for (int t = 0; t < NUM_DS_DART_TYPES; ++t) LoadDartAsset(sDartAssetNames[t], mDartAssets[t]);
  mLoaded = true;
}

void DSDart::LoadDartAsset(const char* name, Assets& assets) {
  DSLoadModelFile(name, "", assets.mModels);
  if (assets.mModels.mTexture != nullptr) {
    // Version i of the model shows image "ds_dart_v" i of the texture file.
    void* shapes = const_cast<void*>(assets.mModels.mTexture);
    for (int i = 0; i < assets.mModels.mCount; ++i) {
      char image[32];
      std::snprintf(image, sizeof image, "ds_dart_v%d", i);
      // The models share the texture name "ds_dart_v0", so that name is bound to a different image
      // in each. Model 2, for example, gets image "ds_dart_v2" under it. If the image is missing,
      // the model keeps what it was loaded with.
      if (SHAPE* s = SHAPE_locatez(shapes, image)) assets.mModels.mModels[i]->mModel->SetTexture("ds_dart_v0", s);
    }
  }
  DSLoadModelFile(name, "_shadow", assets.mShadow, false);
  // The layer given here is the players'; Initialize passes the layer of the dart's own side for
  // each clone.
  assets.mPhysicsSlot = DSLoadPhysics(name, kDSLayerPlayerDart, false);
}

void DSDart::UnLoadDartAsset(int type) {
  if (type < 0 || type >= NUM_DS_DART_TYPES) return;
  Assets& a = mDartAssets[type];
  DSFreeModelFile(a.mModels);
  DSFreeModelFile(a.mShadow);
  DSUnloadPhysics(a.mPhysicsSlot, false);
}

void DSDart::UnloadModels() {
  for (int t = 0; t < NUM_DS_DART_TYPES; ++t) UnLoadDartAsset(t);
  mLoaded = false;
}

DSDart::~DSDart() {
  // mActive tells whether the dart holds a body, listener, shadow and effect, so a slot that was
  // never used or is already released is left alone.
  if (mActive) UnInitialize();
}

// Rows go by player, with the enemies' row also serving any number out of range; kDSEnemyPlayer
// must therefore not exceed 4. The second colour of a row is the megashot's. Alpha is left to
// AddTrail.
VornGL::Colour DSDart::TrailColour(int player, bool megashot) {
  static const int kColours[5][2][3] = {{{0, 0, 255}, {102, 102, 255}},
                                        {{255, 0, 0}, {255, 102, 102}},
                                        {{0, 255, 0}, {102, 255, 102}},
                                        {{255, 255, 0}, {255, 255, 102}},
                                        {{136, 0, 136}, {136, 68, 136}}};
  const int p = player >= 0 && player <= kDSEnemyPlayer ? player : kDSEnemyPlayer;
  const int* c = kColours[p][megashot ? 1 : 0];
  return VornGL::Colour(0, c[0], c[1], c[2]);
}

// Picks the model within the type's file. Players' darts use the player's number; Render checks
// the result against the model count, so a version the file lacks is simply not drawn.
int DSDart::GetModelVersion() const {
  if (IsPlayers()) return mPlayer;
  return mType == DS_DART_LARGE ? 0 : (mType == DS_DART_HOSTILE ? 1 : 4);
}

// At 12 radians a second, 16 scaled ms give 12 * 16 / 1000 = 0.192 radians. A stall of 600 ms
// would give 7.2, more than a turn, and yields 0.
float DSDart::SpinStep(float rate, float scaledMs) {
  const float step = rate * scaledMs / 1000.0f;
  return step > kTwoPi ? 0.0f : step;
}

// Expects a released slot: body, listener and shadow pointers are overwritten without being freed.
// An unknown type falls back to the normal dart.
void DSDart::Initialize(const hmVector3& position, const hmVector3& velocity, int player, bool megashot,
                        DSDartType type, GUID target, bool hitsTeam) {
  mPos = position;
  mVelocity = velocity;
  // Kept as the upper limit for a homing dart, whose steering forces would otherwise speed it up.
  mLaunchSpeed = hmMagnitude(velocity);
  mType = type >= 0 && type < NUM_DS_DART_TYPES ? type : DS_DART_NORMAL;
  mHitsTeam = hitsTeam;
  mMegashot = megashot;
  mCollided = false;
  mHomingStrength = 0.0f;
  mTarget = target;
  mPlayer = player;
  mMegashotFx = GUID_BAD;
  if (megashot) {
    char name[32];
    std::snprintf(name, sizeof name, "bk_ds_megashot%d", player);
    mMegashotFx = DSCreateFx(name, position);
  }

  // The tag leads from a body back to its dart. Darts sit in the manager's fixed array and can't
  // be copied, so the address holds while the body lives.
  mTag = PhysicsUserData(kDSTagDart, this);
  mBody = DSCloneBody(mDartAssets[mType].mPhysicsSlot, IsPlayers() ? kDSLayerPlayerDart : kDSLayerEnemyDart, mTag);
  // Without a body the dart still lives out its time: Update moves it by its velocity, but it is
  // not drawn and gets no contacts.
  if (mBody != nullptr) {
    mBody->SetMat(FacingAlong(position, velocity));
    mBody->SetPos(position);
    mBody->SetLinearVelocity(velocity);
    mBody->SetQualityType(PHYSICS_QUALITY_BULLET);
    if (PhysicsManager* physics = DSPhysics()) physics->AddPhysicsRigidBodyToWorld(mBody);
    mListener = new ("Darts: DartCollisionListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
        DSDartCollisionListener(this, mBody);
  }
  mShadow = DSShadowEntity::Create(mDartAssets[mType].mShadow.mModels[0]);

  mSpinStep = 0.0f;
  mSpinRate = kSpinRate;
  for (auto& pair : mTrail) pair[0] = pair[1] = hmVector3(0.0f, 0.0f, 0.0f);
  // Starting at -1 makes the first AddTrailPoints write pair 0. Position and velocity are set by
  // now, as it needs both, and the zero timer adds a second pair on the first update.
  mTrailNewest = -1;
  mTrailCount = 0;
  mTrailTimer = 0;
  mTrailColour = TrailColour(player, megashot);
  AddTrailPoints();

  const MGDartShootout* game = MGDartShootout::Get();
  // A player's dart lives 1500 ms, an enemy's 3000, or 8000 if it is a megashot or is launched
  // during bullet time.
  if (IsPlayers())
    mLife = kPlayerLifeMs;
  else
    mLife = megashot || (game != nullptr && game->mBulletTime) ? kEnemyLongLifeMs : kEnemyLifeMs;
  mStickTime = -1;
  mPendingDestruction = false;
  mActive = true;
}

void DSDart::UnInitialize() {
  // The listener was built on the body, so it goes first.
  delete mListener;
  mListener = nullptr;
  DSDestroyBody(mBody);
  DSShadowEntity::Destroy(mShadow);
  DSDestroyFx(mMegashotFx, 0);
  mMegashotFx = GUID_BAD;
  mPendingDestruction = false;
  mActive = false;
}

// The flag stays set until the slot is launched again. From here Update no longer spins, steers or
// holds the dart up, so it falls and bounces as physics has it.
void DSDart::SetCollided() {
  mCollided = true;
  DSDestroyFx(mMegashotFx, 0);
  mMegashotFx = GUID_BAD;
}

// Pins the dart in place for 700 ms. The dart must be marked collided beforehand, or Update would
// give it back its flight velocity.
void DSDart::StickDart(const hmVector3& position, const hmVector3& direction) {
  mPos = position;
  if (mBody != nullptr) {
    hmMatrix4 view, m;
    Vorn::Math::Matrix44LookAt(position, position + direction, hmVector3(0.0f, 1.0f, 0.0f), view);
    Vorn::Math::Matrix44InverseRotTrans(view, m);
    mBody->SetMat(m);
    mBody->SetLinearVelocity(hmVector3(0.0f, 0.0f, 0.0f));
  }
  mStickTime = kStickMs;
}

void DSDart::Update(int ms) {
  const float t = static_cast<float>(ms) * Multiplier();
  // While stuck, the velocity is zeroed and an upward force equal to the weight is applied, for
  // example 4.9 for a mass of 0.5. Once the time is up the dart drops.
  if (mStickTime > 0) {
    mStickTime -= ms;
    if (mBody != nullptr) {
      mBody->SetLinearVelocity(hmVector3(0.0f, 0.0f, 0.0f));
      mBody->ApplyForce(static_cast<float>(ms) * Multiplier() / 1000.0f,
                        hmVector3(0.0f, kGravity * mBody->GetMass(), 0.0f));
    }
  }
  if (mBody != nullptr) mPos = mBody->GetPos();

  if (!mCollided && IsPlayers() && mMegashot) {
    // Homing starts weak and grows with flight time: 16 scaled ms add 2.4, and the limit of 80 is
    // reached after about 533 ms. The dart thus leaves the barrel nearly straight.
    mHomingStrength += kHomingGrowth * t;
    if (mHomingStrength > kMaxHoming) mHomingStrength = kMaxHoming;
  }
  if (!mCollided && mBody != nullptr) {
    if (mType == DS_DART_HOSTILE || mType == DS_DART_LARGE) {
      mSpinStep = SpinStep(mSpinRate, t);
      hmMatrix4 spin, m;
      hmMatrix4RotationZ(mSpinStep, spin);
      // The spin comes first in the product, so it turns the dart about its own long axis and
      // leaves its position alone. The turn accumulates in the body's matrix; mSpinStep is just
      // this update's share.
      hmMult(spin, mBody->GetMat(), m);
      mBody->SetMat(m);
    }
    if (IsPlayers() && mMegashot) {
      hmVector3 v = mBody->GetLinearVelocity();
      const float speed = hmMagnitude(v);
      if (speed > 1e-5f) {
        if (speed > mLaunchSpeed) {
          v = v * (mLaunchSpeed / speed);
          mBody->SetLinearVelocity(v);
        }
        const MGDartShootout* game = MGDartShootout::Get();
        // The target is looked up by GUID in each update, so no pointer to it is kept. With 500 ms
        // or less to live the dart stops homing, which leaves the first 1000 of a player's 1500
        // ms.
        const DSTarget* target = game != nullptr && mLife > 500 ? game->GetTarget(mTarget) : nullptr;
        if (target != nullptr) {
          hmVector3 aim = target->mPos;
          // Character targets are aimed at half a unit above their position. The comparison relies
          // on the character types standing last in the enum.
          if (target->mDef != nullptr && target->mDef->mTargetType >= Enums::DS_TARGET_CHARACTER_STAND) aim.y += 0.5f;
          if (hmDistance(aim, mPos) > 0.01f) {
            // The difference of the two unit directions vanishes on course and grows with the
            // error. Flying along (0, 0, -1) toward a target along (1, 0, 0) gives (1, 0, 1), so
            // the force turns the dart and brakes its old motion.
            const hmVector3 steer = Normalized(aim - mPos) - Normalized(v);
            if (hmMagnitude(steer) > 1e-4f) mBody->ApplyForce(t / 1000.0f, steer * mHomingStrength);
          }
          hmMatrix4 m = FacingAlong(mPos, v);
          mBody->SetMat(m);
        }
      }
    } else {
      // Writing the launch velocity back at each update keeps the flight straight, whatever forces
      // acted in between.
      mBody->SetLinearVelocity(mVelocity);
    }
    // Cancels gravity for a dart in flight, homing or not.
    mBody->ApplyForce(t / 1000.0f, hmVector3(0.0f, kGravity * mBody->GetMass(), 0.0f));
  } else if (!mCollided) {
    mPos += mVelocity * (t / 1000.0f);
  }

  // Ten pairs at 66 ms or more apart give a ribbon of roughly 600 ms of flight.
  mTrailTimer -= ms;
  if (mTrailTimer <= 0) {
    AddTrailPoints();
    mTrailTimer = kTrailMs;
  }
  DSMoveFx(mMegashotFx, mPos);
  mLife -= ms;
  // Just a mark: the manager frees the slot after all darts have been updated.
  if (mLife < 0) mPendingDestruction = true;
}

void DSDart::AddTrailPoints() {
  // The pairs form a ring: after index 9 comes 0, which overwrites the oldest pair.
  mTrailNewest = (mTrailNewest + 1) % kTrailEntries;
  // The ribbon's width lies across the launch velocity, also for a homing dart that has since
  // turned.
  const hmAngle heading(mVelocity);
  const hmVector3 left = hmAngle(heading + kHalfPi).AsDir() * kTrailHalfWidth;
  const hmVector3 right = hmAngle(heading + 3.0f * kHalfPi).AsDir() * kTrailHalfWidth;
  hmVector3 up;
  // Points are stored already bent for rendering, so AddTrail can send them out unchanged.
  DSRenderingPosUp(mPos + left, mTrail[mTrailNewest][0], up);
  DSRenderingPosUp(mPos + right, mTrail[mTrailNewest][1], up);
  if (mTrailCount < kTrailEntries) ++mTrailCount;
}

void DSDart::AddTrail(VornGL::DrawGouraud& drawer) const {
  if (mTrailCount <= 0) return;
  drawer.JoinStrip();
  for (int i = 0; i < mTrailCount; ++i) {
    // Walks back from the newest pair. With the newest at 2, i = 4 gives (2 - 4 + 10) % 10 = 8;
    // adding 10 keeps the index from going negative.
    const int e = (mTrailNewest - i + kTrailEntries) % kTrailEntries;
    // The low byte of the colour is its alpha. It falls from 72 at the dart through 36 at pair 5
    // to 7 at pair 9.
    const VornGL::Colour c((mTrailColour.value & 0xFFFFFF00u) | static_cast<uint32_t>(TrailAlpha(i) & 0xFF));
    for (const hmVector3& p : mTrail[e]) drawer.AddVertex(COORD3(p.x, p.y, p.z), c);
  }
}

void DSDart::Render() {
  if (mBody == nullptr) return;
  const hmMatrix4 world = DSBodyRenderMatrix(*mBody);
  if (mShadow != nullptr) mShadow->SetModelMatrix(world);
  const DSModelFile& models = mDartAssets[mType].mModels;
  const int v = GetModelVersion();
  if (v >= 0 && v < models.mCount && models.mModels[v] != nullptr) models.mModels[v]->Draw(world, false);
}

// ---- The manager -------------------------------------------------------------

void DSDartManager::Initialize() {
  // The stack is filled in reverse so that slot 0 lies on top and is handed out first. mTop is the
  // index of the top entry, and -1 means no slot is free.
  for (int i = 0; i < kMaxDarts; ++i) mFreeStack[i] = static_cast<uint16_t>(kMaxDarts - 1 - i);
  mTop = kMaxDarts - 1;
  mInitialized = true;
}

void DSDartManager::UnInitialize() {
  for (DSDart& d : mDarts)
    if (d.mActive) d.UnInitialize();
  // An empty stack makes AddDart refuse until Initialize fills it again.
  mTop = -1;
  mInitialized = false;
}

bool DSDartManager::AddDart(const hmVector3& position, const hmVector3& velocity, int player, bool megashot,
                            DSDartType type, GUID target, bool hitsTeam) {
  if (mTop < 0) {
    PRINT_string("DartShootout: all %d darts fly; no dart for player %d\n", kMaxDarts, player);
    return false;
  }
  mDarts[mFreeStack[mTop--]].Initialize(position, velocity, player, megashot, type, target, hitsTeam);
  return true;
}

// Call it just for an active dart, as the callers here do; freeing a slot twice would put it on
// the stack twice and give it to two darts.
void DSDartManager::Free(int i) {
  mDarts[i].UnInitialize();
  if (mTop < kMaxDarts - 1) mFreeStack[++mTop] = static_cast<uint16_t>(i);
}

// Removes the enemies' darts at once, with no effect on score or team health.
void DSDartManager::DestroyAiDarts() {
  for (int i = 0; i < kMaxDarts; ++i)
    if (mDarts[i].mActive && mDarts[i].mPlayer == kDSEnemyPlayer) Free(i);
}

void DSDartManager::HitTeam(DSDart& dart) {
  MGDartShootout* game = MGDartShootout::Get();
  if (game == nullptr) return;
  const hmVector3 n = Normalized(dart.mVelocity);
  hmVector3 crossing;
  // The dart is already past the plane when this runs, so the line reaches 10 units both ways
  // along its flight to find where it crossed. If there is no crossing, the dart isn't pinned, but
  // the damage still counts.
  if (SimpleVectorPlaneIntersection(dart.mPos - n * 10.0f, dart.mPos + n * 10.0f, game->GetTeamPlane(), &crossing) !=
      0) {
    const hmVector3 toward = game->GetCameraPos() + game->mZ;
    dart.StickDart(crossing, toward - crossing);
  }
  const int damage = TeamDamage(dart.mType);
  game->SetTeamHealth(game->GetTeamHealth() - damage);
  if (dart.mType == DS_DART_LARGE)
    game->GenerateCameraShake(350, 0.025f);
  else
    game->GenerateCameraShake(150, 0.02f);
  // Health belongs to the whole team, so every player in the game feels the hit.
  for (int p = 0; p < game->mPlayerCount && p < kDSMaxPlayers; ++p) {
    DSRumble(p, 250, 0.8f);
    DSPlaySpeaker(p, 37);
  }
  DSPlaySfx(game->IsMaleCharacter() ? 11 : 12);
}

void DSDartManager::Update(int ms) {
  const MGDartShootout* game = MGDartShootout::Get();
  for (DSDart& d : mDarts) {
    if (!d.mActive) continue;
    d.Update(ms);
    if (game != nullptr && !d.mCollided && game->IsPosBehindTeam(d.mPos)) {
      // Marking the dart first keeps the next update from hurting the team again and lets the
      // pinned dart stay put.
      d.SetCollided();
      if (d.mHitsTeam) HitTeam(d);
    }
  }
  for (int i = 0; i < kMaxDarts; ++i) {
    DSDart& d = mDarts[i];
    if (!d.mActive || !d.mPendingDestruction) continue;
    // A player's dart that ran out of life without touching anything is a miss. One that collided
    // was dealt with at its contact.
    if (d.IsPlayers() && !d.mCollided) {
      if (MGDartShootout* g = MGDartShootout::Get()) g->AddShotMiss(d.mPlayer);
    }
    Free(i);
  }
}

void DSDartManager::Render() {
  for (DSDart& d : mDarts)
    if (d.mActive) d.Render();
  // Every trail has the same state: one strip draws them all.
  bool trails = false;
  for (const DSDart& d : mDarts) trails = trails || (d.mActive && d.mTrailCount > 0);
  // Leaves before the drawer begins, so no empty strip is started.
  if (!trails) return;
  VornGL::DrawGouraud drawer;
  drawer.Init(512);
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(drawer.GetState());
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (const DSDart& d : mDarts)
    if (d.mActive) d.AddTrail(drawer);
  drawer.End();
}
