// The paper-airplane minigame: one to four players each hold a paper plane in
// their kid's hand, throw it with a throwing gesture and fly it down a straight
// course toward negative x, each in a split-screen viewport of his own. It is
// played as a checkpoint game against a clock, as a race, or for points (the
// dares set a points or ring target). The game has a physics world of its own.
#pragma once

#include "core/enums.h"
#include "engine/render/scene.h"
#include "minigames/flight/paperairplanetypes.h"
#include "world/minigame.h"
#include "world/worldhud.h"

class Character;
class PaperAirplane;
class PaperAirplaneCamera;
class PaperAirplaneCourse;
class PAObstacleManager;
class PAPowerupManager;
class bkDBCollection;
namespace Vorn::Zemba {
class ZembaOutput;
}

extern const hmVector3 kPAPlayerStartPos[4];
extern const hmVector3 kPACameraPositionOffset;
extern const hmVector3 kPACameraTargetOffset;
extern const hmVector3 kPALightOffset;
extern const hmVector3 kPASkyDomePos;

class MGPaperAirplanes : public Minigame {
 public:
  static constexpr int kMaxPlayers = 4;
  static constexpr int MGSTATE_PLANE_SELECT = 38;
  static constexpr int kThrowWindUpMs = 430;
  static constexpr int kReadyTimeoutMs = 20000;
  static constexpr int kOutroMs = 5000;
  static constexpr float kPlacementTolerance = 0.03f;

  MGPaperAirplanes(Ren::Scene* scene3D, Ren::Scene* scene2D = nullptr);
  ~MGPaperAirplanes() override;
  static void Register();

  // Minigame.
  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void HandleControllerDisconnect() override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseContinue() override;
  void OnPauseReset() override;
  void SetDareType(Enums::MiniGameDareType dare) override;
  int CheckDare() override;
  void OnHudLoadComplete() override;
  void OnGameStartAnimComplete() override;
  void OnPlaneSelected(int type) override;
  int GetNumHuds() const override { return mPlaneCount; }

  static void ThrowCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  static void BoostCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  void StartThrow(int player);
  void StartBoost(int player);

  int GetCourse() const { return CourseOfLevel(mLevel); }
  bool GetReverse() const { return ReverseOfLevel(mLevel); }

  // The game's rules, by themselves.
  static int CourseOfLevel(int level);
  static bool ReverseOfLevel(int level);
  // Rule 2 of the multiplayer rules: 0, 1, 2 set 0.8, 1.0, 1.2; others keep the factor.
  static float SpeedFactorOfRule(int rule, float current);
  // Viewport i of a split screen of `players` (2 to 4); false for other counts.
  static bool SplitViewport(int players, int i, bool widescreen, Ren::SceneOptions* out);
  // The open (unlocked) players ordered by x after the locked ones; a later
  // player within the tolerance behind an earlier one still moves ahead.
  static void PlacementsFromPositions(int count, const float* x, const bool* locked, int* placement);
  // Highest score first; equal scores keep the better previous placement.
  static void PlacementsFromScores(int count, const int* scores, const int* previous, int* placement);
  // Whole seconds left, rounded up.
  static int TimerSeconds(int msLeft) { return msLeft > 0 ? (msLeft + 999) / 1000 : 0; }

  // For the game's own steps and their tests.
  void ChangeGameState(int state);
  void UpdateGame(int dt);
  void UpdatePositions();
  void UpdateWinners();
  int GetPlaneCount() const { return mPlaneCount; }
  PaperAirplane* GetPlane(int i) const { return i >= 0 && i < kMaxPlayers ? mPlanes[i] : nullptr; }
  PaperAirplaneCamera* GetCamera(int i) const { return i >= 0 && i < kMaxPlayers ? mCameras[i] : nullptr; }
  PaperAirplaneCourse* GetCourseObject() const { return mCourse; }
  PAPowerupManager* GetPowerups() const { return mPowerups; }
  PAObstacleManager* GetObstacles() const { return mObstacles; }
  Character* GetCharacter(int i) const { return i >= 0 && i < kMaxPlayers ? mCharacters[i] : nullptr; }
  bool IsSpawned(int i) const { return mSpawned[i]; }
  int GetPlacement(int i) const { return mPlacement[i]; }
  int GetStateTime() const { return mStateTime; }
  int GetThrowWindUp(int i) const { return mThrowWindUp[i]; }
  bool IsThrowPending(int i) const { return mThrowPending[i]; }
  bool IsCheckpointMode() const { return mCheckpointMode; }
  bool IsStartAnimDone() const { return mStartAnimDone; }
  bool IsHudLoaded() const { return mHudLoaded; }
  float GetSpeedFactor() const { return mSpeedFactor; }
  bool AreTornadoesAllowed() const { return mTornadoesAllowed; }
  MGPAPlaneType GetSelectedPlaneType() const { return mSelectedPlane; }
  int GetRulesMode() const { return mRulesMode; }
  int GetDarePointsNeeded() const { return mDarePointsNeeded; }
  int GetDareRingColour() const { return mDareRingColour; }
  int GetDareAllowedMisses() const { return mDareAllowedMisses; }
  int GetDareRingsRequired() const { return mDareRingsRequired; }
  int GetWinner() const { return mMultiplayerWinner; }
  float GetProgress(int i) const { return mProgress[i]; }
  const char* GetScoreText(int i) const { return mScoreTexts[i]; }
  int GetTimerValue() const { return mTimerValue; }
  bool WasFinishSoundPlayed(int i) const { return mFinishSound[i]; }
  const PostGameInfo& GetPostGameRecord() const { return mPostGame; }
  float GetStatsParameter(int i) const { return mStatsParameters[i]; }

