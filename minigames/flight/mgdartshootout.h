// The dart shootout: an on-rails pointer shooter. One to four players stand
// behind the rail camera, which walks from encounter to encounter along a
// course; at each, boards pop up, the players shoot darts at them, block the
// enemies' darts with a shield and share one health bar. The minigame owns
// the managers of darts, targets, encounters, objects and screen effects, the
// player team and the guns, and every other part reaches it through Get().
#pragma once

#include "foundation/base/CString.h"
#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "minigames/flight/dstypes.h"
#include "world/minigame.h"
#include "world/worldhud.h"

class DSDartGun;
class DSDartManager;
class DSEncounterManager;
class DSFullScreenFxManager;
class DSObjectManager;
class DSPropSet;
class DSShieldEffect;
class DSTarget;
class DSTargetManager;
class DSTeam;
class Camera;
namespace Vorn::Zemba {
class ZembaOutput;
}

// Points per target type, bullet time and the other scoring values of one
// difficulty.
struct DSScoringSchema {
  int mTargetPoints[Enums::NUM_DS_TARGET_TYPES] = {};
  int mBulletTimeHitPoints[3] = {};
  int mMegashotPoints = 0;
  int mShieldedDartPoints = 0;
  int mBigDartMultiplier = 1;
};

class MGDartShootout : public Minigame {
 public:
  enum ScorePartFx : int {
    SCORE_FX_BOSS = 0,
    SCORE_FX_BULLETTIME01 = 1,
    SCORE_FX_BULLETTIME02 = 2,
    SCORE_FX_BULLETTIME03 = 3,
    SCORE_FX_INNOCENT = 4,
    SCORE_FX_LARGEDART = 5,
    SCORE_FX_LARGEDART_BOSS = 6,
    SCORE_FX_SHIELD = 7,
    NUM_SCORE_FX = 8,
  };
  static const char* const kDartShootoutScorePartFxName[NUM_SCORE_FX];
  static constexpr int kMaxHittingStreak = 5;
  static constexpr int kStartAnimDelayMs = 1000;
  static constexpr int kIntroAfterStartAnimMs = 3100;
  static constexpr int kOutroMs = 2000;
  static constexpr int kPhysicsReleaseMs = 500;
  static constexpr int kMessageMs = 2500;
  static constexpr unsigned kNoIntroEnd = 9999999;
  static constexpr float kPlayerOffset = 0.43f;
  static constexpr float kBulletTimeMultiplier = 0.3f;
  static constexpr int kAudioData = 13;
  static constexpr int kMusic = 7;
  // The dares' ranges.
  static constexpr int kFirstPointsDare = 9, kFirstHealthDare = 12, kFirstTimeDare = 15, kLastDare = 17;

  explicit MGDartShootout(Ren::Scene* scene);
  ~MGDartShootout() override;
  static void Register();
  // The running dart shootout; null when none runs.
  static MGDartShootout* Get();

  // Minigame.
  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void HandleControllerDisconnect() override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseContinue() override;
  void OnPauseQuit() override;
  void OnPauseReset() override;
  void SetDareType(Enums::MiniGameDareType dare) override;
  int CheckDare() override;
  void OnHudLoadComplete() override;
  void OnGameStartAnimComplete() override { mStartAnimComplete = true; }
  int GetNumHuds() const override { return mPlayerCount; }

  // The course of a level, its area, and the boss of a level and difficulty.
  static const char* CourseName(int level);
  static Enums::AreaType CourseArea(int level);
  static const char* BossName(int level, Enums::MiniGameDifficultyLevel difficulty);
  // 5 * floor(6 * multiplier): 30, 45, 60, 75 for difficulties 0 to 3.
  static int BossHealth(Enums::MiniGameDifficultyLevel difficulty);
  static bool IsPointsDare(int dare) { return dare >= kFirstPointsDare && dare < kFirstHealthDare; }
  static bool IsHealthDare(int dare) { return dare >= kFirstHealthDare && dare < kFirstTimeDare; }
  static bool IsTimeDare(int dare) { return dare >= kFirstTimeDare && dare <= kLastDare; }
  // The best scorer above 0, the lowest index among equals; 0 without one.
  static int BestPlayer(const int* scores, int count);
  // Seconds the timer shows: the limit less the whole seconds of game time,
  // or less the elimination second once that is taken.
  static int TimerSeconds(int limit, float gameTimeMs, int eliminationSecond);

