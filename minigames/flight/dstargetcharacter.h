// A kid of the world as a shootout target: it walks or rolls in, draws its
// dart gun and fires barrages at the team, reacts to hits and is knocked out;
// innocents carry no gun and cost points. Bosses share the minigame's health
// pool, and some hide and return or fire a megashot barrage in bullet time.
// What the kid does next is chosen by its AI entity (dartshootoutai.h).
#pragma once

#include "engine/animstate/animationstate.h"
#include "engine/animstate/animationstategraph.h"
#include "minigames/flight/dstarget.h"

class Character;

// By difficulty, easy to top; the fifth entry is used by no level.
extern const int gDartShootoutCharacterHealthMultiplier[5];
extern const float gDartShootoutBossCharacterHealthMultiplier[5];
extern const int gDartShootoutMediumDartChance[5];
extern const int gDartShootoutMissPercentage[5];
extern const int gDartShootoutBossMissPercentage[5];
extern const hmVector3 gDartShootoutTargetRightBarrelPosOffset;
extern const hmVector3 gDartShootoutTargetLeftBarrelPosOffset;

class DSTargetCharacter : public DSTarget, public AnimationEventHandler {
 public:
  enum CharacterState : int {
    STATE_ENTERING = 0,
    STATE_IDLE = 1,
    STATE_HIDDEN = 2,
    STATE_DRAWING = 3,
    STATE_SHOOTING = 4,
    STATE_RUN_SHOOT_LEFT = 5,
    STATE_RUN_SHOOT_RIGHT = 6,
    STATE_STOPPED = 7,
    STATE_MEGASHOT_LEFT = 8,
    STATE_MEGASHOT_RIGHT = 9,
    STATE_HIT = 12,
    STATE_LEAVING = 14,
    STATE_GONE = 15,
  };
  static constexpr int kNumSpheres = 10;
  static constexpr int kLeftHandBone = 16;
  static constexpr int kRightHandBone = 30;
  static constexpr int kHitHighlightMs = 100;
  static constexpr int kGoneMs = 500;
  static constexpr int kFadeMs = 500;
  static constexpr int kDamageWithDamageUpgrade = 3;
  static constexpr float kDartSpeed = 5.0f;
  static constexpr float kMissRadius = 0.5f;
  static constexpr int kMegashotFirstDartMs = 500;
  static constexpr int kMegashotLastDartMs = 6000;
  static constexpr int kMegashotDartMs = 750;
  static constexpr int kBulletTimeFromMs = 700;
  static constexpr int kBulletTimeToMs = 11000;
  static constexpr int kHideMinMs = 500;
  static constexpr int kHideMaxMs = 1500;

  struct Sphere {
    PhysicsRigidBody* mBody = nullptr;
    int mBone = 0;
  };

  static void LoadModel();
  static void UnloadModel();
  static DSModelFile mDartGunAssets;
  static bool mLoaded;

  void Initialize(const DSTargetDef* def, const hmVector3& spawnPosition, int delayMs);
  void UnInitialize() override;
  void Update(int ms) override;
  void Render() override;
  void HandleEvent(const CString& event, void* data) override;

  bool IsBoss() const;
  bool IsInnocent() const;
  Enums::DSTargetType GetType() const;
  // Spawns the kid the type asks for; without one the target is gone at once.
  void Spawn();
  // Takes over a spawned kid: its health, lifetime, spheres and AI entity.
  void Attach(Character* character);
  void UnSpawn();
  // A player's dart (part 8 or 9); false when it cannot be hit (a miss).
  bool SetCollided(int player, bool megashot, PhysicsUserData::Type part);
  void FireInternal(bool megashot);
  void CreateAIEntity();

  // What the AI asks of the target; nothing while it cannot be hit.
  void AddEnterEvent();
  void AddIdleEvent();
  void AddDrawEvent();
  void AddShootEvent();
  void AddRunShootLeftEvent();
  void AddRunShootRightEvent();
  void AddRunStopEvent();
  void AddMegashotLeftEvent();
  void AddMegashotRightEvent();
  void AddLeaveEvent();
  void ClearDrawState();
  void ClearShootState();
  void ClearMegashotState();
  bool IsDrawAnimationComplete() const;
  void ResetAlternatingGuns() { mAlternateGun = true; }

  Character* mCharacter = nullptr;
  Sphere mSpheres[kNumSpheres];
  int mNumSpheres = 0;
  int mState = STATE_ENTERING;
  int mStateTime = 0;
  bool mHostile = false;
  hmVector3 mSpawnPosition{0.0f, 0.0f, 0.0f};
  int mSpawnDelay = 0;
  int mMegashotFireTimer = 0;
  int mMegashotTime = 0;
  bool mMegashotAnimation = false;
  int mBulletTimeOn = 0;
  bool mCanBeHit = false;
  int mLifetime = 0;  // also the time left hidden
  bool mBossGruntToggle = false;
  bool mAlternateGun = false;
  bool mMediumDart = false;
  bool mLoopSound = false;
  int mDrawMode = 0;  // 2 while the hit highlight shows

 private:
  // The left and right forms of a running shot and of a megashot differ only
  // in their state.
  void StartRunShoot(CharacterState state);
  void StartMegashot(CharacterState state);
  void SetCharacterAnimation(bool force);
  AnimationStateGraph::AnimStates AnimationForState() const;
  AnimationStateGraph::AnimStates EnterOrLeaveAnimation(bool enter);
  bool IsAnimationComplete() const;
  AnimationStateGraph::AnimStates CurrentAnimation() const;
  void InitializePhysics();
  void UpdateSpheres();
  void UpdateEnter();
  void UpdateHit();
  void UpdateLeave();
  void UpdateWait(int ms);
  void UpdateMegashot(int ms);
  void StartBulletTime();
  void StopBulletTime();
  void Gone();
  int NewLifetime() const;
  bool IsMale() const;
  int Difficulty() const;
  hmMatrix4 GunMatrix(int bone) const;
  void PlayRandomGruntSFX(int chance);
  void SetDrawMode(int mode);
  bool mDrawLeft = false;
};
