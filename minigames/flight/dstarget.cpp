/*
 * Runs the shootout's targets, from their database definitions through spawning, movement and hits
 * to their release. The manager looks up a definition by id, builds a board or a character in pool
 * memory and hands out a GUID; its Update moves the targets first and then frees those marked for
 * destruction. A board waits out its delay, rises, stays up, and is lowered after a knock-down or
 * when its lifetime ends. Each change of board state sets up a new path from the current position,
 * so mPos must be right before SetTranslationState is called. Targets keep pointers into the
 * manager's definition array, which must therefore stay in place while they live.
 */
#include "minigames/flight/dstarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/attribclass.h"
#include "core/db.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/system/printstr.h"
#include "minigames/flight/dsobject.h"
#include "minigames/flight/dstargetcharacter.h"
#include "minigames/flight/mgdartshootout.h"

namespace {

constexpr float kHalfPi = 1.57079632679489662f;

hmMatrix4 Translation(float x, float y, float z) {
  hmMatrix4 m;
  hmMatrix4FromTranslation(hmVector3(x, y, z), m);
  return m;
}

hmMatrix4 Mul(const hmMatrix4& a, const hmMatrix4& b) {
  hmMatrix4 out;
  hmMult(a, b, out);
  return out;
}

// Replaces the translation in row 3 and keeps the rotation of the orientation.
hmMatrix4 At(const hmMatrix4& orientation, const hmVector3& p) {
  hmMatrix4 m = orientation;
  m(3, 0) = p.x;
  m(3, 1) = p.y;
  m(3, 2) = p.z;
  return m;
}

// Moves an angle by step towards a limit, never past it; true once there.
bool Approach(float& angle, float step, float limit) {
  angle += step;
  // A step that overshoots is cut back: from -0.1 by 0.3 towards 0 gives 0.2, which becomes 0 and
  // returns true.
  if ((step >= 0.0f && angle >= limit) || (step < 0.0f && angle <= limit)) {
    angle = limit;
    return true;
  }
  return false;
}

}  // namespace

// Stands in for a TargetID that is absent or shorter than four characters.
MGID DSEmptyID() { return MGID("----"); }

void DSTarget::Initialize(const DSTargetDef* def) {
  mDef = def;
  mHealth = 1;
  mPathLength = 0.0f;
  mHitTime = 0;
  mLastHitter = -1;
  mGuid = GUID_BAD;
  mActive = true;
  mPendingDestruction = mSpawned = false;
}

hmVector3 DSTarget::Rebase(const hmVector3& offset, const hmVector3& base) {
  const MGDartShootout* game = MGDartShootout::Get();
  const hmVector3 x = game != nullptr ? game->mX : hmVector3(1.0f, 0.0f, 0.0f);
  const hmVector3 y = game != nullptr ? game->mY : hmVector3(0.0f, 1.0f, 0.0f);
  const hmVector3 z = game != nullptr ? game->mZ : hmVector3(0.0f, 0.0f, 1.0f);
  hmVector3 out = base + x * offset.x + y * offset.y + z * offset.z;
  out.y = base.y + offset.y;
  return out;
}

void DSTarget::SetTranslationState(DSTargetTransState state) {
  mTransState = state;
  // Enter measures both ends from the spawn point. The later states start from wherever the target
  // stands now, so a board timed out halfway along its path leaves from there without a jump.
  const hmVector3 base = mPos;
  const DSTargetDef zero;
  const DSTargetDef& d = mDef != nullptr ? *mDef : zero;
  switch (state) {
    case Enter:
      mPathStart = Rebase(d.mEnterStartOffset, base);
      mPathEnd = Rebase(d.mEnterEndOffset, base);
      mPathSpeed = d.mEnterSpeed;
      mPathLoop = false;
      break;
    case Active:
      mPathStart = base;
      mPathEnd = Rebase(d.mActiveEndOffset, base);
      mPathSpeed = d.mActiveSpeed;
      mPathLoop = d.mActiveLoop;
      break;
    // The end point is set as for Leave, but zero speed keeps a knocked-down board where it was
    // hit.
    case Hold:
      mPathStart = base;
      mPathEnd = Rebase(d.mLeaveEndOffset, base);
      mPathSpeed = 0.0f;
      mPathLoop = false;
      break;
    case Leave:
      mPathStart = base;
      mPathEnd = Rebase(d.mLeaveEndOffset, base);
      mPathSpeed = d.mLeaveSpeed;
      mPathLoop = false;
      break;
    case Complete:
      break;
  }
  mPathLength = hmDistance(mPathStart, mPathEnd);
  mPathDistance = 0.0f;
}

