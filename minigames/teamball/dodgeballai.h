// The brain of a computer-steered dodgeball kid: it watches the balls aimed
// at the kid, times the start boost, watches opponents' fakes and offers five
// drives (react to a ball, boost, throw, react to a fake, move about) that turn
// the kid's difficulty table into input events on the kid.
#pragma once

#include <cstdint>
#include <new>

#include "world/ai/aientity.h"
#include "world/ai/zizizurevor.h"

// Forward declarations are enough because this header only stores and passes pointers to these
// classes.
class Character;
class Dodgeball;
class DodgeballCharacter;
class MGDodgeball;
namespace Enums {
// The fixed underlying type int lets the enum be passed by value without its enumerators. The full
// definition has to use the same underlying type, or the two declarations conflict.
enum MiniGameDifficultyLevel : int;
}

// One kid's settings. The default member values form a complete table, so a newly built object can
// be used before a level is applied.
struct DodgeballAIDifficultyInfo {
  int mLevel = 0;
  float mMovementMultiplier = 0.9f;
  uint8_t mCatch[4] = {30, 20, 20, 15};  // by speed class
  uint8_t mBobbleCatch = 50;
  uint8_t mBobbleCatchDrop = 5;
  uint8_t mBlock[4] = {95, 85, 85, 75};
  uint8_t mDodge[4] = {95, 85, 85, 75};
  uint8_t mFakeThrow = 20;
  uint8_t mPowerThrow = 25;
  uint8_t mPowerUpgradeThrow = 0;
  uint8_t mMegaThrow = 80;
  uint8_t mTarget = 50;
  uint16_t mThrowMinWait = 500;
  uint16_t mThrowMaxWait = 2500;
  uint8_t mBoostAttempt = 75;
  uint8_t mGoodBoost = 75;
  uint8_t mReactToFake = 20;
  float mFakeDetectionRadius = 5.0f;

  // Assigns a default-built object, so a field added with its own default value is reset too. The
  // table is overwritten in place, which keeps pointers to it valid.
  void Reset() { *this = DodgeballAIDifficultyInfo(); }
};

class DodgeballAIEntity : public AIEntity {
 public:
  // Sizes mWatch, so GetBallWatch takes indexes 0 to 5 and does no range check of its own.
  static constexpr int kNumBalls = 6;
  static constexpr int kNumOpponents = 4;
  static constexpr int kFakeInterval = 5000;
  static constexpr int kReactMargin = 50;
  // Each drive's constructor passes its own constant to Compulsion. The values are distinct and
  // descend in the order react, boost, throw, react to fake, idle; keep that order when changing
  // one.
  static constexpr unsigned char kReactPriority = 70, kBoostPriority = 60, kThrowPriority = 50;
  static constexpr unsigned char kReactToFakePriority = 45, kIdlePriority = 40;

  // What the kid has decided about one ball. The response time uses -1 for none, so 0 is a real
  // time and must not be read as unset.
  struct BallWatch {
    const Dodgeball* mBall = nullptr;
    bool mCatchOrBlock = false;
    bool mDodge = false;
    float mResponseTime = -1.0f;  // ms; -1 none
  };

  explicit DodgeballAIEntity(Character* character);
  ~DodgeballAIEntity() override;

  // Both pointers are borrowed and null until this call. DodgeballCharacter::Initialize makes it
  // right after creating the brain, before setting the difficulty and handing the brain to the
  // kid's control.
  void SetDodgeballCharacter(DodgeballCharacter* kid, MGDodgeball* game) {
    mKid = kid;
    mGame = game;
  }
  void SetDifficultyLevel(Enums::MiniGameDifficultyLevel level);
  void Update(int ms) override;
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

  // A chance-in-100 test.
  static bool Roll(int percent);
  float CalculateResponseTime(bool catchOrBlock) const;
  int CalculateBoostTime(bool good) const;
  bool CalculateMoveDirection(hmVector3* out) const;
  static hmVector3 ScaleRepulsionVector(const hmVector3& v, float nearDistance, float farDistance, float strength);

  DodgeballCharacter* GetKid() const { return mKid; }
  MGDodgeball* GetGame() const { return mGame; }
  const DodgeballAIDifficultyInfo& GetDifficulty() const { return mInfo; }
  // Returns the live table, not a copy. A drive that was given the address of this table reads the
  // changed values from then on.
  DodgeballAIDifficultyInfo& EditDifficulty() { return mInfo; }
  const BallWatch& GetBallWatch(int i) const { return mWatch[i]; }
  int GetThrowWait() const { return mThrowWait; }
  int GetFakeClock() const { return mFakeClock; }
  bool IsBoostDecided() const { return mBoostDecided; }
  bool IsBoostAttempt() const { return mBoostAttempt; }
  int GetBoostCountdown() const { return mBoostCountdown; }
  bool IsReactingToFake() const { return mReacting; }

