// The computer opponent of the wallball game: a brain bound to one wallball
// kid that never moves it (the kid runs to the ball by itself) and only
// decides when to serve and when and how to swing, through three drives:
// serve, hit the ball, idle. When it is meant to miss it swings a little too
// early or too late rather than not at all.
#pragma once

#include <cstdint>
#include <new>

#include "world/ai/aientity.h"
#include "world/ai/zizizurevor.h"

class Character;
class MGWallball;
class WallballCharacter;
namespace Enums {
enum MiniGameDifficultyLevel : int;
}

struct WallballAIDifficultyInfo {
  static constexpr int kNumSpeedLevels = 6;
  int mDifficulty = 0;
  float mUnused = 0.75f;
  uint8_t mSuperServe = 20;
  uint8_t mPowerHit = 5;
  uint8_t mMegaHit = 35;
  uint8_t mLob = 5;
  uint8_t mHit[kNumSpeedLevels] = {97, 92, 89, 85, 80, 75};      // kAIWallballNormalHitPercentage
  uint8_t mDiveHit[kNumSpeedLevels] = {90, 85, 80, 75, 70, 65};  // kAIWallballNormalDiveHitPercentage
};

class WallballAIEntity : public AIEntity {
 public:
  static constexpr unsigned char kServePriority = 60, kHitPriority = 70, kIdlePriority = 40;

  explicit WallballAIEntity(Character* character);
  ~WallballAIEntity() override;

  void SetWallballCharacter(WallballCharacter* kid, MGWallball* game) {
    mKid = kid;
    mGame = game;
  }
  void SetDifficultyLevel(Enums::MiniGameDifficultyLevel level);
  void Update(int) override {}
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

  WallballCharacter* GetKid() const { return mKid; }
  const WallballAIDifficultyInfo& GetDifficulty() const { return mInfo; }
  WallballAIDifficultyInfo& EditDifficulty() { return mInfo; }

 private:
  WallballCharacter* mKid = nullptr;
  MGWallball* mGame = nullptr;
  WallballAIDifficultyInfo mInfo;
};

class WallballCompulsion : public Compulsion {
 public:
  WallballCompulsion(AIEntity* owner, unsigned char priority, WallballCharacter* kid,
                     const WallballAIDifficultyInfo* info, MGWallball* game)
      : Compulsion(owner, priority), mKid(kid), mInfo(info), mGame(game) {}
  bool HasExpired(AIThinkLoD) override { return !IsValid(); }
  virtual bool IsValid() const = 0;

 protected:
  bool InGameState() const;
  // Clears the order: the kid's movement stays with the game.
  bool NoOrder();
  WallballCharacter* mKid;
  const WallballAIDifficultyInfo* mInfo;
  MGWallball* mGame;
};

class WallballServeCompulsion : public WallballCompulsion {
 public:
  WallballServeCompulsion(AIEntity* owner, WallballCharacter* kid, const WallballAIDifficultyInfo* info,
                          MGWallball* game);
  const char* GetName() const override { return "WallballServeCompulsion"; }
  bool IsValid() const override;
  bool Think(int ms) override;
  int GetDelay() const { return mDelay; }
  int GetElapsed() const { return mElapsed; }

 private:
  int mDelay = 0;
  int mElapsed = 0;
};

class WallballHitBallCompulsion : public WallballCompulsion {
 public:
  WallballHitBallCompulsion(AIEntity* owner, WallballCharacter* kid, const WallballAIDifficultyInfo* info,
                            MGWallball* game)
      : WallballCompulsion(owner, WallballAIEntity::kHitPriority, kid, info, game) {}
  const char* GetName() const override { return "WallballHitBallCompulsion"; }
  void Initialize();
  bool IsValid() const override;
  bool Think(int ms) override;
  float GetTimingTarget() const { return mTimingTarget; }
  bool WillHit() const { return mWillHit; }
  bool WillHitDive() const { return mWillHitDive; }
  bool MissEarly() const { return mMissEarly; }
  bool HasSwung() const { return mSwung; }

 private:
  float mTimingTarget = 0.0f;
  bool mWillHit = false, mWillHitDive = false, mMissEarly = false, mSwung = false;
};

class WallballIdleCompulsion : public WallballCompulsion {
 public:
  WallballIdleCompulsion(AIEntity* owner, WallballCharacter* kid, const WallballAIDifficultyInfo* info,
                         MGWallball* game)
      : WallballCompulsion(owner, WallballAIEntity::kIdlePriority, kid, info, game) {}
  const char* GetName() const override { return "WallballIdleCompulsion"; }
  bool IsValid() const override;
  bool Think(int) override { return IsValid() && NoOrder(); }
};

// The hit decision for one roll at a speed level, as the hit drive takes it.
struct WallballHitRoll {
  bool mWillHit;
  bool mWillHitDive;
};
WallballHitRoll WallballDecideHit(const WallballAIDifficultyInfo& info, int roll, int level);
// The swing modifier the drive picks from its rolls (-1 none, 0 power, 1 lob).
int WallballChooseModifier(const WallballAIDifficultyInfo& info, int lobRoll, bool powerHit, bool megaHit,
                           int powerRoll);
// Whether the drive swings now, from the windows before and after narrowing.
bool WallballShouldSwing(bool miss, bool dive, bool missEarly, int early, int late, int narrowEarly, int narrowLate,
                         float timingTarget);