bool DSTarget::SetTranslatedPosAndReturnComplete(int ms) {
  mPathDistance += mPathSpeed * static_cast<float>(ms) / 1000.0f;
  // A path of no length is complete at once and leaves mPos alone; this also keeps the division
  // below from dividing by zero.
  if (mPathLength == 0.0f) {
    mTransState = Complete;
    return true;
  }
  bool complete = false;
  // Past either end the distance is cut to that end. On a path of length 2 at speed 1, a distance
  // of 1.99 plus 16 ms gives 2.006, cut to 2; a looping path then turns back at speed -1, while
  // any other stops and reports completion. Landing exactly on 2 does not count yet, since the
  // test is strict.
  if (mPathDistance < 0.0f || mPathDistance > mPathLength) {
    mPathDistance = mPathDistance < 0.0f ? 0.0f : mPathLength;
    if (mPathLoop) {
      mPathSpeed = -mPathSpeed;
    } else {
      mPathSpeed = 0.0f;
      mTransState = Complete;
      complete = true;
    }
  }
  mPos = mPathStart + (mPathEnd - mPathStart) * (mPathDistance / mPathLength);
  return complete;
}

// ---- Boards ------------------------------------------------------------------

const char* const DSTargetPinup::gDSTargetPinupFilenames[kNumModels] = {
    "ds_target_pinup_innocent",      "ds_target_pinup_innocent_dead", "ds_target_pinup_hostile",
    "ds_target_pinup_hostile_dead",  "ds_target_pinup_hostile",       "ds_target_pinup_hostile_dead",
    "ds_target_pinup_hostile",       "ds_target_pinup_hostile_dead",  "ds_target_pinup_hostile",
    "ds_target_pinup_hostile_dead",  "ds_target_pinup_hostile"};
DSTargetPinup::Assets DSTargetPinup::mAssets[kNumModels];
bool DSTargetPinup::mLoaded = false;

void DSTargetPinup::LoadModels() {
  for (int i = 0; i < kNumModels; ++i) {
    Assets& a = mAssets[i];
    DSLoadModelFile(gDSTargetPinupFilenames[i], "", a.mModel);
    // Loaded under the same index as the model, so a spawned board finds its model, shadow and
    // physics through mModelIndex alone.
    DSLoadModelFile(gDSTargetPinupFilenames[i], "_shadow", a.mShadow, false);
    a.mPhysicsSlot = DSLoadPhysics(gDSTargetPinupFilenames[i], kDSLayerLevel, false);
  }
  mLoaded = true;
}

void DSTargetPinup::UnloadModels() {
  for (Assets& a : mAssets) {
    DSFreeModelFile(a.mModel);
    DSFreeModelFile(a.mShadow);
    DSUnloadPhysics(a.mPhysicsSlot, false);
  }
  mLoaded = false;
}

// Even indices are standing boards and the odd one after each is its knocked-down model. The
// hostile kinds share file names but keep separate indices, because UpdateMotion picks the way a
// board moves by its index.
int DSTargetPinup::ModelIndex(Enums::DSTargetType type) {
  switch (type) {
    case Enums::DS_TARGET_INNOCENT_BOARD: return 0;
    case Enums::DS_TARGET_HOSTILE_FLIP: return 4;
    case Enums::DS_TARGET_HOSTILE_SWING_A: return 6;
    case Enums::DS_TARGET_HOSTILE_SWING_B: return 8;
    default: return 2;
  }
}

