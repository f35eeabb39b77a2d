// The dodgeball minigame ("DBLL"): two teams of up to four kids throw up to
// six balls at each other across a court; a kid who is hit waits beside the
// court until a teammate's catch or the rules bring it back. The game owns the
// balls, the court and the kids, runs the states from the pre-game screen to
// the post-game screen, the three game types and their end tests, the scoring
// and the team play (input routing, the start boost, the elimination queues,
// the loose balls and the choice of targets).
#pragma once

#include "core/enums.h"
#include "engine/animstate/animationstategraph.h"
#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/dodgeballtypes.h"
#include "world/minigame.h"

class Dodgeball;
class DodgeballCharacter;
class DodgeballCourt;
class Character;
class TarManager;
struct PostGameInfo;
namespace Vorn::Zemba {
struct ZembaOutput;
}

// What the post-game screen is given, in the order the screen reads it.
struct DodgeballPostGameInfo {
  int mNumPlayers = 0;
  int mNumPlayers2 = 0;
  int mHumanMembers[2] = {0, 0};
  int mComputerMembers[2] = {0, 0};
  int mMembers[2][4] = {};
  int mWinningTeam = -1;
  int mOutcome = 0;
  int mPlacements[8] = {};
  bool mAllowReplay = false;
  int mNumStats = 0;
  int mStats[4][10] = {};
  int mScores[8] = {};
};

class MGDodgeball : public Minigame {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  enum GamePlayType : int { TIME_SURVIVE = 0, BEST_OF_N_ROUNDS = 1, DODGE_N_BALLS = 2 };
  static constexpr int kMaxBalls = 6;
  static constexpr int kNumTeams = 2;
  static constexpr int kMaxTeamSize = 4;
  static constexpr int kNumLevels = 3;
  static constexpr int kSwitchInvincibilityMs = 2000;
  static constexpr int kLoadingTimeoutMs = 20000;
  static constexpr int kReadyTimeoutMs = 10000;
  static constexpr int kCountdownMs = 3000;
  static constexpr const char* kClassName = "mg_dodgeball";
  static constexpr const char* kHudName = "DodgeballHud";
  static constexpr const char* kArchiveName = "data/minigames/dodgeball/mgdodgeball.viv";
  static constexpr const char* kIndicatorTextures = "dodgeballindicators.gsh";

  static const Enums::AreaType kDodgeballArea[kNumLevels];
  static const hmVector3 kDodgeballOriginPosition[kNumLevels];
  static const float kDodgeballOriginRotation[kNumLevels];

  explicit MGDodgeball(Ren::Scene* scene);
  ~MGDodgeball() override;

  // Puts this class into the world manager's table under type 3 and its
  // camera into the camera builders' table under kind 9.
  static void Register();

  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void HandleControllerDisconnect() override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseContinue() override;
  void OnPauseReset() override;

  // The play's own set-up, run by Initialize after the loads: the rules and
  // tunables, the teams and their abilities.
  void InitTransformMatrix();
  void InitGameLogicState();
  void InitializeDodgeballTeam();
  void InitCharacterAbilities();
  void ResetRound();
  void ChangeGameState(MinigameState state);
  const char* GetTunablesCollectionName() const;
  static int GetLevelIndex(int area);