 private:
  void SetupViewPort();
  void SetupSplitScreen(int players);
  bool InitializePlayer(const hmVector3* pos, float facing, unsigned long long key);
  bool InitializeAdditionalPlayer(const hmVector3* pos, float facing, unsigned long long key);
  bool SetUpKid(Character* kid, const hmVector3* pos, float facing);
  void InitializeVizoHud();
  void CloseVizoHud();
  void InitializePaperAirplaneSelect();
  void InitializePaperAirplanes();
  void InitStatsParameters(const char* courseName);
  int GetNumAllowedMissesFromDB(bkDBCollection* c);
  void ProcessRules();
  void DecideModeAndInitPowerups();
  void UpdatePlacementFromPositions();
  void UpdatePlacementFromScores();
  void FinishPlacements();
  void UpdateHud();
  void UpdateShadows();
  void UpdatePlanesAndCourse(int dt);
  void PauseCheck();
  void BuildPostGameRecord();
  void StopFlightSounds();
  void Refuse(const char* why);
  void SetPhysicsPaused(bool paused);
  bool Multiplayer() const;
  int UpdateState(int dt);

  Ren::Scene* mScene2D = nullptr;
  int mViewportCount = 1;
  Character* mCharacters[kMaxPlayers] = {};
  const hmMatrix4* mHands[kMaxPlayers] = {};
  bool mSpawned[kMaxPlayers] = {};
  uint8_t mCharacterCount = 0;
  int mScores[kMaxPlayers] = {};
  char mScoreTexts[kMaxPlayers][16] = {};
  float mProgress[kMaxPlayers] = {};
  uint8_t mPlaneCount = 0;
  PaperAirplane* mPlanes[kMaxPlayers] = {};
  PaperAirplaneCamera* mCameras[kMaxPlayers] = {};
  PaperAirplaneCourse* mCourse = nullptr;
  PAObstacleManager* mObstacles = nullptr;
  PAPowerupManager* mPowerups = nullptr;
  MGPAPlaneType mSelectedPlane = MGPA_PLANE_PAPER;
  hmVector3 mCourseOrigin{0.0f, 0.0f, 0.0f};
  Ren::SceneOptions mSavedOptions[2];
  hmVector3 mSavedSkyDomePos{0.0f, 0.0f, 0.0f};
  int mStateTime = 0, mPreviousStateTime = 0;
  bool mStartAnimDone = false, mCountdownPaused = false, mHudLoaded = false, mPlaneSelected = false;
  bool mThrowPending[kMaxPlayers] = {}, mBoostPending[kMaxPlayers] = {};
  int mThrowWindUp[kMaxPlayers] = {};
  bool mFinished[kMaxPlayers] = {}, mPlacementLocked[kMaxPlayers] = {};
  int mPlacement[kMaxPlayers] = {0, 1, 2, 3};
  int mPreviousPlacement[kMaxPlayers] = {0, 1, 2, 3};
  int mArchive = -1;
  int mMultiplayerWinner = -1;
  float mStatsParameters[3] = {};
  bool mCheckpointMode = false;
  int mDarePointsNeeded = 0;
  int mDareRingColour = -1;
  int mDareAllowedMisses = 0;
  int mDareRingsRequired = 0;
  int mRulesMode = 0;
  float mSpeedFactor = 1.0f;
  bool mTornadoesAllowed = true;
  bool mPlacementChanged = false;
  bool mResumeCountdown = false;
  bool mInitialized = false;
  PhysicsManager* mSavedPhysics = nullptr;
  PhysicsManager* mOwnPhysics = nullptr;
  char mCourseName[32] = {};
  int mTimerValue = -1;
  bool mFinishSound[kMaxPlayers] = {};
  PostGameInfo mPostGame;
};