  // Team.
  int GetTeamHealth() const;
  void SetTeamHealth(int health);
  void ReplenishTeamHealth(float fraction);
  hmVector4 GetTeamPlane() const;
  bool IsPosBehindTeam(const hmVector3& q) const;
  void AddScore(int player, int points);
  int GetScore(int player) const;
  void AddShotFired(int player);
  void AddShotHit(int player, const hmVector3& point);
  void AddShotMiss(int player);
  void AddKnockout(int player);
  void AddGoodPopup(int player);
  void AddBadPopup(int player);
  void AddSuccessfulMegaHit(int player);
  void ResetHittingStreak(int player);
  void ResetMegameterHittingStreak(int player);
  int GetMegameterHittingStreak(int player) const;

  // Darts and targets.
  void AddDart(const hmVector3& position, const hmVector3& velocity, int player, bool megashot, DSDartType type,
               GUID target, bool hitsTeam);
  void DestroyAiDarts();
  GUID CreateTarget(const hmVector3& position, MGID id, const hmMatrix4& orientation, int delayMs);
  bool IsTargetInnocent(MGID id) const;
  DSTarget* GetTarget(GUID id) const;
  void GetMegashotTarget(GUID* out, int count) const;
  void DestroyAllTargets();

  // Scoring schema.
  int GetTargetScoreValue(Enums::DSTargetType type) const;
  int GetMegaShotPoints() const { return mScoring.mMegashotPoints; }
  int GetShieldedDartPoints() const { return mScoring.mShieldedDartPoints; }
  int GetDartUpgradeScoreMultiplier() const { return mScoring.mBigDartMultiplier; }
  int GetBulletTimeDartHitScore() const { return mScoring.mBulletTimeHitPoints[GetBulletTimeDartHitProgression()]; }
  int GetBulletTimeDartHitProgression() const;

  // State.
  bool IsInGame() const { return mGameState == MGSTATE_GAME; }
  bool IsEncounterShieldOnly() const { return mShieldOnly; }
  CString GetCourseName() const { return mCourseName; }
  unsigned long long GetBossBestiaryKey() const;
  bool IsMaleCharacter() const;
  bool IsEncounterPhase() const;

  // Effects.
  void ShowScorePartFx(ScorePartFx kind, const hmVector3& point);
  void GenerateCameraShake(int ms, float magnitude);
  void GenerateWalkEffect(int ms);
  void AddFullAutoEffect();
  void EnableBulletTime(const hmVector3& focus);
  void SetBulletTimeFocus(const hmVector3& p);
  void DisableBulletTime();
  void ShowBulletTimeDartHitScore() {}
  void ShowBossHealth(bool show);
  void ShowBossMsg(bool show) { mBossActive = mBossMessagePending = show; }

  // Encounter steps.
  void StartTransition();
  void StartEncounter();

  // A point near the player for an enemy dart to aim at, from two draws.
  hmVector3 GetPlayerPosWithOffset() const;
  static hmVector3 PlayerPosWithOffset(const hmVector3& player, const hmVector3& x, const hmVector3& y,
                                       const hmVector3& z, bool wide, unsigned r1, unsigned r2);

  // The rail camera of slot 0, null without one.
  static Camera* GetRailCamera();
  // Where the rail camera stands (its blended view), kept by UpdateCamera.
  const hmVector3& GetCameraPos() const { return mCameraPos; }

  // Gestures.
  static void ReloadCallback(const Vorn::Zemba::ZembaOutput* out, void* self);
  void ProcessReloadGesture(int channel);

