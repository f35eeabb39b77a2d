// The course's scenery: the static prop set with its collision, the cans and
// health objects a marker set places, and the projected shadows of darts and
// boards.
#pragma once

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"
#include "minigames/flight/dscommon.h"

class PhysicsRigidBody;
struct MarkerSetAsset;

enum DSObjectType : int { DS_OBJECT_CAN = 0, DS_OBJECT_HEALTH = 1, NUM_DS_OBJECT_TYPES = 2 };

// A shadow caster in the shadow manager's scene, drawn with its owner's matrix.
class DSShadowEntity : public Ren::Entity {
 public:
  explicit DSShadowEntity(Ren::CachedModel* model) : mModel(model) { hmSetIdentity(mMatrix); }
  void Draw(Ren::SceneContext& context) override;
  void SetModelMatrix(const hmMatrix4& m) { mMatrix = m; }

  Ren::CachedModel* mModel;  // not owned
  hmMatrix4 mMatrix;

  // A new caster over the model, in layer 0 of the caster scene; null without memory.
  static DSShadowEntity* Create(Ren::CachedModel* model);
  // Out of the caster scene and deleted.
  static void Destroy(DSShadowEntity*& shadow);
};

class DSObject {
 public:
  static constexpr int kRemoveMs = 1000;
  static constexpr int kFadeMs = 200;
  static constexpr int kHealthGain = 3;
  static constexpr int kMarkerIDs[NUM_DS_OBJECT_TYPES] = {0, 1};
  static const char* const DSObjectFilenames[NUM_DS_OBJECT_TYPES];

  struct Assets {
    DSModelFile mModel;
    int mPhysicsSlot = -1;
  };
  static Assets mAssets[NUM_DS_OBJECT_TYPES];
  static bool mLoaded;
  static void LoadModels();
  static void UnloadModels();

  DSObject() = default;
  ~DSObject() {
    if (mActive) UnInitialize();
  }
  DSObject(const DSObject&) = delete;
  DSObject& operator=(const DSObject&) = delete;

  void Initialize(const hmVector3& position, DSObjectType type);
  void UnInitialize();
  bool SetCollided();
  void Update(int ms);
  void Render();
  // The alpha an object is drawn at: 255, fading over the last 200 ms of its
  // remove timer.
  int GetDrawAlpha() const;

  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  PhysicsRigidBody* mBody = nullptr;
  DSObjectType mType = DS_OBJECT_CAN;
  bool mCollided = false;
  int mRemoveTimer = -1;
  bool mPendingDestruction = false;
  bool mActive = false;
};

class DSObjectManager {
 public:
  static constexpr int kMaxObjects = 32;

  static void LoadModels() { DSObject::LoadModels(); }
  static void UnloadModels() { DSObject::UnloadModels(); }

  void Initialize();
  // One object per marker of id 0 (a can) or 1 (a health object).
  void Populate(const MarkerSetAsset* markers);
  void Update(int ms);
  void Render();
  void UnInitialize();
  int GetLiveCount() const { return mLiveCount; }
  DSObject& GetObject(int i) { return mObjects[i]; }

 private:
  DSObject mObjects[kMaxObjects];
  int mLiveCount = 0;
  bool mInitialized = false;
};

class DSPropSet {
 public:
  struct Assets {
    DSModelFile mModel;
    int mPhysicsSlot = -1;
  };
  static Assets mAssets;
  static bool mLoaded;
  // "ds_<course>_propset", with its collision added to the world.
  static void LoadModels(const char* course);
  static void UnloadModels();

  void Initialize() { mActive = true; }
  void UnInitialize() { mActive = false; }
  void Update(int) {}
  void Render();

  bool mActive = false;
};
