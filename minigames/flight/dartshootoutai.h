// The brains of the shootout's kids: innocents enter and idle; hostile kids
// and bosses enter, then after an attack delay draw and fire barrages, run
// while shooting, run, stop and shoot, or fire one megashot. The drives act
// only through the target's event operations; barrage sizes and timings come
// from tables by difficulty.
#pragma once

#include <new>

#include "minigames/flight/dstypes.h"
#include "world/ai/aientity.h"
#include "world/ai/zizizurevor.h"

class DSTargetCharacter;

// Shots a barrage, the delay before its first shot and the time between
// shots (ms), by difficulty easy to top; the fifth entry is used by none.
struct DSBarrageTable {
  int mSize[5];
  int mDelay[5];
  int mRateOfFire[5];
};
// A const at namespace scope is private to its source file by default; these extern declarations,
// seen before the definitions, are what let other files link to the tables.
extern const DSBarrageTable kAIDartShootoutBaseCharacterBarrage;
extern const DSBarrageTable kAIDartShootoutMediumCharacterBarrage;
extern const DSBarrageTable kAIDartShootoutBaseRunShootCharacterBarrage;
extern const DSBarrageTable kAIDartShootoutMediumRunShootCharacterBarrage;
extern const DSBarrageTable kAIDartShootoutBaseRunStopShootCharacterBarrage;
extern const DSBarrageTable kAIDartShootoutMediumRunStopShootCharacterBarrage;
extern const DSBarrageTable kAIDartShootoutBossCharacterBarrage;

// Chooses attacks by target type. Target and type are set from outside, and until there is a
// target it chooses nothing.
class DartShootoutHostileAIEntity : public AIEntity {
 public:
  static constexpr int kAttackDelayMs = 1000;
  explicit DartShootoutHostileAIEntity(Character* c) : AIEntity(c) {}
  // Empty because the attack delay is counted in EvaluateCompulsions, which receives the elapsed
  // time too.
  void Update(int) override {}
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;
  void SetTarget(DSTargetCharacter* t) { mTarget = t; }
  void SetTargetType(Enums::DSTargetType type) { mTargetType = type; }
  // Relies on the order of the enum: each type from DS_TARGET_BOSS_BARRAGE on counts as a boss and
  // is kept from the ordinary standing barrage.
  bool IsBossCharacter() const { return mTargetType >= Enums::DS_TARGET_BOSS_BARRAGE; }

  DSTargetCharacter* mTarget = nullptr;
  Enums::DSTargetType mTargetType = Enums::DS_TARGET_CHARACTER_STAND;
  // Milliseconds until the first attack may be chosen; zero or less means ready.
  int mAttackDelay = kAttackDelayMs;
  bool mEntered = false;
  // Starts at zero, so a megashot boss fires none until this is set.
  int mMegashotsLeft = 0;
};

// Shares the entrance and idle compulsions with the hostile kids but has no attack delay and no
// target type, so it can never be given a shooting compulsion.
class DartShootoutInnocentAIEntity : public AIEntity {
 public:
  explicit DartShootoutInnocentAIEntity(Character* c) : AIEntity(c) {}
  void Update(int) override {}
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;
  void SetTarget(DSTargetCharacter* t) { mTarget = t; }

  bool mEntered = false;
  DSTargetCharacter* mTarget = nullptr;
};

// Common base that holds the target the events go to. The pointer is not owned, and the Think
// methods test it for null before use.
class DartShootoutCompulsion : public Compulsion {
 public:
  DartShootoutCompulsion(AIEntity* owner, unsigned char priority, DSTargetCharacter* target)
      : Compulsion(owner, priority), mTarget(target) {}

 protected:
  DSTargetCharacter* mTarget;
};

