// A kid in the world or a minigame: its state, animation, movement, control,
// head tracking, render and shadow entities, props, indicator bubble,
// animation-driven effects and physics body, updated once a frame in a fixed
// order by the character manager that owns it.
#pragma once

#include <cstdint>

#include "engine/physics/physicscharacter.h"
#include "engine/render/frustumtest.h"
#include "foundation/base/CString.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "world/characterrenderentity.h"
#include "world/characterstate.h"
#include "world/conversation/characterconversation.h"

class AnimationState;
class CharacterControl;
class CharacterEffects;
class CharacterHeadTracking;
class CharacterMovement;
class LocalCharacterControl;
class NpcIndicator;
class SpawnRegion;
class TarManager;
struct CharacterAssetBundle;
namespace Ren {
class Scene;
}

struct CharacterPropAssetBundle {
  CString mName;
  Ren::CachedModel* mModel = nullptr;
  Ren::CachedModel* mShadowModel = nullptr;
  int mModelSlot = -1, mShadowModelSlot = -1, mTextureSlot = -1;
  int mBone = 0;
};

class Character : public PhysicsCharacterHost {
 public:
  static constexpr int kNumProps = 3;
  static constexpr int kPropBones[kNumProps] = {16, 30, 67};
  static constexpr float kIndicatorHeight = 1.4f;
  // The prompt to talk shows within a squared distance of 5 (truncated), in
  // front of the kid (110 degrees either side) and within half a metre of height.
  static constexpr int kPromptDistanceSq = 5;
  static constexpr float kPromptAngle = 1.91986f;
  static constexpr float kPromptHeight = 0.5f;

  explicit Character(GUID id);
  virtual ~Character();
  Character(const Character&) = delete;
  Character& operator=(const Character&) = delete;

  void Initialize(CharacterAssetBundle* bundle, AnimationState* animation, SpawnRegion* region,
                  unsigned int spawnIndex, float x, float y, float z, int variation, unsigned long long key,
                  TarManager* indicatorTextures);
  void UnInitialize();
  void Update(int ms);

  void AddToScene(Ren::Scene* scene);
  void RemoveFromScene(Ren::Scene* scene);

  CharacterControl* GetCurrentCharacterControl() const;
  void SwitchToLocalControl();
  void SwitchToAIControl();
  int GetPlayerIndex() const;
  void SetLocalControl(LocalCharacterControl* control) { mLocalControl = control; }
  LocalCharacterControl* GetLocalControl() const { return mLocalControl; }
  bool IsLocalControlActive() const { return mLocalControlActive; }

  void SetHeadTrackingEnabled(bool on);
  void SetHeadTrackingTarget(const hmVector3& p);
  void ForceInvisible(bool invisible, bool hideNow);
  void StartConversation(int branch) {
    mState.StartConversation(branch);
    CharacterConversation::StartConversation(this, branch);
  }
  void UpdateNpcIndicatorState();
  void SetIndicatorVisible(bool visible);
  void SaveConversationPositionAndRotation() { mState.SaveConversationPositionAndRotation(); }

  void LoadProp(CString name, int slot);
  void UnloadProp(int slot);
  bool HasProp() const;
  void UpdateProp(int ms);
  void UpdateWalkSurfaceType(int ms);
  void InitializeAmbientEffect();
  void UpdateAmbientEffect();
  void AddMarbleEffect();
  AnimationStateGraph::AnimStates GetCelebrationAnimation() const;

  const hmVector3& GetPosition() const { return mState.mPosition; }
  GUID GetID() const { return mID; }

  // What the physics body reads and writes of the kid.
  float GetCollisionRadius() const override { return mState.mPersonalSpace; }
  float GetCollisionHeight() const override { return mState.mHeight; }
  void SetStatePosition(const hmVector3& p) override { mState.SetPosition(p); }

  CharacterAssetBundle* mBundle = nullptr;
  int mTextureVariant = 0;
  NPCRenderEntity* mRenderEntity = nullptr;
  ShadowRenderEntity* mShadowEntity = nullptr;
  CharacterMovement* mMovement = nullptr;
  CharacterEffects* mEffects = nullptr;
  AnimationState* mAnimation = nullptr;
  bool mAnimationReady = false;
  CharacterHeadTracking* mHeadTracking = nullptr;
  hmMatrix4 mWorldMatrix;
  hmMatrix4 mRenderMatrix;
  Ren::BoundingBox mBoundingBox;
  bool mMirrored = false;
  LocalCharacterControl* mLocalControl = nullptr;
  CharacterControl* mAIControl = nullptr;
  bool mLocalControlActive = false;
  CharacterState mState;
  Ren::Scene* mScene = nullptr;
  SpawnRegion* mSpawnRegion = nullptr;
  unsigned int mSpawnIndex = 0;
  PhysicsCharacter* mPhysics = nullptr;
  GUID mID;
  bool mVisible = false;
  bool mForcedInvisible = false, mForcedVisible = false;
  bool mInitialized = false;
  int mWalkSurface = 0;
  int mSurfaceTimer = 0;
  NpcIndicator* mIndicator = nullptr;
  CharacterPropAssetBundle mProps[kNumProps];
  bool mPropLoaded[kNumProps] = {};
  CharacterPropRenderEntity mPropEntities[kNumProps];
  CharacterPropShadowRenderEntity mPropShadowEntities[kNumProps];
  bool mPromptShown = false;
  // Set while a court or micro game drives the kid: it is in the game, holds
  // its ball, has its next action held back for a time, may not be offered a
  // conversation.
  bool mInMinigame = false;
  bool mHoldingBall = false;
  int mActionLockMs = 0;
  bool mTalkPromptAllowed = true;
  GUID mAmbientEffect = GUID_BAD, mMarbleEffect = GUID_BAD;
  bool mAnimationSounds = true;
  void* mSoundObject = nullptr;
  // Frames in which each step ran, for checking the order.
  int mUpdates = 0;
  int mIndicatorUpdates = 0;
};