  // Queries of the kids and the computer players.
  DodgeballCharacter* GetDodgeballCharacter(const Character* character) const;
  DodgeballCharacter* GetDodgeballCharacter(int team, int index) const;
  DodgeballCharacter* GetDodgeballPlayerCharacter(int player) const;
  Dodgeball* GetBall(int i) const { return i >= 0 && i < mNumBalls ? mBalls[i] : nullptr; }
  DodgeballCourt* GetCourt() const { return mCourt; }
  bool CatchingRevivesPlayers() const { return mReviveOnCatch; }
  bool CatchingIsAllowed() const { return !mUserEliminatedOnCatch; }
  int GetMaxDodgeballInactiveTime() const { return mMaxBallInactiveMs; }
  bool CharacterHasPowerThrowAbility(int team) const { return Ability(team, ABILITY_POWER); }
  bool CharacterHasPowerThrowUpgradeAbility(int team) const { return Ability(team, ABILITY_POWER_UPGRADE); }
  bool CharacterHasMegaThrowAbility(int team) const { return Ability(team, ABILITY_MEGA); }
  bool CharacterHasBoostAbility(int team) const { return Ability(team, ABILITY_BOOST); }
  bool CharacterHasBlockAbility(int team) const { return Ability(team, ABILITY_BLOCK); }
  bool CharacterHasFakeThrowAbility(int team) const { return Ability(team, ABILITY_FAKE); }
  int GetTeamSize(int team) const { return team >= 0 && team < kNumTeams ? mTeamSize[team] : 0; }
  int GetNumBalls() const { return mNumBalls; }
  GamePlayType GetGamePlayType() const { return mGamePlayType; }
  int GetStateClock() const { return mStateMs; }
  bool IsPausedNow() const;
  AnimStates GetReadyAnimation(int slot) const { return mReadyAnims[slot & 3]; }
  PhysicsManager* GetPhysics() const { return mPhysicsManager; }

  // Reports from the kids, by player index.
  void ReportSuccessfulHit(int player) { Count(player, &Stats::hits); }
  void ReportSuccessfulPowerHit(int player) { Count(player, &Stats::powerHits); }
  void ReportSuccessfulMegaHit(int player) { Count(player, &Stats::megaHits); }
  void ReportSuccessfulDodge(int player) { Count(player, &Stats::dodges); }
  void ReportSuccessfulCatch(int player) { Count(player, &Stats::catches); }
  void ReportRevivedKid(int player) { Count(player, &Stats::revived); }
  void ReportSuccessfulBlock(int player) { Count(player, &Stats::blocks); }
  int CalcScore(int player) const;

  void OnHudLoadComplete() override { mHudLoaded = true; }
  void OnGameStartAnimComplete() override { mStartAnimComplete = true; }

  // Team play.
  static void ThrowCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void DodgeLeftCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void DodgeRightCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void BoostCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  void ProcessThrowGesture(int channel);
  void ProcessDodgeGesture(int channel, bool left);
  void ProcessBoostGesture(int channel);
  void HandleActions(int ms);
  void GetTotalBoostWindow(int& from, int& to) const;
  void GetGoodBoostWindow(int& from, int& to) const;
  bool IsBoostWindowPending() const;
  void UpdateBoostWindow();
  int AddCharacterToEliminationQueue(DodgeballCharacter* kid);
  int GetNextEliminatedCharacterQueueIndex(int team, bool computerOnly) const;
  void RemoveNextCharacterFromEliminationQueue(int team, DodgeballCharacter* reviver);
  void RemoveNextCharacterFromEliminationQueueAtRandomLocation(int team);
  void UpdateEliminatedPlayers(int ms);
  DodgeballCharacter* GetBestAvailableAICharacter(int team) const;
  void SwitchPlayerControl(DodgeballCharacter* from, DodgeballCharacter* to);
  hmVector3 GetReturnFromEliminationPos(int team) const;
  hmVector3 GetRandomReturnFromEliminationPos(int team) const;
  hmVector3 GetRandomBallPos(bool side) const;
  void AssignLooseBalls();
  Dodgeball* RequestLooseBall(const DodgeballCharacter* kid, int team) const;
  DodgeballCharacter* GetTargetedDodgeballCharacter(const DodgeballCharacter* thrower, DodgeballTarget target) const;

  // The front end's record of a finished game, from the game's own.
  static void ToScreenRecord(const DodgeballPostGameInfo& record, PostGameInfo& info);

  // The end test of the game type, run every game frame.
  void CheckIfGameIsOver();
  // Whole seconds of the time limit still to play.
  int TimeLeft() const;