  // The game's steps, public for the tests that drive them.
  void UpdateGame(int ms);
  void UpdateOutro(int ms);
  void UpdateCamera();
  void HandleActions();
  bool HasTimeLimitExpired() const;
  void ProcessRules();
  void InitializeAbilities();
  void InitializeScoringSchema();
  void InitializeTimeLimit();
  // The aim target of a pointer ray from p along n: where the cast hit, or
  // 7 m along it.
  static hmVector3 AimTarget(const hmVector3& p, const hmVector3& n, bool hit, float fraction);
  // Makes the managers, the team and the guns (after the models are loaded),
  // as Initialize and ResetMiniGame do; false when the course has no
  // encounters.
  bool CreateParts();
  void DestroyParts();
  // The course's first encounter placement for the rail camera.
  void PlaceCameraAtStart();

  // Owned parts.
  DSDartManager* mDartManager = nullptr;
  DSEncounterManager* mEncounterManager = nullptr;
  DSObjectManager* mObjectManager = nullptr;
  DSPropSet* mPropSet = nullptr;
  DSTargetManager* mTargetManager = nullptr;
  DSTeam* mTeam = nullptr;
  DSDartGun* mGuns[kDSMaxPlayers] = {};
  DSFullScreenFxManager* mFullScreenFxManager = nullptr;
  DSShieldEffect* mShieldEffect = nullptr;

  CString mCourseName;
  Enums::AreaType mCourseArea = Enums::AREA_SCHOOL;
  // The rail camera's right, up and backward axes, copied each game frame.
  hmVector3 mX{1.0f, 0.0f, 0.0f}, mY{0.0f, 1.0f, 0.0f}, mZ{0.0f, 0.0f, 1.0f};
  hmVector3 mCameraPos{0.0f, 0.0f, 0.0f};
  Ren::SceneOptions mSavedViewport;
  hmVector3 mPlayerPos{0.0f, 0.0f, 0.0f};
  bool mBulletTime = false;
  GUID mBulletTimeEffect = GUID_BAD;
  int mBulletTimeHitCount = 0;
  int mPlayerCount = 1;
  int mBossHealthPool = 0;
  int mBossHealthMax = 0;
  int mTimeLimit = 0;  // seconds
  bool mHudLoaded = false;
  int mBlockMessageTimer = 0;
  int mShootMessageTimer = 0;
  bool mTimerShown = false, mDangerShown = false, mBossActive = false, mBossMessagePending = false,
       mLowBossHealthShown = false;
  bool mResumeCountdownPending = false;
  float mGameTime = 0.0f;  // ms, slowed by bullet time
  bool mPhysicsReleased = false;
  int mIntroHold = 0;
  unsigned mClock = 0;
  unsigned mStartAnimDelay = kStartAnimDelayMs;
  bool mStartAnimPlayed = false;
  bool mCountdownPaused = false;
  bool mStartAnimComplete = false;
  unsigned mIntroEnd = kNoIntroEnd;
  unsigned mOutroLength = kOutroMs;
  bool mWinLoseShown = false;
  uint8_t mDareHealth = 0;
  int mDarePoints = 0;
  int mDareTime = 0;  // seconds
  int mEliminationSecond = -1;
  bool mRuleBigDarts = false, mRuleMegaShotMove = false, mRuleBigShield = false;
  bool mHealthUpgrade = false, mDamageUpgrade = false, mLargerShield = false, mMegaShot = false;
  bool mShieldOnly = false, mNoShield = false;
  DSScoringSchema mScoring;
  // Set when a course could not be played: the game goes to its tear-down.
  bool mRefused = false;
  PostGameInfo mPostGame;

 private:
  int UpdatePreGameInstructions();
  int UpdateIntro(int ms);
  int UpdatePostGame();
  int UpdateWaitForApocalypse();
  void UpdateHUD(int ms);
  void ResetHUD();
  void InitializeViewport();
  void InitializeVizoHud();
  void LookForPauseEvents();
  void UpdateShadows();
  void EndGame();
  void Refuse(const char* why);
  void SetPhysicsPaused(bool paused);
  void ResetRunState();
};