class DartShootoutEnterCompulsion : public DartShootoutCompulsion {
 public:
  // The highest of the priorities: 70 for entering, 65 for run and stop, 60 for shooting and
  // megashots, 50 for idling. Entering therefore wins over an attack that is ready at the same
  // moment.
  static constexpr unsigned char kPriority = 70;
  DartShootoutEnterCompulsion(AIEntity* owner, DSTargetCharacter* t) : DartShootoutCompulsion(owner, kPriority, t) {}
  const char* GetName() const override { return "DartShootoutIntroCompulsion"; }
  // mStarted is needed because the target may not be in its entering state before the first Think
  // has sent the event; without it the compulsion could expire unused.
  bool HasExpired(AIThinkLoD) override { return mStarted && !IsValid(); }
  bool Think(int ms) override;
  bool IsValid() const;
  bool mStarted = false;
};

class DartShootoutIdleCompulsion : public DartShootoutCompulsion {
 public:
  static constexpr unsigned char kPriority = 50;
  DartShootoutIdleCompulsion(AIEntity* owner, DSTargetCharacter* t) : DartShootoutCompulsion(owner, kPriority, t) {}
  const char* GetName() const override { return "DartShootoutIdleCompulsion"; }
  // Never ends by itself, so idling lasts until something outside replaces it.
  bool HasExpired(AIThinkLoD) override { return false; }
  bool Think(int ms) override;
  bool mStarted = false;
};

class DartShootoutMegashotCompulsion : public DartShootoutCompulsion {
 public:
  static constexpr unsigned char kPriority = 60;
  DartShootoutMegashotCompulsion(AIEntity* owner, DSTargetCharacter* t, bool right)
      : DartShootoutCompulsion(owner, kPriority, t), mRight(right) {}
  const char* GetName() const override { return "DartShootoutMegashotCompulsion"; }
  bool HasExpired(AIThinkLoD) override { return mFinished; }
  bool Think(int ms) override;
  bool mRight = false;
  bool mStarted = false;
  bool mFinished = false;
};

class DartShootoutShootCompulsion : public DartShootoutCompulsion {
 public:
  static constexpr unsigned char kPriority = 60;
  DartShootoutShootCompulsion(AIEntity* owner, DSTargetCharacter* t, Enums::DSTargetType type,
                              const DSBarrageTable& table, int difficulty);
  const char* GetName() const override { return "DartShootoutShootCompulsion"; }
  // All three are needed: shots left alone would end it at the last shot, while mArmed holds it
  // for one more interval. Runners and the hiding boss stay armed after their barrage and so do
  // not expire this way.
  bool HasExpired(AIThinkLoD) override { return !mDrawing && !mArmed && mShotsLeft <= 0; }
  bool Think(int ms) override;
  Enums::DSTargetType mType;
  int mShotsLeft = 0;
  // Used twice: first as the wait before the first shot, then reloaded from mRateOfFire after each
  // shot.
  int mDelay = 500;
  int mRateOfFire = 500;
  bool mDrawing = false;
  // Think never has this and mDrawing set together; both clear means the draw has yet to be asked
  // for.
  bool mArmed = false;
};

class DartShootoutRunStopShootCompulsion : public DartShootoutCompulsion {
 public:
  static constexpr unsigned char kPriority = 65;
  DartShootoutRunStopShootCompulsion(AIEntity* owner, DSTargetCharacter* t, Enums::DSTargetType type,
                                     const DSBarrageTable& table, int difficulty);
  const char* GetName() const override { return "DartShootoutRunStopShootCompulsion"; }
  bool HasExpired(AIThinkLoD) override { return !mStopped && mRunTime <= 0 && mShotsLeft <= 0; }
  bool Think(int ms) override;
  void Activate() override;
  Enums::DSTargetType mType;
  int mShotsLeft = 0;
  int mDelay = 500;
  int mRateOfFire = 500;
  // Set from the end of the run until the barrage is spent; the delay and the shots run only in
  // that time.
  bool mStopped = false;
  bool mRunning = false;
  // Milliseconds of running left, filled in by Activate and not by the constructor.
  int mRunTime = 0;
};
