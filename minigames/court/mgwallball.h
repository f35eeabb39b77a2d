// The wallball game for "WBLL": a rally of one ball against a wall on a small
// court, played by two kids who hit in turn (a local player against the
// computer or a second local player) or by one kid alone in the solo-rally
// dares. The game owns the ball, the court, the kids and the power-ups, runs
// the states from the pre-game screen to the post-game screen, takes the
// gestures, and keeps the rules: points, turns, the rally's speed-up, the
// match and its score.
#pragma once

#include <cstdint>

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"
#include "world/minigame.h"

class TarManager;
class Wallball;
class WallballCamera;
class WallballCharacter;
class WallballCourt;
class WallballPowerupManager;
namespace Vorn::Zemba {
struct ZembaOutput;
}

// The rally's speed tables, by difficulty.
struct WallballDifficultyInfo {
  static constexpr int kNumSpeedLevels = 6;
  uint8_t mRallysPerSpeedLevel = 5;
  float mBallSpeedLevels[kNumSpeedLevels] = {1.0f, 1.3f, 1.6f, 1.9f, 2.1f, 2.3f};
  float mCharacterSpeedLevels[kNumSpeedLevels] = {1.0f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f};
};

// What the post-game screen shows of a finished match.
struct WallballRecord {
  static constexpr int kNumStats = 4;
  int mPlayerCount = 0;
  int mCharacterCount = 0;
  int mWinner = 0;  // 4: no local winner
  bool mReplayAllowed = false;
  int mStatCount = 0;
  int mStats[2][kNumStats] = {};  // mega hits, warp balls, super-ball hits, mega boosts
  unsigned mScores[2] = {};
  int mGameValues[2] = {};
  int mMatchWinner = 0;
  int mPlacements[2] = {};
};

class MGWallball : public Minigame {
 public:
  static constexpr int kMaxBalls = 1;
  static constexpr int kMaxCharacters = 2;
  static constexpr int kNumLevels = 3;
  static constexpr int kLoadingTimeoutMs = 20000;
  static constexpr int kPhysicsResumeMs = 500;
  static constexpr int kIntroMs = 2000;
  static constexpr int kOutroMs = 2500, kMatchOutroMs = 4000;
  static constexpr int kBannerMs = 50, kScoreboardMs = 1000;
  static constexpr int kCameraWeightMs = 4000;
  static constexpr float kCameraMaxWeight = 1.2f;
  static constexpr int kReadyArrowMs = 750;
  static constexpr const char* kClassName = "mg_wallball";
  static constexpr const char* kHudName = "WallballHud";
  static constexpr const char* kArchiveName = "data/minigames/wallball/mgwallball.viv";
  static constexpr const char* kIndicatorTextures = "wallballindicators.gsh";

  static const hmVector3 kWallballOriginPosition[kNumLevels];
  static const hmVector3 kWallballPositionTweak[kNumLevels];
  static const float kWallballOriginDirection[kNumLevels];
  static const int kWallballAreas[kNumLevels];
  static const hmVector3 kCameraCenterTarget;
  static const hmVector3 kCameraCenterPos;

  explicit MGWallball(Ren::Scene* scene);
  ~MGWallball() override;

  // Puts this class into the world manager's table under type 6 and its
  // camera into the camera builders' table under kind 13.
  static void Register();

  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseMenuLoaded() override;
  void OnPauseContinue() override;
  void OnPauseQuit() override { Minigame::OnPauseQuit(); }
  void OnPauseReset() override;
  void OnHudLoadComplete() override { mHudLoaded = true; }
  void OnGameStartAnimComplete() override { mStartAnimComplete = true; }

  Wallball* GetWallball(int i) const { return i >= 0 && i < mNumBalls ? mBalls[i] : nullptr; }
  WallballCharacter* GetWallballCharacter(int i) const { return i >= 0 && i < kMaxCharacters ? mCharacters[i] : nullptr; }
  WallballCourt* GetCourt() const { return mCourt; }
  WallballPowerupManager* GetPowerupManager() const { return mPowerups; }
  int GetNumCharacters() const { return mNumCharacters; }
  int GetCurrentLevel() const;
  int GetActiveCharacterIndex() const { return mActiveIndex; }
  int GetInActiveCharacterIndex() const;
  WallballCharacter* GetWallballPlayerCharacter(int player) const;
  WallballCharacter* GetWallballCharacterByControllerId(int channel) const;
  void CycleActiveCharacter();
  unsigned CalcScore(int i) const;