void DSTargetPinup::Initialize(const DSTargetDef* def, const hmVector3& position, const hmMatrix4& orientation,
                               int delayMs) {
  DSTarget::Initialize(def);
  mSpawned = false;
  mBasePos = position;
  mBaseOrientation = orientation;
  // Nothing is visible or solid until Update has used up this delay and called Spawn.
  mSpawnDelay = delayMs;
  mFlipAngle = 0.0f;
  mLoweringPause = 0;
  mLoopSound = false;
  mModelIndex = ModelIndex(def != nullptr ? def->mTargetType : Enums::DS_TARGET_HOSTILE_SLIDE);
}

void DSTargetPinup::Spawn() {
  // This has to come before SetTranslationState, which measures the entry path from mPos.
  mPos = mBasePos;
  mBoardState = RISING;
  SetTranslationState(Enter);
  mModelIndex = ModelIndex(mDef != nullptr ? mDef->mTargetType : Enums::DS_TARGET_HOSTILE_SLIDE);
  // Boards that turn start a quarter turn away from facing and rise to angle 0. Index 6 starts at
  // the positive side, the others at the negative, matching the direction UpdateMotion turns them.
  mFlipAngle = mModelIndex == 0 || mModelIndex == 4 || mModelIndex == 8 ? -kHalfPi : kHalfPi;
  mMatrix = At(mBaseOrientation, mBasePos);

  const PhysicsUserData tag(kDSTagBoard, this);
  mBody = DSCloneBody(mAssets[mModelIndex].mPhysicsSlot, 0, tag);
  if (mBody != nullptr) {
    // The body gets its matrix before it joins the world, so it does not appear at a stale place
    // first.
    mBody->SetMat(mMatrix);
    if (PhysicsManager* physics = DSPhysics()) physics->AddPhysicsRigidBodyToWorld(mBody);
  }
  mShadow = DSShadowEntity::Create(mAssets[mModelIndex].mShadow.mModels[0]);

  mHealth = mDef != nullptr ? mDef->mHealth : 1;
  // A lifetime of 0 never runs out; the board then stays until it is knocked down.
  mLifetime = mDef != nullptr ? mDef->mLifetime : 0;
  if (mDef != nullptr && mDef->mActiveSpeed == 0.0f) DSPlaySfx(64, DSAzimuth(mBasePos));
  mSpawned = true;
}

void DSTargetPinup::UnSpawn() {
  // Needed for a board removed while it is still moving, such as by DestroyAllTargets.
  if (mLoopSound) DSStopSfx(87);
  mLoopSound = false;
  DSDestroyBody(mBody);
  DSShadowEntity::Destroy(mShadow);
  mSpawned = false;
}

void DSTargetPinup::UnInitialize() {
  if (mSpawned) UnSpawn();
  DSTarget::UnInitialize();
}

// A knocked-down board has already lain for its time and lowers at once, while one still up first
// waits out the pause. Boards in other states are left alone.
void DSTargetPinup::TimeOut() {
  if (mBoardState == KNOCKED_DOWN) {
    mBoardState = LOWERING;
    SetTranslationState(Leave);
    mLoweringPause = 0;
  } else if (mBoardState == UP) {
    mBoardState = LOWERING;
    SetTranslationState(Leave);
    mLoweringPause = kLoweringPauseMs;
  }
}