  struct Stats {
    int hits = 0, powerHits = 0, megaHits = 0, dodges = 0, catches = 0, revived = 0, blocks = 0;
  };
  struct QueueEntry {
    DodgeballCharacter* mKid = nullptr;
    int mOrder = 0;
  };
  enum Ability : int {
    ABILITY_POWER = 0,
    ABILITY_POWER_UPGRADE = 1,
    ABILITY_MEGA = 2,
    ABILITY_BOOST = 3,
    ABILITY_BLOCK = 4,
    ABILITY_FAKE = 5,
    NUM_ABILITIES = 6,
  };

  Dodgeball* mBalls[kMaxBalls] = {};
  DodgeballCourt* mCourt = nullptr;
  DodgeballCharacter* mKids[kNumTeams][kMaxTeamSize] = {};
  GamePlayType mGamePlayType = BEST_OF_N_ROUNDS;
  int mWinValue = 0;
  bool mInstantOpponentRevive = false;
  int mTeamSize[kNumTeams] = {0, 0};
  int mNumBalls = 0;
  bool mReviveOnCatch = false;
  bool mUserCanCatch = false;
  bool mUserEliminatedOnCatch = false;
  bool mBallsOnAISideAlways = false;
  int mMaxBallInactiveMs = 5000;
  int mNumTeams = kNumTeams;
  QueueEntry mQueues[kNumTeams][kMaxTeamSize];
  int mQueueLength[kNumTeams] = {0, 0};
  int mEliminationOrder = 0;
  int mBallAssignment[kNumTeams][kMaxTeamSize];
  hmMatrix4 mCourtMatrix;
  hmMatrix4 mCourtInverse;
  int mStateMs = 0;
  bool mPhysicsReleased = false;
  int mGameMs = 0;
  bool mThrowEnabled = false, mDodgeEnabled = false, mBoostWindowOpen = false, mGoodBoost = false;
  bool mHudLoaded = false, mStartAnimComplete = false, mCountdownPaused = false;
  bool mTimerVisible = false, mHitCounterVisible = false, mReturningFromPause = false;
  bool mScoreboardVisible = false, mRoundVisible = false;
  int mWinningTeam = -1;
  int mRoundWins[kNumTeams] = {0, 0};
  int mRound = 1;
  int mRoundsToPlay = 1;
  int mTimeLimit = 0;
  int mDodgesNeeded = 0;
  int mRoundsPlayed = 0;
  bool mGameOver = false, mWinMessageShown = false, mScoreboardShown = false;
  Stats mStats[4];
  int mHitPoints = 0, mDodgePoints = 0, mCatchPoints = 0, mBlockPoints = 0, mPowerHitPoints = 0;
  AnimStates mReadyAnims[4];
  int mArchiveHandle = -1;
  Ren::SceneOptions mSavedViewport;
  bool mViewportSaved = false;
  TarManager* mTarManager = nullptr;
  bool mAbilities[kNumTeams][NUM_ABILITIES] = {};
  bool mSpawned[kNumTeams][kMaxTeamSize] = {};
  bool mSetUpFailed = false;  // nothing to play against: straight to the end
  DodgeballPostGameInfo mPostGame;

 private:
  bool Ability(int team, int a) const { return team >= 0 && team < kNumTeams && mAbilities[team][a]; }
  void Count(int player, int Stats::*counter) {
    if (player >= 0 && player < 4) ++(mStats[player].*counter);
  }
  void ReadTunables();
  void ReadRules();
  void ResetStats();
  void ClampSizes();
  bool TeamHoldsLocalPlayer(int team) const;
  bool TeamHoldsNonComputer(int team) const;
  int PlayerOneTeam() const;
  void AssignReadyStateAnimations();
  void AssignCelebrationAnimations();
  void UpdateGameLogic(int ms, int* result);
  void UpdateCamera();
  void LookForPauseEvents();
  int UpdateState(int ms);
  void UpdateOutro();
  void ShowWinMessage(int visible);
  void FinishGame();
  void FillPostGameInfo();
  void SetupViewAndCamera();
  void EndRoundWith(int team);
  int KidsNotOut(int team) const;
  bool WholeTeamQueued(int team) const;
};