  // The rules.
  int UpdateGame(int ms);
  int UpdateOutro(int ms);
  void UpdateSpeedProgression();
  void ResetRound();
  void InitializeDifficulty();
  void InitScoringSchema();
  void InitializeDare();
  void ProcessRules();
  // The lob's cut of the speed-progression count.
  void ApplyLobCut();
  // The hits per speed level as the counts use them (at least 1).
  int HitsPerSpeedLevel() const;
  void BuildPostGameRecord(WallballRecord& record) const;
  // The front end's record of a finished match, from the game's own.
  static void FillPostGameInfo(const WallballRecord& record, PostGameInfo& info);

  // The gestures.
  static void HitForehandCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void HitBackhandCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void OverhandStrikeCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void ServeTossCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  void ProcessHitForehandGesture(int channel);
  void ProcessHitBackhandGesture(int channel);
  void ProcessOverhandStrikeGesture(int channel);
  void ProcessServeTossGesture(int channel);

  void ChangeGameState(int state);
  int UpdateGameLogic(int ms);
  void HandleActions(int ms);
  void UpdateCamera(int ms);
  // The camera's sideways weight at a time into the game state.
  static float CameraWeight(int ms);
  // The serve bubble's screen place from a projected point (x, y after the
  // divide by w).
  static void ServeBubbleScreenPoint(float x, float y, bool wideScreen, int& sx, int& sy);
  // 0 hide, 1 show, 2 keep; -1 nothing.
  int UpdateServeBubble();
  void SetupViewPort();
  void SetupCamera();
  void SetupShadowOptions();
  void SetCharacterCollisionsEnabled(bool on);
  void InitializeWallballPlayers();
  void InitializeVizoHud();
  void BuildCourtTransform();
  bool IsSoloDare() const;

  WallballCamera* GetCamera() const;

  Wallball* mBalls[kMaxBalls] = {};
  WallballCourt* mCourt = nullptr;
  int mNumBalls = 0;
  WallballDifficultyInfo mDifficultyInfo;
  WallballCharacter* mCharacters[kMaxCharacters] = {};
  WallballPowerupManager* mPowerups = nullptr;
  hmMatrix4 mCourtTransform;
  hmMatrix4 mCourtInverse;
  unsigned mStateMs = 0;
  bool mPhysicsResumed = false;
  bool mForehandAccepted = false, mBackhandAccepted = false, mOverhandAccepted = false, mServeTossAccepted = false;
  bool mGesturesEnabled = true;
  bool mHudLoaded = false;
  bool mStartAnimComplete = false;
  int mActiveIndex = 0;
  unsigned mPoints[kMaxCharacters] = {0, 0};
  int mPointWinner = 0;
  int mNumRounds = 0;
  int mRound = 0;
  bool mMatchOver = false, mBannerShown = false, mScoreboardShown = false, mServeBubbleShown = false;
  int mRallyCount = 0;
  bool mFirstHitDone = false;
  bool mMegaHitsAllowed = true;
  bool mCollisionsEnabled = true;
  Ren::SceneOptions mSavedViewport;
  int mArchive = -1;
  TarManager* mTarManager = nullptr;
  int mSpeedCount = 0;
  int mNumCharacters = 2;
  int mSoloTarget = 0;
  bool mLobAllowed = true, mPowerHitsAllowed = true;
  unsigned mScoreMegaHit = 0, mScoreWarp = 0, mScoreSuperBall = 0, mScorePoint = 0;
  bool mSpawned[kMaxCharacters] = {false, false};
  bool mSetUpFailed = false;
  WallballRecord mRecord;

 private:
  int UpdatePreGameInstructions(int ms);
  int UpdateLoading(int ms);
  int UpdateIntro(int ms);
  int UpdatePostGame(int ms);
  int UpdateWaitForApocalypse(int ms);
  void ProcessSwingGesture(int channel, int type, bool accepted);
  void ProcessServeGesture(int channel, bool accepted);
  void ShowScoreboard();
  void ShowBanner(int visible);
  void SetAcceptFlags(bool on);
  bool Boss(int i) const;
  static void HudSound(int sfx);
};
