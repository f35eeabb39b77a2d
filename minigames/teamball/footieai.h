// The brain of one footie player. Every player has one, human or not: the
// feet of all four are moved by its Position drive to where the referee
// wants them, and a human only decides the touches. For a computer player it
// also decides, by role and with the chances of its difficulty table, when to
// serve, juggle, jump, shoot, block, block-shoot and dive, and turns each
// decision into a drive that sends input events to the player.
#pragma once

#include <cstdint>

#include "world/ai/aientity.h"
#include "world/ai/zizizurevor.h"
#include "minigames/teamball/footietypes.h"

class Character;
class FootieBall;
class FootieCharacter;
class MGFootie;
namespace Enums {
// The fixed underlying type lets this header name the enum without its enumerators; it has to
// match the type given in the full definition, or the two declarations conflict.
enum MiniGameDifficultyLevel : int;
}

// The chances are small whole numbers, percentages of the kind Roll() takes. Being uint8_t, a
// field cannot hold more than 255 or go below 0, so a bonus or penalty worked out on one of them
// needs a wider type first.
class FootieAIDifficultyInfo {
 public:
  virtual ~FootieAIDifficultyInfo() = default;
  int mLevel = 0;
  float mSpeedLimit = 1.0f;
  uint8_t mSaveWeak = 75, mSaveNormal = 75, mSaveStrong = 75, mSaveMega = 20, mSaveBlockShot = 20;
  uint8_t mFallForJumpJuggle = 25;
  uint8_t mWrongDirection = 25;
  uint8_t mTooEarly = 80;
  uint8_t mBlockAttempt = 25;
  uint8_t mBlockShotAttempt = 0;
  uint16_t mServeMinWait = 1000, mServeMaxWait = 2500;
  // These defaults total 100 for juggles and 100 for shots, with the whole weight on the good
  // timing: an unedited table leaves no share for perfect, bad or missed touches.
  uint8_t mPerfectJuggle = 0, mGoodJuggle = 100, mBadJuggle = 0, mMissJuggle = 0;
  uint8_t mPerfectShot = 0, mGoodShot = 100, mBadShot = 0, mMissShot = 0;
  // Each row of defaults also totals 100: 70 + 15 + 15, 50 + 20 + 30 and 5 + 80 + 15. The weight
  // moves towards the shot as the rally goes on, from 15 on the first touch to 80 on the third.
  uint8_t mFirstHitJuggle = 70, mFirstHitShot = 15, mFirstHitJumpJuggle = 15;
  uint8_t mSecondHitJuggle = 50, mSecondHitShot = 20, mSecondHitJumpJuggle = 30;
  uint8_t mThirdHitJuggle = 5, mThirdHitShot = 80, mThirdHitJumpJuggle = 15;
  // No default is given for these: they start at 0 (every shot Weak), as a
  // missing value reads.
  uint8_t mSlowShot = 0, mNormalShot = 0, mFastShot = 0;
};

// Decisions are kept here as triggers, timings and timers, with read-only getters through which
// code outside the class, such as the drives below, can see them. The private Update methods split
// the work into offense, blocking and saving.
class FootieAIEntity : public AIEntity {
 public:
  // By number the order is serve 80, block-shot 70, dive and block 60, juggle 50, shot 45, jump
  // 40, position 25. Dive and block tie, so the number alone does not choose between them.
  // Position stays lowest, beneath each of the touches.
  static constexpr unsigned char kServePriority = 80, kDivePriority = 60, kBlockPriority = 60;
  static constexpr unsigned char kBlockShotPriority = 70, kJugglePriority = 50, kJumpPriority = 40;
  static constexpr unsigned char kShotPriority = 45, kPositionPriority = 25;
  enum Decision : int { DECISION_JUGGLE = 0, DECISION_JUMP_JUGGLE = 1, DECISION_SHOT = 2 };

  explicit FootieAIEntity(Character* character);
  ~FootieAIEntity() override;

  // Both pointers are null until this is called. It stores them and resets nothing else, so
  // triggers, timers and the last role keep what they held for an earlier player.
  void SetFootieCharacter(FootieCharacter* player, MGFootie* game) {
    mPlayer = player;
    mGame = game;
  }
  void SetDifficultyLevel(Enums::MiniGameDifficultyLevel level);
  void Update(int ms) override;
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

  static bool Roll(int percent);
  Decision ChooseRandomOffensiveDecision(float jugglePercentage) const;
  FootieTiming ChooseRandomJuggleTiming() const;
  FootieShotSpeed ChooseRandomShotSpeed() const;
  static int CalculateRandomJumpDelay(bool);
  bool ShouldSaveBall(FootieShotSpeed speed) const;
  void ClearStateInformation();

