// What the players shoot at: target definitions read from the database, the
// target base with its paths in the rail camera's frame, the pop-up board,
// and the manager of up to 32 live targets found by handle.
#pragma once

#include <cstdint>

#include "core/minigameid.h"
#include "foundation/base/GUID.h"
#include "foundation/base/slotpool.h"
#include "foundation/math/mat4math.h"
#include "minigames/flight/dscommon.h"
#include "minigames/flight/dstypes.h"

class PhysicsRigidBody;
class DSShadowEntity;

// A live target keeps only a pointer to its definition, so the definition has to outlive every
// target made from it.
struct DSTargetDef {
  MGID mTargetID;
  Enums::DSTargetType mTargetType = Enums::DS_TARGET_INNOCENT_BOARD;
  int mPoints = 0;
  int mHealth = 0;
  int mLifetime = 0;  // ms; 0 stays until knocked down
  // Spread in ms to both sides of mLifetime: a character with a lifetime of 3000 and a variance of
  // 500 lives between 2500 and 3500.
  int mLifetimeVariance = 0;
  hmVector3 mEnterStartOffset{0.0f, 0.0f, 0.0f};
  hmVector3 mEnterEndOffset{0.0f, 0.0f, 0.0f};
  float mEnterSpeed = 0.0f;
  hmVector3 mActiveEndOffset{0.0f, 0.0f, 0.0f};
  float mActiveSpeed = 0.0f;
  bool mActiveLoop = false;
  hmVector3 mLeaveEndOffset{0.0f, 0.0f, 0.0f};
  float mLeaveSpeed = 0.0f;
  // Characters accept 0 to 2 here to choose their enter and leave animations; with another value
  // they keep the animation they are in.
  int mCharacterEnterExitType = 0;
};

// "----", the identifier that names nothing.
MGID DSEmptyID();

class DSTarget {
 public:
  // Hold is what a running character asks for when it stops, and characters read Complete as the
  // sign that an enter or leave path has ended.
  enum DSTargetTransState : int { Enter = 0, Active = 1, Hold = 2, Leave = 3, Complete = 4 };

  DSTarget() = default;
  // Virtual because the manager holds its targets as DSTarget pointers. It only clears flags here;
  // giving back what a target holds is the work of UnInitialize.
  virtual ~DSTarget() { mPendingDestruction = mActive = mSpawned = false; }
  DSTarget(const DSTarget&) = delete;
  DSTarget& operator=(const DSTarget&) = delete;

  virtual void UnInitialize() { mActive = false; }
  virtual void Update(int ms) = 0;
  virtual void Render() = 0;

  // Not virtual: the derived targets hide it with an Initialize that takes more arguments, so it
  // has to be called on the concrete type.
  void Initialize(const DSTargetDef* def);
  // base + X offset.x + Y offset.y + Z offset.z with the rail camera's axes,
  // its height base.y + offset.y.
  static hmVector3 Rebase(const hmVector3& offset, const hmVector3& base);
  void SetTranslationState(DSTargetTransState state);
  // Works on mPos, so a target whose position is also kept elsewhere must copy it in before the
  // call and out again after it.
  bool SetTranslatedPosAndReturnComplete(int ms);

  const DSTargetDef* mDef = nullptr;
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  DSTargetTransState mTransState = Enter;
  hmVector3 mPathStart{0.0f, 0.0f, 0.0f};
  hmVector3 mPathEnd{0.0f, 0.0f, 0.0f};
  float mPathSpeed = 0.0f;
  bool mPathLoop = false;
  float mPathLength = 0.0f;
  float mPathDistance = 0.0f;
  int mHealth = 1;
  // Milliseconds of highlight left after a hit. mLastHitter is the index of the player who landed
  // it, or -1 for nobody.
  int mHitTime = 0;
  int mLastHitter = -1;
  GUID mGuid = GUID_BAD;
  // Raised by a target that is finished or could not be spawned, so that it never has to delete
  // itself inside its own Update.
  bool mPendingDestruction = false;
  bool mActive = false;
  bool mSpawned = false;
};

