/*
 * Builds a character out of its render, shadow, movement, effects, physics and head-tracking parts
 * and runs them in a fixed order each update. Initialize creates the parts around mState,
 * AddToScene and RemoveFromScene hand the drawable ones to the scenes, and UnInitialize deletes
 * them. Update turns the state's position into a flat world matrix and a bent render matrix,
 * settles visibility, and only then lets the active control, movement and body change the
 * position, so a move shows in the next update. Props, the talk prompt and the progress bubble
 * follow from the state and the animation.
 */
#include "world/character.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsdynamiccharacter.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "input/controller.h"
#include "world/World.h"
#include "world/accessibilitymanager.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/charactereffects.h"
#include "world/characterheadtracking.h"
#include "world/charactermanager.h"
#include "world/charactermovement.h"
#include "world/localcharactercontrol.h"
#include "world/npcindicator.h"
#include "world/worldhud.h"

namespace {

World* CurrentWorld() { return gWorld != nullptr ? gWorld->mCurrentWorld : nullptr; }

AreaManager* CurrentArea() {
  World* w = CurrentWorld();
  return w != nullptr ? w->mAreaManager : nullptr;
}

// With no area manager this falls back to a plain translation, so a character can still be placed
// without a world.
void CalcRenderMatrix(const hmVector3& p, hmMatrix4& out) {
  if (AreaManager* area = CurrentArea()) {
    area->CalcRenderingModelMatrix(p, out);
    return;
  }
  hmSetIdentity(out);
  out.m[12] = p.x, out.m[13] = p.y, out.m[14] = p.z;
}

// A help pop-up waiting to open (the world's first-time hints open a few
// updates after what triggered them) or open takes the next A: a talk started
// then would open under it and lose its A to it.
bool PopupPendingOrOpen() {
  const AccessibilityManager* popups = AccessibilityManager::mInstance;
  return popups != nullptr && popups->GetCurrentType() != Enums::ACCESSIBILITY_NONE;
}

// Nulling the pointer lets UnInitialize run a second time from the destructor, and the null tests
// elsewhere rely on it.
template <typename T>
void Destroy(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

Character::Character(GUID id) : mID(id) {
  hmSetIdentity(mWorldMatrix);
  hmSetIdentity(mRenderMatrix);
  for (int i = 0; i < kNumProps; ++i) mProps[i].mBone = kPropBones[i];
  // A random start spreads the ground queries of characters created together over different
  // updates.
  mSurfaceTimer = hmRandRange(0, 500);
}

Character::~Character() { UnInitialize(); }

void Character::Initialize(CharacterAssetBundle* bundle, AnimationState* animation, SpawnRegion* region,
                           unsigned int spawnIndex, float x, float y, float z, int variation,
                           unsigned long long key, TarManager* indicatorTextures) {
  mBundle = bundle;
  // The bundle and the animation are only borrowed: UnInitialize deletes neither.
  mAnimation = animation;
  mSpawnRegion = region;
  mSpawnIndex = spawnIndex;
  mTextureVariant = variation;
  const COORD3 lo = {-0.5f, -0.1f, -0.5f}, hi = {0.5f, 1.2f, 0.5f};
  mBoundingBox.InitCoords(lo, hi);
  constexpr int kBones = 128;
  mRenderEntity = new ("NPCRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      NPCRenderEntity(bundle, &mBoundingBox, kBones, variation);
  mRenderEntity->Load();
  mShadowEntity = new ("ShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      ShadowRenderEntity(bundle, &mBoundingBox, kBones);
  mShadowEntity->Load();
  mMovement = new ("CharacterMovement", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) CharacterMovement(this, animation);
  mEffects = new ("CharacterEffects", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) CharacterEffects;
  mEffects->Initialize();
  mHeadTracking = new ("Character::mHeadTracking", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) CharacterHeadTracking(this);
  // The animation now holds a pointer to the head tracking, which UnInitialize must withdraw
  // before deleting it.
  if (animation != nullptr) animation->AddProceduralAnimHandler(mHeadTracking);
  mState.SetPosition(hmVector3(x, y, z));
  // The state has to be initialised before the steps below, which read from it whether the kid has
  // a conversation and whether the kid is static.
  mState.Initialize(key, mID);
  // Only a kid with a conversation, and with textures to draw it, gets a bubble. Elsewhere a null
  // mIndicator is normal.
  if (mState.HasConversation() && indicatorTextures != nullptr) {
    mIndicator = new ("NpcIndicator", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) NpcIndicator(indicatorTextures);
    UpdateNpcIndicatorState();
  }
  World* world = CurrentWorld();
  if (world != nullptr && world->mPhysicsManager != nullptr) {
    const hmVector3 p(x, y, z);
    if (mState.mStatic)
      mPhysics = new ("Physics::PhysicsStaticCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
          PhysicsStaticCharacter(this, &p, world->mPhysicsManager);
    else
      mPhysics = new ("Physics::PhysicsDynamicCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
          PhysicsDynamicCharacter(this, &p, world->mPhysicsManager);
  }
  if (animation != nullptr && bundle != nullptr && bundle->mMarkerSet != nullptr)
    animation->InitializeMarkers(bundle->mMarkerSet);
  mVisible = mForcedInvisible = mPromptShown = false;
  mInitialized = true;
  InitializeAmbientEffect();
}

// The scenes hold raw pointers to the entities deleted here, so RemoveFromScene has to come first.
void Character::UnInitialize() {
  if (mEffects != nullptr) mEffects->DisableAllEffects();
  Destroy(mRenderEntity);
  Destroy(mShadowEntity);
  Destroy(mMovement);
  Destroy(mEffects);
  Destroy(mPhysics);
  Destroy(mIndicator);
  if (mHeadTracking != nullptr && mAnimation != nullptr) mAnimation->RemoveProceduralAnimHandler(mHeadTracking);
  Destroy(mHeadTracking);
  // Gives back the reference taken on the local control, if that control was active.
  SwitchToAIControl();
  for (int i = 0; i < kNumProps; ++i)
    if (mPropLoaded[i]) UnloadProp(i);
  if (mAmbientEffect != GUID_BAD) {
    if (gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mAmbientEffect, 0);
    mAmbientEffect = GUID_BAD;
  }
  mInitialized = false;
}

void Character::AddToScene(Ren::Scene* scene) {
  mScene = scene;
  if (scene != nullptr) {
    if (mRenderEntity != nullptr) scene->AddEntity(0, mRenderEntity);
    // The bubble belongs to layer 2, so a scene with fewer than three layers goes without it.
    if (mIndicator != nullptr && scene->GetNumLayers() > 2) scene->AddEntity(2, mIndicator);
  }
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get(); shadows != nullptr && shadows->GetShadowScene() != nullptr)
    if (mShadowEntity != nullptr) shadows->GetShadowScene()->AddEntity(0, mShadowEntity);
}

// The parameter is ignored; the character leaves the scene remembered by AddToScene.
void Character::RemoveFromScene(Ren::Scene*) {
  if (mScene != nullptr) {
    // Props go while mScene is still set, because UnloadProp needs it to take their entities out.
    for (int i = 0; i < kNumProps; ++i)
      if (mPropLoaded[i]) UnloadProp(i);
    if (mRenderEntity != nullptr) mScene->RemoveEntity(0, mRenderEntity);
    mVisible = false;
    if (mIndicator != nullptr && mScene->GetNumLayers() > 2) mScene->RemoveEntity(2, mIndicator);
    mScene = nullptr;
  }
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get(); shadows != nullptr && shadows->GetShadowScene() != nullptr)
    if (mShadowEntity != nullptr) shadows->GetShadowScene()->RemoveEntity(0, mShadowEntity);
}

// The result may be null when the active side has no control; Update tests for that.
CharacterControl* Character::GetCurrentCharacterControl() const {
  return mLocalControlActive ? static_cast<CharacterControl*>(mLocalControl) : mAIControl;
}

void Character::SwitchToLocalControl() {
  if (!mLocalControlActive) {
    // Drops the path the AI was following, so the movement does not keep walking it under the
    // player's control.
    if (mMovement != nullptr) mMovement->SetWaypoints(nullptr, 0, Enums::AI_WANDER_NONE);
    if (mLocalControl != nullptr) {
      // The reference is taken only on the change to local control, so repeated calls still hold
      // just one. SwitchToAIControl gives it back under the same flag.
      mLocalControl->IncRefCount();
      mLocalControl->ClearHistory();
    }
  }
  mLocalControlActive = true;
}

void Character::SwitchToAIControl() {
  if (mLocalControlActive && mLocalControl != nullptr) {
    mLocalControl->DecRefCount();
    mLocalControl->ClearHistory();
  }
  mLocalControlActive = false;
}

int Character::GetPlayerIndex() const { return mLocalControl != nullptr ? mLocalControl->GetPlayerIndex() : -1; }

void Character::SetHeadTrackingEnabled(bool on) {
  if (mHeadTracking != nullptr) mHeadTracking->SetEnabled(on);
}

void Character::SetHeadTrackingTarget(const hmVector3& p) {
  if (mHeadTracking != nullptr) mHeadTracking->SetTargetPos(p);
}

void Character::ForceInvisible(bool invisible, bool hideNow) {
  mForcedInvisible = invisible;
  // Hides the character at once instead of waiting for the next Update to work out visibility.
  if (hideNow) {
    mVisible = false;
    if (mRenderEntity != nullptr) mRenderEntity->mVisible = false;
  }
}

void Character::UpdateNpcIndicatorState() {
  ++mIndicatorUpdates;
  if (mIndicator == nullptr) return;
  if (mState.mStickerKid) {
    mIndicator->SetState(NpcIndicator::STATE_KING);
    return;
  }
  CharacterProfile* profile = CharacterProfile::mInstance;
  const int d = mState.mMinigameDifficulty;
  const int type = mState.mMinigameId;
  int u = 0;
  if (profile != nullptr && type >= 0 && type < Enums::NUM_MINIGAME_TYPES)
    u = static_cast<int>(profile->GetProfile()->mUnlockLevel[type].get());
  // The kid is open once the unlock level for its minigame reaches its difficulty. Difficulty 4
  // already opens at level 3, so a level of 3 is enough for every kid up to 4, while a level of 2
  // leaves difficulty 3 locked.
  if (!(u >= d || (d == 4 && u >= 3))) {
    mIndicator->SetState(NpcIndicator::STATE_LOCKED);
    return;
  }
  const ProfileNPCRecord* record = profile != nullptr ? profile->GetSavedNPCState(mState.mDatabaseKey) : nullptr;
  // Winning is the first step and each dare done adds one; before the win, dares do not count.
  const int steps = (record == nullptr || !record->mWon) ? 0 : 1 + static_cast<int>(record->mDaresDone.get());
  // All steps are done at n + 1. With two dares, a win and one dare give 2 and show PROGRESS3_0 +
  // 2, while a win and both dares give 3 and show the completed state. For a count other than 2 or
  // 3 an unfinished kid's bubble keeps its earlier state.
  const int n = mState.mDareCount;
  if (steps >= n + 1)
    mIndicator->SetState(NpcIndicator::STATE_COMPLETED);
  else if (n == 2)
    mIndicator->SetState(NpcIndicator::STATE_PROGRESS3_0 + steps);
  else if (n == 3)
    mIndicator->SetState(NpcIndicator::STATE_PROGRESS4_0 + steps);
}

void Character::SetIndicatorVisible(bool visible) {
  if (mIndicator != nullptr) mIndicator->mVisible = visible;
}

void Character::LoadProp(CString name, int slot) {
  // The slot should be empty on entry: the cached models below are assigned over whatever the slot
  // holds, so UpdateProp unloads an old prop before it loads another.
  if (slot < 0 || slot >= kNumProps) return;
  CharacterPropAssetBundle& p = mProps[slot];
  // The prop's files are already in memory (the archive that brought them
  // registered them); only the slots are taken here.
  if (AssetManager* am = AssetManager::sAssetManagerInstance) {
    char file[160];
    // A prop named cup would use cup.gsh, cup.o and cup_shadow.o.
    std::snprintf(file, sizeof file, "%s.gsh", name.c_str());
    void* texture = am->GetLoadedTexture(file, &p.mTextureSlot);
    std::snprintf(file, sizeof file, "%s.o", name.c_str());
    VornGL::Model* model = am->GetLoadedModel(file, &p.mModelSlot, 0);
    std::snprintf(file, sizeof file, "%s_shadow.o", name.c_str());
    VornGL::Model* shadow = am->GetLoadedModel(file, &p.mShadowModelSlot, 0);
    if (model != nullptr && texture != nullptr) model->SetTextures(static_cast<const char*>(texture));
    for (auto [cached, m] : {std::pair{&p.mModel, model}, std::pair{&p.mShadowModel, shadow}}) {
      // A model that was not found leaves its cached model unset, and the prop still counts as
      // loaded.
      if (m == nullptr) continue;
      *cached = new ("Ren::CachedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
      if (*cached == nullptr) continue;
      (*cached)->mModel = m;
      (*cached)->SetScaleMatrix();
    }
  }
  mPropEntities[slot].mModel = p.mModel;
  mPropShadowEntities[slot].mModel = p.mShadowModel;
  p.mName = name;
  p.mBone = kPropBones[slot];
  if (mScene != nullptr) mScene->AddEntity(0, &mPropEntities[slot]);
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get(); shadows != nullptr && shadows->GetShadowScene() != nullptr)
    shadows->GetShadowScene()->AddEntity(0, &mPropShadowEntities[slot]);
  // Set even when no file was found, so UpdateProp sees a matching name and does not try the load
  // again on each update.
  mPropLoaded[slot] = true;
}

void Character::UnloadProp(int slot) {
  if (slot < 0 || slot >= kNumProps || !mPropLoaded[slot]) return;
  CharacterPropAssetBundle& p = mProps[slot];
  p.mName = "";
  // Only the cached wrappers are deleted here; the models and the texture they used are not freed.
  Destroy(p.mModel);
  Destroy(p.mShadowModel);
  p.mModelSlot = p.mShadowModelSlot = p.mTextureSlot = -1;
  mPropEntities[slot].mModel = mPropShadowEntities[slot].mModel = nullptr;
  if (mScene != nullptr) mScene->RemoveEntity(0, &mPropEntities[slot]);
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get(); shadows != nullptr && shadows->GetShadowScene() != nullptr)
    shadows->GetShadowScene()->RemoveEntity(0, &mPropShadowEntities[slot]);
  mPropEntities[slot].mVisible = mPropShadowEntities[slot].mVisible = false;
  mPropLoaded[slot] = false;
}

bool Character::HasProp() const {
  for (bool loaded : mPropLoaded)
    if (loaded) return true;
  // A static kid counts as having a prop as soon as its fixed animation names one, even before
  // anything is loaded. The name "current" refers to whatever is already held, so it does not
  // count as a prop.
  if (mState.mStatic && mAnimation != nullptr && mState.mStaticAnim != CharacterState::kNoAnimState)
    for (int bone : kPropBones) {
      const CString p = mAnimation->GetAssociatedProp(bone, mState.mStaticAnim);
      if (p.length() > 0 && p.compare("current") != 0) return true;
    }
  return false;
}

void Character::UpdateProp(int) {
  if (mAnimation == nullptr || !mAnimationReady) return;
  for (int slot = 0; slot < kNumProps; ++slot) {
    const int bone = kPropBones[slot];
    CString wanted = mAnimation->GetAssociatedProp(bone, static_cast<AnimationStateGraph::AnimStates>(247));
    // "current" is resolved in three steps: the prop already in this slot, then the first one
    // loaded in another slot, then for a static kid the first real name its fixed animation gives.
    // If all three fail, the slot ends up empty.
    if (wanted.compare("current") == 0) {
      wanted = "";
      if (mPropLoaded[slot]) {
        wanted = mProps[slot].mName;
      } else {
        for (int s = 0; s < kNumProps && wanted.length() == 0; ++s)
          if (mPropLoaded[s]) wanted = mProps[s].mName;
        if (wanted.length() == 0 && mState.mStatic && mState.mStaticAnim != CharacterState::kNoAnimState)
          for (int b : kPropBones) {
            const CString p = mAnimation->GetAssociatedProp(b, mState.mStaticAnim);
            if (p.length() > 0 && p.compare("current") != 0) {
              wanted = p;
              break;
            }
          }
      }
    }
    if (mPropLoaded[slot]) {
      if (wanted.length() == 0) {
        UnloadProp(slot);
      } else if (wanted.compare(mProps[slot].mName.c_str()) != 0) {
        // The new prop stays hidden for now: the unload cleared the visible flag, and the prop is
        // placed and shown on the next update, when its name matches.
        UnloadProp(slot);
        LoadProp(wanted, slot);
      } else {
        hmMatrix4 boneMatrix, m;
        mAnimation->GetCurrentBonePos(bone, boneMatrix);
        // The bone is first placed in the flat world. Its translation is then taken out and
        // replaced by the bent matrix for that same spot, so the prop is bent at its own position
        // rather than at the character's.
        hmMult(boneMatrix, mWorldMatrix, m);
        const hmVector3 t(m.m[12], m.m[13], m.m[14]);
        m.m[12] = m.m[13] = m.m[14] = 0.0f;
        hmMatrix4 curved, placed;
        CalcRenderMatrix(t, curved);
        hmMult(m, curved, placed);
        mPropEntities[slot].mMatrix = mPropShadowEntities[slot].mMatrix = placed;
        mPropEntities[slot].mVisible = mPropShadowEntities[slot].mVisible = true;
      }
    } else {
      mPropEntities[slot].mVisible = mPropShadowEntities[slot].mVisible = false;
      if (wanted.length() > 0) LoadProp(wanted, slot);
    }
  }
}

void Character::UpdateWalkSurfaceType(int ms) {
  mSurfaceTimer -= ms;
  // A character with a local control asks for the ground on every update; the others ask only when
  // the timer runs out.
  if (mLocalControl == nullptr && mSurfaceTimer > 0) return;
  World* world = CurrentWorld();
  mWalkSurface = 0;
  if (world != nullptr && world->mPhysicsManager != nullptr) {
    const hmVector3 p(mState.mPosition.x, mState.mPosition.y + 0.1f, mState.mPosition.z);
    const int material = world->mPhysicsManager->GetGroundType(&p, 50.0f);
    // Materials 11 to 15 become surfaces 1 to 5. Any other material, or having no physics, leaves
    // 0.
    if (material >= 11 && material <= 15) mWalkSurface = material - 10;
  }
  // Adding 500 rather than setting it keeps the pace: 10 left and a 30 ms update give -20, then
  // 480. After a very long update the sum can still be negative, and the timer starts again at a
  // full 500.
  mSurfaceTimer += 500;
  if (mSurfaceTimer < 0) mSurfaceTimer = 500;
}

void Character::InitializeAmbientEffect() {
  mAmbientEffect = GUID_BAD;
  if (mState.mPartFxName.length() == 0 || gPartFxManager == nullptr) return;
  hmVector3 p;
  hmMult(mState.mPartFxOffset, mWorldMatrix, p);
  mAmbientEffect = gPartFxManager->CreatePartFx(mState.mPartFxName.c_str(), p);
}

void Character::UpdateAmbientEffect() {
  if (mAmbientEffect == GUID_BAD || gPartFxManager == nullptr) return;
  PartFx* fx = gPartFxManager->GetPartFx(mAmbientEffect);
  // The effect is looked up by its id each time instead of being kept by pointer, and one that no
  // longer exists is skipped.
  if (fx == nullptr) return;
  hmVector3 local = mState.mPartFxOffset;
  // With a bone set, the offset follows that bone's current pose before it is carried into the
  // world. With -1, or until the animation is ready, it is relative to the character itself.
  if (mState.mPartFxBone != -1 && mAnimation != nullptr && mAnimation->GetBoneMatrices() != nullptr && mAnimationReady) {
    hmVector3 skinned;
    hmMult(local, mAnimation->GetBoneMatrices()[mState.mPartFxBone], skinned);
    local = skinned;
  }
  hmVector3 p;
  hmMult(local, mWorldMatrix, p);
  fx->SetPos(p);
}

void Character::AddMarbleEffect() {
  if (gPartFxManager == nullptr) return;
  const hmVector3 p(mState.mPosition.x, mState.mPosition.y + kIndicatorHeight, mState.mPosition.z);
  mMarbleEffect = gPartFxManager->CreatePartFx("bk_marble_pickup", p);
  gPartFxManager->DestroyPartFx(mMarbleEffect, 3000);
}

AnimationStateGraph::AnimStates Character::GetCelebrationAnimation() const {
  // A celebration set in the state wins over a random generic one.
  if (mState.mCelebrationAnim != CharacterState::kNoAnimState) return mState.mCelebrationAnim;
  return static_cast<AnimationStateGraph::AnimStates>(AnimationStateGraph::ANIM_CELEB_GENERIC1 + hmRandRange(0, 3));
}

void Character::Update(int ms) {
  ++mUpdates;
  // 1-2: the position exchange and despawn steps, then the ground.
  mState.Update(static_cast<unsigned int>(ms), mPhysics);
  UpdateWalkSurfaceType(ms);

  // 3: matrices.
  hmMatrix4 r;
  hmMatrix4RotationY(mState.mFacingAngle, r);
  // Negating the first row flips the model's own x axis before it is turned, so the mirror image
  // still faces the same way.
  if (mMirrored) r.m[0] = -r.m[0], r.m[1] = -r.m[1], r.m[2] = -r.m[2];
  hmMatrix4 curved;
  CalcRenderMatrix(mState.mPosition, curved);
  hmMult(r, curved, mRenderMatrix);
  hmMatrix4 translation;
  hmSetIdentity(translation);
  translation.m[12] = mState.mPosition.x, translation.m[13] = mState.mPosition.y, translation.m[14] = mState.mPosition.z;
  // The flat matrix serves the animation, props and ambient effect, and the bent one serves
  // drawing and the view test. Swapping them would apply the bend twice or not at all.
  hmMult(r, translation, mWorldMatrix);
  if (mRenderEntity != nullptr) mRenderEntity->mMirrored = mMirrored;

  // 4: visibility.
  if (mState.mDespawning || mForcedInvisible) {
    mVisible = false;
  } else if (mForcedVisible) {
    mVisible = true;
  } else {
    mVisible = false;
    if (mScene != nullptr) {
      // Being inside one active viewport is enough, and the loop stops at the first that sees the
      // box.
      for (int v = 0; v < mScene->GetNumActiveViewPorts() && !mVisible; ++v)
        if (const Ren::FrustumTest* f = mScene->GetFrustumTest(v))
          mVisible = f->IsBoundingBoxInView(mBoundingBox, mRenderMatrix);
      AreaManager* area = CurrentArea();
      CameraManager* cameras = CameraManager::Get();
      const Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr;
      if (mVisible && area != nullptr && camera != nullptr) {
        hmVector3 top;
        // The horizon test uses a point one unit above the character's origin, so a character
        // whose base has dipped behind the curve still counts as visible while that point can be
        // seen.
        hmMult(hmVector3(0.0f, 1.0f, 0.0f), mRenderMatrix, top);
        mVisible = area->IsPointVisible(camera->GetRenderPos(true), top);
      }
    }
  }

  // 5: entities.
  if (mRenderEntity != nullptr && mShadowEntity != nullptr) {
    mRenderEntity->mRenderMatrix = mShadowEntity->mRenderMatrix = mRenderMatrix;
    mRenderEntity->mVisible = mShadowEntity->mVisible = mVisible;
    mRenderEntity->Update(ms);
    // Taken after the render entity's update, so the shadow fades with the alpha of this update
    // rather than the last one.
    mShadowEntity->SetAlphaFade(mRenderEntity->GetAlpha(), 0);
    mShadowEntity->Update(ms);
  }

  // 6-7: head, then the animation.
  if (mHeadTracking != nullptr) mHeadTracking->Update(ms);
  if (mAnimation != nullptr && mAnimationReady) {
    mAnimation->Update(static_cast<float>(ms) / 1000.0f, mVisible, false);
    // A hidden character's animation still advances, but its bone matrices are not handed to the
    // models until it is visible again.
    if (mVisible && mRenderEntity != nullptr && mShadowEntity != nullptr) {
      mRenderEntity->mModel.SetBoneMatrices(mAnimation->GetBoneMatrices());
      mShadowEntity->mModel.SetBoneMatrices(mAnimation->GetBoneMatrices());
    }
    mAnimation->SetWorldMatrix(mWorldMatrix);
  }

  // 8-9: control, movement, body.
  if (CharacterControl* control = GetCurrentCharacterControl())
    if (mMovement != nullptr) control->Update(ms, mMovement, &mState);
  // Movement and body run even when no control is active.
  if (mMovement != nullptr) mMovement->Update(ms, &mState, mPhysics);
  if (mPhysics != nullptr) mPhysics->Update(ms);

  // 10: effects follow visibility.
  if (mEffects != nullptr) {
    if (mVisible)
      mEffects->EnableAllEffects();
    else
      mEffects->DisableAllEffects();
    mEffects->Update(static_cast<unsigned int>(ms), mAnimationReady ? mAnimation : nullptr);
  }

  // 11-12: the bubble and the marble effect above the head.
  const hmVector3 above(mState.mPosition.x, mState.mPosition.y + kIndicatorHeight, mState.mPosition.z);
  if (mIndicator != nullptr) {
    mIndicator->mPosition = above;
    mIndicator->Update(ms);
  }
  if (mMarbleEffect != GUID_BAD && gPartFxManager != nullptr) {
    // The effect follows the character until it can no longer be found, and then its id is
    // dropped.
    if (PartFx* fx = gPartFxManager->GetPartFx(mMarbleEffect))
      fx->SetPos(above);
    else
      mMarbleEffect = GUID_BAD;
  }
  UpdateAmbientEffect();

  // 13: the prompt to talk to this kid.
  if (mState.HasConversation()) {
    CharacterManager* cm = CurrentWorld() != nullptr ? CurrentWorld()->mCharacterManager : nullptr;
    Character* p = cm != nullptr ? cm->GetPlayerCharacter(0) : nullptr;
    const bool eligible = p != nullptr && p != this && gWorld != nullptr && !gWorld->mMinigameRunning &&
                          !gWorld->mMinigamePending && !p->mState.IsInConversation() && !p->mState.IsDoingHighFive() &&
                          p->mState.mConversationsAllowed && !PopupPendingOrOpen();
    if (eligible) {
      const float dx = p->mState.mPosition.x - mState.mPosition.x;
      const float dy = p->mState.mPosition.y - mState.mPosition.y;
      const float dz = p->mState.mPosition.z - mState.mPosition.z;
      // The squared distance is cut down to a whole number, so 4.9 counts as 4, and the + 1 in the
      // test below lets the limit itself pass.
      const int distanceSq = static_cast<int>(dx * dx + dy * dy + dz * dz);
      const float len = std::sqrt(dx * dx + dz * dz);
      float angle = 0.0f;
      // With the player directly above or below there is no horizontal direction, so the angle
      // stays 0 and the division by zero is avoided.
      if (len > 0.0f) {
        const float c = (mState.mFacingDirection.x * dx + mState.mFacingDirection.z * dz) / len;
        // Rounding can push the cosine slightly past 1, where acos would give NaN and the prompt
        // would fail. Facing (0, 0, 1) with the player at dx = 3, dz = 3 gives c = 0.707 and an
        // angle of 0.785 radians.
        angle = std::acos(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c));
      }
      if (distanceSq < kPromptDistanceSq + 1 && angle < kPromptAngle && std::fabs(dy) < kPromptHeight) {
        // The HUD prompt is shared, so each kid remembers whether it was the one to put it up. The
        // HUD is called only on a change, and a kid out of range does not hide a prompt shown by
        // another.
        if (!mPromptShown) {
          WorldHud::Get().PressA_SetVisible(1);
          mPromptShown = true;
        }
        Controller* c0 = Controller::Get(0);
        if (c0 != nullptr && c0->GetEventState(EVENT_CONVERSATION_START).mFired) {
          WorldHud::Get().PressA_SetVisible(0);
          // Cleared together with the HUD, so the prompt can come up again after the talk.
          mPromptShown = false;
          if (CharacterProfile::mInstance != nullptr) CharacterProfile::mInstance->StartInitialConversation(this);
        }
      } else if (mPromptShown) {
        // The player has stepped out of range or out of the kid's facing angle.
        WorldHud::Get().PressA_SetVisible(0);
        mPromptShown = false;
      }
    }
  }

  // 14: props.
  UpdateProp(ms);
}