 private:
  bool InGame() const;
  void WatchBalls();
  DodgeballCharacter* mKid = nullptr;
  MGDodgeball* mGame = nullptr;
  BallWatch mWatch[kNumBalls];
  bool mHeldBall = false;
  int mThrowWait = 0;
  int mFakeClock = 0;
  bool mBoostDecided = false, mBoostAttempt = false, mBoostGood = false;
  int mBoostCountdown = 0;
  bool mReacting = false;
  int mReactionCountdown = 0;
  // One slot per opponent; the empty braces start each at zero.
  int mFakeCooldown[kNumOpponents] = {};
  DodgeballAIDifficultyInfo mInfo;
};

// The five drives.
class DodgeballCompulsion : public Compulsion {
 public:
  // The drive keeps plain pointers to the kid, the table and the game and deletes none of them, so
  // all three must outlive it.
  DodgeballCompulsion(AIEntity* owner, unsigned char priority, DodgeballCharacter* kid,
                      const DodgeballAIDifficultyInfo* info, MGDodgeball* game)
      : Compulsion(owner, priority), mKid(kid), mInfo(info), mGame(game) {}

 protected:
  bool InGameState() const;
  DodgeballCharacter* mKid;
  const DodgeballAIDifficultyInfo* mInfo;
  MGDodgeball* mGame;
  // Starts false in each new drive object, so the flag is tied to one activation object and not to
  // the kid.
  bool mActed = false;
};

class DodgeballReactCompulsion : public DodgeballCompulsion {
 public:
  // The ball and both answers are fixed at construction. The flags are separate, so the type
  // itself does not stop both from being set or both from being clear.
  DodgeballReactCompulsion(AIEntity* owner, DodgeballCharacter* kid, const DodgeballAIDifficultyInfo* info,
                           MGDodgeball* game, const Dodgeball* ball, bool catchOrBlock, bool dodge)
      : DodgeballCompulsion(owner, DodgeballAIEntity::kReactPriority, kid, info, game),
        mBall(ball), mCatchOrBlock(catchOrBlock), mDodge(dodge) {}
  const char* GetName() const override { return "DodgeballReactCompulsion"; }
  bool HasExpired(AIThinkLoD) override;
  bool Think(int ms) override;
  bool IsCatchOrBlock() const { return mCatchOrBlock; }
  bool IsDodge() const { return mDodge; }

 private:
  // Pointer to const: the drive can watch the ball but cannot change it through this member.
  const Dodgeball* mBall;
  bool mCatchOrBlock, mDodge;
};

class DodgeballBoostCompulsion : public DodgeballCompulsion {
 public:
  DodgeballBoostCompulsion(AIEntity* owner, DodgeballCharacter* kid, const DodgeballAIDifficultyInfo* info,
                           MGDodgeball* game, bool good)
      : DodgeballCompulsion(owner, DodgeballAIEntity::kBoostPriority, kid, info, game), mGood(good) {}
  const char* GetName() const override { return "DodgeballBoostCompulsion"; }
  bool HasExpired(AIThinkLoD) override;
  bool Think(int ms) override;

 private:
  bool mGood;
  bool mStarted = false;
};

class DodgeballThrowCompulsion : public DodgeballCompulsion {
 public:
  // The fake argument only fills mFakeAllowed. The decision is kept apart in mFake, which stays
  // false until it is made.
  DodgeballThrowCompulsion(AIEntity* owner, DodgeballCharacter* kid, const DodgeballAIDifficultyInfo* info,
                           MGDodgeball* game, bool fake)
      : DodgeballCompulsion(owner, DodgeballAIEntity::kThrowPriority, kid, info, game), mFakeAllowed(fake) {}
  const char* GetName() const override { return "DodgeballThrowCompulsion"; }
  bool HasExpired(AIThinkLoD) override;
  bool Think(int ms) override;
  void Activate() override;
  // What Activate decided.
  bool IsFake() const { return mFake; }
  bool IsForced() const { return mForced; }
  int GetSpeed() const { return mSpeed; }
  int GetTarget() const { return mTarget; }

 private:
  // Permission from the creator, to be kept distinct from mFake, which IsFake reports.
  bool mFakeAllowed;
  bool mFake = false;
  bool mForced = false;
  int mSpeed = 0;
  // -1 means no target chosen, since 0 could be a valid index.
  int mTarget = -1;
  bool mStarted = false;
};

class DodgeballReactToFakeCompulsion : public DodgeballCompulsion {
 public:
  DodgeballReactToFakeCompulsion(AIEntity* owner, DodgeballCharacter* kid, const DodgeballAIDifficultyInfo* info,
                                 MGDodgeball* game)
      : DodgeballCompulsion(owner, DodgeballAIEntity::kReactToFakePriority, kid, info, game) {}
  const char* GetName() const override { return "DodgeballReactToFakeCompulsion"; }
  bool HasExpired(AIThinkLoD) override;
  bool Think(int ms) override;
};

class DodgeballIdleCompulsion : public DodgeballCompulsion {
 public:
  DodgeballIdleCompulsion(AIEntity* owner, DodgeballCharacter* kid, const DodgeballAIDifficultyInfo* info,
                          MGDodgeball* game)
      : DodgeballCompulsion(owner, DodgeballAIEntity::kIdlePriority, kid, info, game) {}
  const char* GetName() const override { return "DodgeballIdleCompulsion"; }
  bool HasExpired(AIThinkLoD) override;
  bool Think(int ms) override;
};
