// The footie minigame ("FOOT"): two teams of two keep a ball in the air with
// feet, knees and heads across a net, each team touching it a limited number
// of times before a shot at the other goal; the defenders block, block-shoot
// it back, or their keeper dives to save. The game owns the ball, the field,
// the four players and a physics world of its own, runs the states from the
// pre-game screen through serves, fumbles and goals to the post-game screen,
// the dares (shutouts, keeper challenges), the referee's decisions on every
// touch, and the scoring.
#pragma once

#include "core/enums.h"
#include "engine/animstate/animationstategraph.h"
#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/footietypes.h"
#include "world/minigame.h"

class Character;
class FootieBall;
class FootieCamera;
class FootieCharacter;
class FootieField;
class PhysicsManager;
class TarManager;
namespace Vorn::Zemba {
struct ZembaOutput;
}

// What the post-game screen is given.
struct FootiePostGameInfo {
  int mNumPlayers = 0;
  int mNumPlayers2 = 0;
  int mWinningTeam = -1;
  int mStatsPerPlayer = 0;
  int mScores[8] = {};
  int mStats[4][5] = {};  // mega goals, regular goals, block shots, saves, blocks
  int mTeamMembers[2][4] = {};
  int mTeamSizes[2] = {0, 0};
  int mPlacements[8] = {};
  int mOutcome = 0;
  bool mAllowReplay = false;
};

class MGFootie : public Minigame {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  enum FootieMinigameState : int { MGSTATE_FUMBLE = 36, MGSTATE_GOAL = 37 };
  static constexpr int kNumTeams = 2;
  static constexpr int kTeamSize = 2;
  static constexpr int kNumLevels = 3;
  static constexpr int kLoadingTimeoutMs = 20000;
  static constexpr const char* kClassName = "mg_footie";
  static constexpr const char* kHudName = "FootieHud";
  static constexpr const char* kArchiveName = "data/minigames/footie/mgfootie.viv";
  static constexpr const char* kIndicatorTextures = "footieindicators.gsh";
  static constexpr const char* kFootiePhysicsWorldFilename = "footie_world";
  static const hmVector3 kFootieOriginPosition[kNumLevels];
  static const float kFootieOriginRotation[kNumLevels];
  static const Enums::AreaType kFootieAreas[kNumLevels];
  static const int kFootieServeBubbleXPosition[kNumTeams][kTeamSize];
  static const int kFootieServeBubbleYPosition[kNumTeams][kTeamSize];

  struct Stats {
    int regularGoals = 0, megaGoals = 0, blockShots = 0, saves = 0, blocks = 0;
  };

  explicit MGFootie(Ren::Scene* scene);
  ~MGFootie() override;

  // Puts this class into the world manager's table under type 4 and its
  // camera into the camera builders' table under kind 10.
  static void Register();

  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseMenuLoaded() override;
  void OnPauseContinue() override;
  void OnPauseQuit() override;
  void OnPauseReset() override;
  void OnHudLoadComplete() override;

  static int GetLevelIndex(int area);
  static const char* GetDifficultyString(int level);
  void SetupDare();
  void SetupRules();
  void InitScoringSchema();
  void InitializeFootieTeam(int team);
  void ResetMatch();
  void ChangeGameState(int state);
  void EnablePlayerIndicatorArrows();
  void DisablePlayerIndicatorArrows();

  // Queries of the other footie classes.
  bool IsGameStarted() const;
  FootieCharacter* GetFootieCharacter(const Character* kid) const;
  FootieCharacter* GetFootiePlayerCharacter(int controller) const;
  FootieCharacter* GetPlayer(int team, int member) const;
  float GetJugglePercentage() const;
  int GetMaxJuggleHits() const override { return mTouchLimit; }
  bool IsSaveDare() const override { return mKeeperChallenge; }
  bool CanJuggleBall(const FootieCharacter* player) const;
  bool CanShootBall(const FootieCharacter* player) const { return CanJuggleBall(player); }
  bool CanBlockBall(const FootieCharacter* player) const;
  bool CanBlockShotBall(const FootieCharacter* player) const { return CanBlockBall(player); }
  bool IsBallInSavePosition(const FootieCharacter* player, FootieShotTarget target) const;
  bool IsBallInBlockPosition(const FootieCharacter* player) const;
  bool IsBallInBlockShotPosition(const FootieCharacter* player) const;
  bool IsBallBehindDefender(const FootieCharacter* player) const;
  int PredictShotTime(const FootieCharacter* shooter, const FootieBall* ball) const;
  bool IsPlayerOneOnWinningTeam(int team) const;
  bool IsCPUTeam(int team) const;
  int GetPlayerScore(int controller, int difficulty, bool onWinningTeam) const;