bool DSTargetPinup::UpdateMotion(int ms) {
  const float f = static_cast<float>(ms);
  // Turning boards add this speed per millisecond to their angle, whereas sliding boards count it
  // in units per second.
  const float speed = mPathSpeed;
  const bool rising = mBoardState == RISING, lowering = mBoardState == LOWERING;
  bool done = false;
  // A lowering board waits out its pause first.
  const bool paused = lowering && mLoweringPause > 0;
  // The call that uses up the pause still does not move the board: with 10 ms left and a step of
  // 16 it stands still, and the next call moves it.
  if (paused) mLoweringPause -= ms;
  switch (mModelIndex) {
    case 0:
    case 4:
      if (rising) done = Approach(mFlipAngle, speed * f, 0.0f);
      else if (lowering && !paused) done = Approach(mFlipAngle, -speed * f, -kHalfPi);
      {
        hmMatrix4 rotation;
        hmMatrix4RotationX(mFlipAngle, rotation);
        // The board turns about its lower edge. It is lifted by 0.5, rotated, and set down 0.5
        // lower, so at angle 0 the two shifts cancel for an upright orientation and the board
        // stands at mBasePos.
        mMatrix = Mul(Mul(Translation(0.0f, 0.5f, 0.0f), rotation),
                      At(mBaseOrientation, mBasePos - hmVector3(0.0f, 0.5f, 0.0f)));
      }
      break;
    case 6:
    case 8: {
      // The two swing boards mirror each other. Index 6 opens from a positive quarter turn down to
      // 0 and index 8 from a negative one up to 0; lowering runs the same way back.
      const float sign = mModelIndex == 6 ? -1.0f : 1.0f;
      if (rising) done = Approach(mFlipAngle, sign * speed * f, 0.0f);
      else if (lowering && !paused) done = Approach(mFlipAngle, -sign * speed * f, -sign * kHalfPi);
      hmMatrix4 rotation;
      hmMatrix4RotationY(mFlipAngle, rotation);
      // Shifting sideways by half a unit before the rotation puts the hinge at mBasePos, with no
      // shift back afterwards.
      mMatrix = Mul(Mul(Translation(mModelIndex == 6 ? 0.5f : -0.5f, 0.0f, 0.0f), rotation),
                    At(mBaseOrientation, mBasePos));
      break;
    }
    case 2:
    case 10:
      if (!paused) {
        done = SetTranslatedPosAndReturnComplete(ms);
        mMatrix = At(mBaseOrientation, mPos);
      }
      break;
    default:
      done = SetTranslatedPosAndReturnComplete(ms);
      mMatrix = At(mBaseOrientation, mPos);
      break;
  }
  if (mBody != nullptr) mBody->SetMat(mMatrix);
  return done;
}

void DSTargetPinup::Update(int ms) {
  if (!mSpawned) {
    // A delay of 100 with steps of 60 goes to 40 and then -20, so the board spawns on the second
    // call and already moves in that same call.
    if (mSpawnDelay > 0) mSpawnDelay -= ms;
    if (mSpawnDelay > 0) return;
    Spawn();
  }
  bool timedOut = false;
  if (mLifetime > 0) {
    mLifetime -= ms;
    if (mLifetime <= 0) {
      // TimeOut acts only on boards that are up or knocked down, so one that is still rising has
      // to be set to UP first for its time to end it.
      mBoardState = UP;
      timedOut = true;
      // Only a hostile board that was never knocked down counts as missed. The effect is set 0.3
      // along the board's own third axis, clear of its surface.
      if (mHealth > 0 && IsHostileModel(mModelIndex)) {
        hmVector3 at(mMatrix(3, 0), mMatrix(3, 1), mMatrix(3, 2));
        at += hmVector3(mMatrix(2, 0), mMatrix(2, 1), mMatrix(2, 2)) * 0.3f;
        DSDestroyFx(DSCreateFx("bk_ds_missed", at), 400);
        DSPlayHudSfx(31);
      }
    }
  }
  const bool done = UpdateMotion(ms);
  // Checked after the motion, so a timer that ends here starts the lowering in TimeOut below and
  // the first lowering movement comes with the next call.
  if (mBoardState == KNOCKED_DOWN) {
    mKnockDownTimer -= ms;
    if (mKnockDownTimer <= 0) timedOut = true;
  }
  // A sliding board can also report completion while it is up, at the end of its active path; that
  // changes nothing, as only rising and lowering boards react.
  if (done) {
    if (mBoardState == RISING) {
      mBoardState = UP;
      SetTranslationState(Active);
      if (mDef != nullptr && mDef->mActiveSpeed != 0.0f) {
        DSStartSfx(87);
        mLoopSound = true;
      }
    } else if (mBoardState == LOWERING) {
      mBoardState = FINISHED;
      // The board only marks itself here. The manager frees it after all targets have been
      // updated.
      mPendingDestruction = true;
    }
  }
  if (timedOut) TimeOut();
}