class DSTargetPinup : public DSTarget {
 public:
  enum BoardState : int { RISING = 1, UP = 2, KNOCKED_DOWN = 3, LOWERING = 4, FINISHED = 5 };
  static constexpr int kNumModels = 11;
  static constexpr int kKnockDownMs = 500;
  static constexpr int kLoweringPauseMs = 400;
  static constexpr int kDamageWithDamageUpgrade = 3;
  static const char* const gDSTargetPinupFilenames[kNumModels];

  struct Assets {
    DSModelFile mModel;
    DSModelFile mShadow;
    int mPhysicsSlot = -1;
  };
  static Assets mAssets[kNumModels];
  static bool mLoaded;
  static void LoadModels();
  static void UnloadModels();
  static int ModelIndex(Enums::DSTargetType type);
  // Tied to the order of gDSTargetPinupFilenames: moving a file in that list changes which boards
  // count as hostile. Index 10 is even too, yet not hostile.
  static bool IsHostileModel(int index) { return index == 2 || index == 4 || index == 6 || index == 8; }

  void Initialize(const DSTargetDef* def, const hmVector3& position, const hmMatrix4& orientation, int delayMs);
  void Spawn();
  void UnSpawn();
  bool SetCollided(int player);
  void Update(int ms) override;
  void Render() override;
  void UnInitialize() override;

  PhysicsRigidBody* mBody = nullptr;
  int mBoardState = RISING;
  hmVector3 mBasePos{0.0f, 0.0f, 0.0f};
  hmMatrix4 mBaseOrientation = hmMatrix4(Vorn::Math::MATRIX44_IDENTITY);
  int mSpawnDelay = 0;
  int mModelIndex = 2;
  float mFlipAngle = 0.0f;
  DSShadowEntity* mShadow = nullptr;
  int mLifetime = 0;
  int mKnockDownTimer = 0;
  int mLoweringPause = 0;
  bool mLoopSound = false;
  // The board's matrix as drawn and given to its body.
  hmMatrix4 mMatrix = hmMatrix4(Vorn::Math::MATRIX44_IDENTITY);

 private:
  bool UpdateMotion(int ms);
  void TimeOut();
};

class DSTargetManager {
 public:
  static constexpr int kMaxTargets = 32;
  static constexpr int kMaxDefs = 128;

  static void LoadModels();
  static void UnloadModels();

  void Initialize();
  void UnInitialize();
  void PopulateFromDatabase();
  // Adds one definition as the database would; false when the table is full.
  bool AddDef(const DSTargetDef& def);
  GUID AddTarget(MGID id, const hmVector3& position, const hmMatrix4& orientation, int delayMs);
  void DestroyAllTargets();
  bool IsTargetInnocent(MGID id) const;
  DSTarget* GetTarget(GUID id) const;
  void GetMegashotTarget(GUID* out, int count) const;
  const DSTargetDef* GetTargetDef(MGID id) const;
  void Update(int ms);
  void Render();
  int GetDefCount() const { return mNumDefs; }
  // There is no range check: i must lie between 0 and GetDefCount() - 1, as later slots hold only
  // default definitions.
  const DSTargetDef& GetDef(int i) const { return mDefs[i]; }
  Enums::DSTargetType GetEntryType(int i) const { return mEntries[i].mType; }

 private:
  struct Entry {
    DSTarget* mTarget = nullptr;
    Enums::DSTargetType mType = Enums::DS_TARGET_INNOCENT_BOARD;
  };
  void Free(int entry);

  SlotPool mPool;
  Entry mEntries[kMaxTargets];
  // One cell for each entry, so the stack has room even when all the entries are free at once.
  uint16_t mFreeStack[kMaxTargets] = {};
  int mTop = -1;
  DSTargetDef mDefs[kMaxDefs];
  int mNumDefs = 0;
  uint16_t mSerial = 0;
  bool mInitialized = false;
};