  // The referee.
  void ResetServe(int team);
  void ProcessServe(FootieCharacter* server);
  void ProcessJuggle(FootieCharacter* toucher, FootieTiming timing);
  void ProcessShot(FootieCharacter* shooter, FootieShotTarget target, FootieTiming timing);
  void ProcessBlock(FootieCharacter* blocker, FootieTiming timing);
  void ProcessBlockShot(FootieCharacter* player, FootieShotTarget target, FootieTiming timing);
  void ProcessDiveSave(FootieCharacter* keeper);
  void ProcessMiss(FootieBall* ball);
  void ProcessCrossbarMiss(FootieBall* ball);
  void ProcessGoal(FootieBall* ball, int team);
  // The HUD's ball meter and hit counter follow the touches and the rally.
  void UpdateHudCounters() const;
  // The server's bubble on the screen, from his head through viewport 0.
  void ServeBubbleScreenPoint(const FootieCharacter* server, int& x, int& y) const;
  void ShowResultBanner() const;
  void FillScreenInfo(PostGameInfo& screen) const;
  void AssignOffensiveCharacterRoles(int team);
  void AssignDefensiveCharacterRoles(int team);
  void AssignPlayers(int team);
  FootieCharacter* PickNextTeammateToHit(int team, const FootieCharacter* toucher) const;
  FootieCharacter* PickNextOpponentToHit(int team) const;
  bool RequestPlayerControl(FootieCharacter* player);
  void SwapControl(FootieCharacter* a, FootieCharacter* b);
  hmVector3 GetDesiredPosition(const FootieCharacter* player) const;
  float GetDesiredRotation(const FootieCharacter* player) const;
  FootieShotSpeed CalculateShotSpeed(FootieCharacter* player);
  bool ShouldHitCrossbar(FootieShotSpeed speed) const;
  static int CalculateJuggleDuration(FootieTiming t) { return t == FOOTIE_TIMING_PERFECT ? 1500 : 1300; }
  static int CalculateQuickPassDuration(FootieTiming) { return 800; }
  static int CalculateJumpJuggleDuration(FootieTiming) { return 1200; }
  static int CalculateGiveAwayDuration(FootieTiming t) {
    return t == FOOTIE_TIMING_GOOD ? 1500 : t == FOOTIE_TIMING_PERFECT ? 1600 : 1750;
  }
  static int CalculateBlockDuration(FootieTiming) { return 1750; }
  static int CalculateDiveSaveDuration(FootieTiming) { return 1500; }
  void AddBallTrailEffect(bool on, bool mega, int controller);

  // Celebrations.
  int ChooseRandomCelebration() const;
  void ChooseCelebrationAnimation(int kind, const FootieCharacter* primary, const FootieCharacter* partner,
                                  AnimStates* primaryAnimation, AnimStates* partnerAnimation) const;
  void PlayCelebrationAnimations(FootieCharacter* primary);

  // Input.
  static void ServeCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void JuggleCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void ShotCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void DiveLeftCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void DiveRightCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  void ProcessServeGesture(int controller);
  void ProcessJuggleGesture(int controller);
  void ProcessShotGesture(int controller);
  void ProcessShotGesture(int controller, float power);
  void ProcessDiveGesture(int controller, bool left);
  static float ReadSwingPower(int channel);
  void HandleActions();

  FootieBall* mBall = nullptr;
  FootieField* mField = nullptr;
  FootieCamera* mCamera = nullptr;
  FootieCharacter* mPlayers[kNumTeams][kTeamSize] = {};
  int mHumanCount = 0;
  int mTeamCount = kNumTeams;
  int mTeamSizeValue = kTeamSize;
  hmMatrix4 mFieldMatrix;
  hmMatrix4 mFieldInverse;
  Ren::SceneOptions mSavedViewport;
  unsigned mStateTime = 0;
  bool mIntroStarted = false;
  bool mInputEnabled = false;
  bool mHudLoaded = false;
  bool mServeBubbleShown = false;
  bool mIndicatorArrowsOn = false;
  int mGoalsToWin = 0;
  int mWinningTeam = -1;
  int mRallyHitCount = 0;
  int mBestRally = 0;
  int mGoals[kNumTeams] = {0, 0};
  int mMisses[kNumTeams] = {0, 0};
  int mPossession = 0;
  int mTouches = 0;
  bool mServePending = false;
  FootieCharacter* mLastToucher = nullptr;
  FootieCharacter* mNextHitter = nullptr;
  FootieCharacter* mLastServer[kNumTeams] = {nullptr, nullptr};
  FootieShotTarget mShotTarget = FOOTIE_TARGET_NONE;
  int mTouchLimit = 0;
  bool mMultiplayerAbilities[3] = {false, false, false};
  bool mGoalAnimShown = false;
  bool mResultShown = false;
  bool mScoreboardUpdated = false;
  bool mCelebrationStarted = false;
  FootieCharacter* mScorer = nullptr;
  bool mMatchOver = false;
  bool mCelebrationCamera = false;
  TarManager* mTarManager = nullptr;
  int mArchiveHandle = -1;
  bool mKeeperChallenge = false;
  int mSavesToWin = 0;
  bool mShutout = false;
  Stats mStats[4];
  unsigned mPoints[5] = {0, 0, 0, 0, 0};  // regular goal, mega goal, block shot, save, block
  float mWinnerMultiplier = 0.0f;
  PhysicsManager* mWalkPhysics = nullptr;   // the walkable world's, given back before the area is restored
  PhysicsManager* mFootiePhysics = nullptr;  // the game's own world
  bool mSetUpFailed = false;  // a team is short of kids: straight to the end
  bool mOutroStarted = false;
  FootiePostGameInfo mPostGame;

 private:
  using FieldReach = bool (FootieField::*)(const hmVector3*, const hmVector3*, int) const;
  bool IsBallStepInReach(const FootieCharacter* player, FieldReach inReach) const;
  void UpdateGameLogic(int ms, int* result);
  int UpdateState(int ms);
  void UpdateGoal();
  void UpdateOutro();
  void UpdateServeBubble();
  void LookForPauseEvents();
  void FillPostGameInfo();
  void SetupCamera();
  void SetupViewPort();
  void InitializeVizoHud();
  FootieCharacter* Member(int team, int i) const { return mPlayers[team][i]; }
  FootieCharacter* Partner(const FootieCharacter* p) const;
  int PlayerOneTeam() const;
  Stats* StatsOf(const FootieCharacter* p);
  void ReassignRoles(int offenseTeam);
  void PlayBallSound(int sfx) const;
  void PlayHud(int sfx) const;
};