bool DSTargetPinup::SetCollided(int player) {
  // False means the hit did not count. Rising boards can be hit as well as those that are up, but
  // once knocked down a board cannot score twice.
  if (!mSpawned || mBoardState == KNOCKED_DOWN || mBoardState == LOWERING || mBoardState == FINISHED) return false;
  MGDartShootout* game = MGDartShootout::Get();
  if (mHealth > 0) {
    mHealth -= game != nullptr && game->mDamageUpgrade ? kDamageWithDamageUpgrade : 1;
    if (mHealth <= 0) {
      mBoardState = KNOCKED_DOWN;
      // Hold stops the slide by setting the path speed to 0 until the knock-down timer ends.
      SetTranslationState(Hold);
      mKnockDownTimer = kKnockDownMs;
      const int points = mDef != nullptr ? mDef->mPoints : 0;
      const hmVector3 at = mPos + hmVector3(0.0f, 0.3f, 0.0f);
      if (mModelIndex == 0) {
        if (game != nullptr) {
          game->AddScore(player, points);
          game->AddBadPopup(player);
          game->ShowScorePartFx(MGDartShootout::SCORE_FX_INNOCENT, at);
        }
      } else if (game != nullptr) {
        game->AddScore(player, points);
        game->AddGoodPopup(player);
        game->ShowScorePartFx(MGDartShootout::SCORE_FX_SHIELD, at);
      }
      if (mModelIndex != 0 && mLoopSound) {
        DSStopSfx(87);
        mLoopSound = false;
      }
    }
  }
  return true;
}

void DSTargetPinup::Render() {
  if (!mSpawned) return;
  hmMatrix4 world;
  if (mBody != nullptr) {
    world = DSBodyRenderMatrix(*mBody);
  } else {
    hmMatrix4 rotation = mMatrix, place;
    // The position is cleared from the rotation because the placing matrix supplies it; otherwise
    // it would be added twice.
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
    DSRenderingModelMatrix(hmVector3(mMatrix(3, 0), mMatrix(3, 1), mMatrix(3, 2)), place);
    world = Mul(rotation, place);
  }
  if (mShadow != nullptr) mShadow->SetModelMatrix(world);
  // Without health left the next index is drawn, so a board with index 4 shows model 5. The bound
  // keeps the last index from reading past the array.
  const int index = mHealth <= 0 && mModelIndex + 1 < kNumModels ? mModelIndex + 1 : mModelIndex;
  if (Ren::CachedModel* m = mAssets[index].mModel.mModels[0]) m->Draw(world, false);
}

// ---- The manager -------------------------------------------------------------

void DSTargetManager::LoadModels() {
  DSTargetPinup::LoadModels();
  DSTargetCharacter::LoadModel();
}

void DSTargetManager::UnloadModels() {
  DSTargetPinup::UnloadModels();
  DSTargetCharacter::UnloadModel();
}

void DSTargetManager::Initialize() {
  for (int i = 0; i < kMaxTargets; ++i) {
    mFreeStack[i] = static_cast<uint16_t>(kMaxTargets - 1 - i);
    mEntries[i] = Entry{};
  }
  mTop = kMaxTargets - 1;
  mNumDefs = 0;
  // Both kinds of target share one pool, so each block must hold the larger of the two.
  mPool.Initialize(static_cast<int>(std::max(sizeof(DSTargetPinup), sizeof(DSTargetCharacter))), kMaxTargets, "DartShootout::mTargetPool");
  PopulateFromDatabase();
  mInitialized = true;
}

void DSTargetManager::UnInitialize() {
  // The targets live in the pool's memory, so they must be destroyed before the pool goes.
  DestroyAllTargets();
  mPool.UnInitialize();
  mInitialized = false;
}

bool DSTargetManager::AddDef(const DSTargetDef& def) {
  if (mNumDefs >= kMaxDefs) return false;
  mDefs[mNumDefs++] = def;
  return true;
}