  FootieCharacter* GetPlayer() const { return mPlayer; }
  MGFootie* GetGame() const { return mGame; }
  const FootieAIDifficultyInfo& GetDifficulty() const { return mInfo; }
  // Hands out the live table, the same one GetDifficulty() returns, so an edit takes effect in
  // place and mLevel does not follow it.
  FootieAIDifficultyInfo& EditDifficulty() { return mInfo; }
  FootieCharacter* GetTrackedHitter() const { return mTrackedHitter; }
  int GetDiveTimer() const { return mDiveTimer; }
  bool HasDiveTrigger() const { return mDiveTrigger; }
  FootieShotTarget GetDiveTarget() const { return mDiveTarget; }
  int GetJumpDelay() const { return mJumpDelay; }
  void SetJumpDelay(int ms) { mJumpDelay = ms; }
  bool HasJumpTrigger() const { return mJumpTrigger; }
  bool HasJuggleTrigger() const { return mJuggleTrigger; }
  bool HasShotTrigger() const { return mShotTrigger; }
  bool HasBlockTrigger() const { return mBlockTrigger; }
  bool HasBlockShotTrigger() const { return mBlockShotTrigger; }
  int GetBlockTimer() const { return mBlockTimer; }
  int GetBlockShotTimer() const { return mBlockShotTimer; }
  FootieTiming GetJuggleTiming() const { return mJuggleTiming; }
  FootieTiming GetShotTiming() const { return mShotTiming; }

 private:
  void UpdateOffense(int ms);
  void UpdateBlocking(int ms);
  void UpdateSaving(int ms);

  FootieAIDifficultyInfo mInfo;
  FootieCharacter* mPlayer = nullptr;
  MGFootie* mGame = nullptr;
  FootieRole mLastRole = FOOTIE_ROLE_NONE;
  FootieCharacter* mTrackedHitter = nullptr;
  bool mBlockTrigger = false, mBlockDecided = false;
  // The timers and the jump delay start at -1, which keeps "not set" distinct from a delay of 0.
  int mBlockTimer = -1;
  bool mBlockShotTrigger = false;
  int mBlockShotTimer = -1;
  bool mDiveTrigger = false;
  FootieShotTarget mDiveTarget = FOOTIE_TARGET_NONE;
  bool mFeintDecided = false;
  int mDiveTimer = -1;
  bool mJuggleTrigger = false;
  FootieTiming mJuggleTiming = FOOTIE_TIMING_NONE;
  bool mJumpTrigger = false;
  int mJumpDelay = -1;
  bool mShotTrigger = false;
  FootieTiming mShotTiming = FOOTIE_TIMING_NONE;
};

// The drives share the player, the ball and the table.
class FootieCompulsion : public Compulsion {
 public:
  // The pointers are stored and not released by this class, so what they point to must outlive the
  // drive. The table is const here: a drive can read the chances but not change them.
  FootieCompulsion(AIEntity* owner, unsigned char priority, FootieCharacter* player, FootieBall* ball,
                   const FootieAIDifficultyInfo* info, MGFootie* game)
      : Compulsion(owner, priority), mPlayer(player), mBall(ball), mInfo(info), mGame(game) {}
  // None of the eight drives below overrides this, so a change here applies to them all.
  bool IsInterruptible() const override { return true; }
  bool HasExpired(AIThinkLoD lod) override;
  bool Think(int ms) override;

 protected:
  // Expired() and Act() are the two parts each drive has to supply; the macro below declares both
  // for it.
  virtual bool Expired() = 0;
  virtual void Act(int ms) = 0;
  FootieCharacter* mPlayer;
  FootieBall* mBall;
  const FootieAIDifficultyInfo* mInfo;
  MGFootie* mGame;
  bool mDone = false;
};

// Declares one drive. The class name also becomes the GetName() text, so renaming a drive changes
// that string. Extra lands in the public section and brings its own semicolons. A comma outside
// parentheses would split it into another macro argument, which is why the serve drive declares
// mElapsed and mWait in two statements.
#define FOOTIE_COMPULSION(Name, Extra)                                                                            \
  class Name : public FootieCompulsion {                                                                          \
   public:                                                                                                        \
    Name(AIEntity* owner, unsigned char priority, FootieCharacter* player, FootieBall* ball,                      \
         const FootieAIDifficultyInfo* info, MGFootie* game)                                                      \
        : FootieCompulsion(owner, priority, player, ball, info, game) {}                                          \
    const char* GetName() const override { return #Name; }                                                       \
    Extra                                                                                                          \
                                                                                                                   \
   protected:                                                                                                     \
    bool Expired() override;                                                                                      \
    void Act(int ms) override;                                                                                    \
  };

// The commas in this parameter list are protected by its parentheses. There is one drive for each
// priority constant of FootieAIEntity.
FOOTIE_COMPULSION(FootiePositionCompulsion, static float CalculateSpeedMultiplier(float limit, int ms, float d,
                                                                                  bool strafe);)
FOOTIE_COMPULSION(FootieDiveSaveCompulsion, FootieShotTarget mTarget = FOOTIE_TARGET_LEFT;)
FOOTIE_COMPULSION(FootieBlockCompulsion, )
FOOTIE_COMPULSION(FootieBlockShotCompulsion, )
FOOTIE_COMPULSION(FootieJuggleCompulsion, )
FOOTIE_COMPULSION(FootieServeCompulsion, int mElapsed = 0; int mWait = -1;)
FOOTIE_COMPULSION(FootieJumpCompulsion, )
FOOTIE_COMPULSION(FootieShotCompulsion, )

#undef FOOTIE_COMPULSION