void DSTargetManager::PopulateFromDatabase() {
  Attrib::Class* cls = bkIDatabase::GetClass("mg_dartshootout");
  if (cls == nullptr) return;
  const MGDartShootout* game = MGDartShootout::Get();
  for (Attrib::Key key = cls->GetFirstCollection(); key != 0; key = cls->GetNextCollection(key)) {
    if (!bkIDatabase::IsParent(cls, key, "targets")) continue;
    // Tested before the collection is fetched, so breaking out leaves none undestroyed.
    if (mNumDefs >= kMaxDefs) {
      PRINT_string("DartShootout: more than %d target definitions; the rest are left out\n", kMaxDefs);
      break;
    }
    bkDBCollection* c = bkIDatabase::GetCollection(cls, key);
    if (c == nullptr) continue;
    DSTargetDef d;
    const char* id = c->GetString("TargetID");
    d.mTargetID = id != nullptr && std::strlen(id) >= 4 ? MGID(id) : DSEmptyID();
    d.mTargetType = static_cast<Enums::DSTargetType>(c->GetInt32FromArray("TargetType", 0));
    // Points come from the running game, not the database, so a definition read without a game is
    // worth 0.
    d.mPoints = game != nullptr ? game->GetTargetScoreValue(d.mTargetType) : 0;
    d.mHealth = c->GetInt32FromArray("Health", 0);
    d.mLifetime = c->GetInt32FromArray("Lifetime", 0);
    d.mLifetimeVariance = c->GetInt32FromArray("LifetimeVariance", 0);
    c->GetVector3FromArray("EnterStartOffset", 0, d.mEnterStartOffset);
    c->GetVector3FromArray("EnterEndOffset", 0, d.mEnterEndOffset);
    d.mEnterSpeed = c->GetFloatFromArray("EnterSpeed", 0);
    c->GetVector3FromArray("ActiveEndOffset", 0, d.mActiveEndOffset);
    d.mActiveSpeed = c->GetFloatFromArray("ActiveSpeed", 0);
    d.mActiveLoop = c->GetBoolFromArray("ActiveLoop", 0);
    c->GetVector3FromArray("LeaveEndOffset", 0, d.mLeaveEndOffset);
    d.mLeaveSpeed = c->GetFloatFromArray("LeaveSpeed", 0);
    d.mCharacterEnterExitType = c->GetInt32FromArray("CharacterEnterExitType", 0);
    mDefs[mNumDefs++] = d;
    bkIDatabase::DestroyCollection(c);
  }
}

// With duplicate ids the first definition wins. The pointer leads into mDefs and is what a target
// keeps as its own.
const DSTargetDef* DSTargetManager::GetTargetDef(MGID id) const {
  for (int i = 0; i < mNumDefs; ++i)
    if (mDefs[i].mTargetID == id) return &mDefs[i];
  return nullptr;
}

bool DSTargetManager::IsTargetInnocent(MGID id) const {
  // An unknown id counts as not innocent.
  const DSTargetDef* d = GetTargetDef(id);
  return d != nullptr && (d->mTargetType == Enums::DS_TARGET_INNOCENT_BOARD ||
                          d->mTargetType == Enums::DS_TARGET_INNOCENT_CHARACTER);
}

GUID DSTargetManager::AddTarget(MGID id, const hmVector3& position, const hmMatrix4& orientation, int delayMs) {
  const DSTargetDef* def = GetTargetDef(id);
  if (def == nullptr) {
    PRINT_string("DartShootout: no target definition %08x\n", static_cast<unsigned>(id.mCode));
    return GUID_BAD;
  }
  const int type = def->mTargetType;
  if (type < 0 || type >= Enums::NUM_DS_TARGET_TYPES) {
    PRINT_string("DartShootout: target type %d is none\n", type);
    return GUID_BAD;
  }
  if (mTop < 0) {
    PRINT_string("DartShootout: all %d targets are live\n", kMaxTargets);
    return GUID_BAD;
  }
  // Memory is taken before the table entry is popped, so a full pool returns GUID_BAD without
  // losing an entry.
  void* slot = mPool.Malloc();
  if (slot == nullptr) return GUID_BAD;
  const uint16_t entry = mFreeStack[mTop--];
  const GUID guid(mSerial, entry);
  mSerial = mSerial >= 0xFFFD ? 0 : static_cast<uint16_t>(mSerial + 1);
  DSTarget* target = nullptr;
  // Types above this one are characters, which take no orientation; the rest are boards.
  if (type > Enums::DS_TARGET_HOSTILE_SWING_B) {
    auto* kid = new (slot) DSTargetCharacter;
    kid->Initialize(def, position, delayMs);
    target = kid;
  } else {
    auto* board = new (slot) DSTargetPinup;
    board->Initialize(def, position, orientation, delayMs);
    target = board;
  }
  // Set after Initialize, because DSTarget::Initialize resets it to GUID_BAD.
  target->mGuid = guid;
  mEntries[entry] = Entry{target, def->mTargetType};
  return guid;
}

void DSTargetManager::Free(int entry) {
  Entry& e = mEntries[entry];
  if (e.mTarget == nullptr) return;
  // Bodies and shadows are released first, then the destructor is called by hand, since placement
  // new built the target, and only then does the block go back to the pool. Clearing the entry
  // makes old ids resolve to null.
  e.mTarget->UnInitialize();
  DSTarget* target = e.mTarget;
  target->~DSTarget();
  mPool.Free(target);
  e = Entry{};
  if (mTop < kMaxTargets - 1) mFreeStack[++mTop] = static_cast<uint16_t>(entry);
}

void DSTargetManager::DestroyAllTargets() {
  for (int i = 0; i < kMaxTargets; ++i)
    if (mEntries[i].mTarget != nullptr) Free(i);
}

DSTarget* DSTargetManager::GetTarget(GUID id) const {
  if (id == GUID_BAD) return nullptr;
  const unsigned entry = id.GetSlot();
  if (entry >= static_cast<unsigned>(kMaxTargets)) return nullptr;
  DSTarget* t = mEntries[entry].mTarget;
  return t != nullptr && t->mActive && t->mGuid == id ? t : nullptr;
}

// Fills the list with living targets that are not innocent, repeating them if there are fewer than
// asked for. If none qualifies, the caller's array is left unchanged, so it should hold sensible
// values beforehand.
void DSTargetManager::GetMegashotTarget(GUID* out, int count) const {
  if (out == nullptr || count <= 0) return;
  int n = 0;
  bool boss = false;
  GUID bossId = GUID_BAD;
  for (const Entry& e : mEntries) {
    const DSTarget* t = e.mTarget;
    const int type = e.mType;
    if (t == nullptr || !t->mActive || t->mHealth <= 0) continue;
    if (type < 1 || type > 14 || type == Enums::DS_TARGET_INNOCENT_CHARACTER) continue;
    if (type >= Enums::DS_TARGET_BOSS_BARRAGE) {
      // A boss found when the list is already full replaces its last entry, so it is not crowded
      // out by ordinary targets.
      out[n < count ? n++ : count - 1] = t->mGuid;
      boss = true;
      bossId = t->mGuid;
    } else if (n < count) {
      out[n++] = t->mGuid;
    }
  }
  if (n == 0 || n >= count) return;
  // A boss gets one extra turn, and then the list repeats. For count 6 with targets A, B and boss
  // C, the list becomes A B C C and is filled up to A B C C A B. There is room for the extra entry
  // because n is still below count here.
  if (boss) out[n++] = bossId;
  for (int k = n; k < count; ++k) out[k] = out[k - n];
}

void DSTargetManager::Update(int ms) {
  for (const Entry& e : mEntries)
    if (e.mTarget != nullptr && e.mTarget->mActive) e.mTarget->Update(ms);
  // Freeing waits for a second pass, so no target disappears while others are still being updated.
  for (int i = 0; i < kMaxTargets; ++i)
    if (mEntries[i].mTarget != nullptr && mEntries[i].mTarget->mPendingDestruction) Free(i);
}

void DSTargetManager::Render() {
  for (const Entry& e : mEntries)
    if (e.mTarget != nullptr && e.mTarget->mActive) e.mTarget->Render();
}
