// The remote-control car race: up to eight cars, driven by one to four local
// players and by computer drivers, race laps on a track of parallel lanes.
// The race loads the track and its furniture, creates the cars and their
// drivers, runs the states from the instructions to the tear-down, turns
// controller actions and tilts into car commands, ranks the cars twice a
// frame, decides the winner by its mode and fills the post-game record.
#pragma once

#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "minigames/racing/rcrace.h"
#include "world/minigame.h"
#include "world/worldhud.h"

class RcCar;
class RcDriverAIEntity;
class RcInterestManager;
class RcObstacleManager;
class RcShadowManager;
namespace Vorn::Zemba {
class ZembaOutput;
}

extern bool gRCCarsDisableMinigame;

// What a race is run as: mode, cars, laps and the target time.
struct RcRaceSetup {
  RcRaceMode mMode;
  int mCarCount;
  int mLaps;          // -1 no limit
  int mTargetTime;    // ms; -1 none
  int mAILevel;       // 6 none
};

// The weights of the score.
struct RcScoreWeights {
  int mFirstPlace, mPickup, mAttack, mBump;
};

class MGRcCars : public Minigame, public RcRace {
 public:
  static constexpr int kMaxCars = 8;
  static constexpr int kMaxHumans = 4;
  static constexpr int kIntroMs = 500;
  static constexpr int kOutroMs = 2000;
  static constexpr int kCountdownMs = 3000;
  static constexpr int kReadyTimeoutMs = 10000;
  static constexpr int kPhysicsStepCap = 24;
  static constexpr int kNoAILevel = 6;

  MGRcCars(Ren::Scene* scene3D, Ren::Scene* scene2D);
  ~MGRcCars() override;
  static void Register();

  // Minigame.
  void Initialize(const World* world) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void Draw(Ren::SceneContext& context) override;
  void ResetMiniGame() override;
  void HandleControllerDisconnect() override;
  void OnPauseMenuLoaded() override { Minigame::OnPauseMenuLoaded(); }
  void OnPauseContinue() override;
  void OnPauseQuit() override;
  void OnPauseReset() override;
  int GetArrayIndexFromDiffLevel(Enums::MiniGameDifficultyLevel d) const override { return DifficultyColumn(d); }
  void OnHudLoadComplete() override { mHudLoaded = true; }
  // Each human player's position shows once the start animation has played.
  void OnGameStartAnimComplete() override;
  // One HUD per racing player.
  int GetNumHuds() const override { return mHumans; }

  // RcRace.
  RcTrack* GetTrack() override { return mTrack; }
  PhysicsManager* GetPhysicsManager() override { return mRacePhysics; }
  RcPowerupManager* GetPowerupManager() override { return mPowerups; }
  RcCar* GetMedianCar() override { return mCars[0]; }
  RcRaceMode GetRaceMode() const override { return mSetup.mMode; }
  bool IsMultiplayer() const override { return mHumans > 1; }
  int GetHumanCount() const override { return mHumans; }
  bool IsHudLoaded() const override { return mHudLoaded; }
  void EnableAllWarningStrips(bool on) override;
  void EnableWarningStrip(int n, bool on) override;
  void AddShadow(const hmVector3& a, const hmVector3& b, const hmVector3& c, const hmVector3& d,
                 RcShadowType type) override;
  void SetHudIcon(int player, int icon, bool flag) override;
  RcPatchManager* GetPatchManager() override { return mPatches; }
  VornGL::TAR* GetTar(const char*) override { return nullptr; }
  int GetState() const override { return mGameState; }
  int GetRaceTimer() const override { return static_cast<int>(mRaceTimer); }
  int GetCarCount() const override { return mSetup.mCarCount; }
  RcCar* GetCar(int slot) override { return slot >= 0 && slot < kMaxCars ? mCars[slot] : nullptr; }
  RcCar* GetClosestCar(const RcCar* car, bool ahead) override;
  RcCar* GetClosestPlayerCar(const RcCar* car, bool ahead) override;
  void AddInterest(int a, int source, int target, int ms, int priority) override;
  void ZapCarInFront(RcCar* car, int variant) override;
  void ZapLeadingCar(int zapper, int variant) override;
  void ShowHint(int player, bool show, int type) override;
  void SetPipOverlayValue(int player, int car, bool computer, int icon, int kind) override;
  void SetPipOverlayVisible(int player, bool visible) override;

  void ZapCar(int zapper, int target, int variant);
  int CalcScore(int slot) const;

  // The race's rules, by themselves.
  // Easy, medium, hard, the fourth level and the boss level take columns
  // 0, 1, 2, 3 and 4.
  static int DifficultyColumn(Enums::MiniGameDifficultyLevel d);
  static int ChooseTrack(bool multiplayer, const int* rules, Enums::MiniGameDifficultyLevel difficulty, int level);
  static RcRaceSetup ChooseSetup(Enums::MiniGameDareType dare, Enums::MiniGameDifficultyLevel difficulty,
                                 int humans, int defaultLaps, const int sprintLapTimes[4]);
  // Vehicle type 1 on tracks 23 and 25, else 0.
  static int VehicleType(int track) { return track == 23 || track == 25 ? 1 : 0; }
  static int SoundSet(int vehicle) { return vehicle == 1 ? 10 : 9; }
  static int MusicTrack(int vehicle) { return vehicle == 1 ? 4 : 3; }
  static int EngineVolume(int humans, int car);
  static int EnginePitch(float speed, bool inAir) { return inAir ? 1000 : static_cast<int>(800.0f * speed / 40.0f); }
  // Descending by value, equal values in slot order: order[place] = slot.
  static void RankDescending(const float* values, int count, int* order);
  // The car knocked out when the car in `place` rose from lap `before`; -1 none.
  static int KnockoutVictim(const int* order, int carCount, int place, int before);
  // Whole seconds compared: a best lap above the target loses.
  static bool SprintLost(int bestLapMs, int targetMs) { return bestLapMs / 1000 > targetMs / 1000; }
  static void TimerParts(unsigned ms, int* hours, int* minutes, int* seconds);
  // A lap counter's text: the format's "%d"s take the lap and the lap count in
  // turn; at most size characters with the terminator.
  static void FormatLapText(const char16_t* format, int lap, int laps, char16_t* out, int size);
  static int Score(const RcScoreWeights& w, int firstPlaceMs, int pickups, int attacks, int bumps);
  // Tilt headings that switch lanes: -1 toward the lower lane, +1 the higher, 0 none.
  static int TiltDirection(float heading);
  // The boost window around the go signal; open while before < 0 < after.
  static bool BoostWindow(int state, int stateTimer, int preGo, int postGo, int* before, int* after);

  // Gestures.
  static void SwitchLeftFromRestCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  static void SwitchRightFromRestCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  static void SwitchLeftAgainCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  static void SwitchRightAgainCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  static void BoostCallback(const Vorn::Zemba::ZembaOutput* out, void* user);
  void ProcessBoostGesture(int player);
  void SwitchLanes(int player, bool fromRest, bool toLower);

  // For the race's own steps and their tests.
  void UpdateGame(int ms);
  void UpdateKnockout(int slot, int before, int after);
  void UpdateSprint(int slot, int before, int after);
  int CheckNormalWinner();
  int CheckKnockoutWinner();
  int CheckSprintWinner();
  void UpdateReadyState(int ms);
  void HandleActions(int ms);

  const RcRaceSetup& GetSetup() const { return mSetup; }
  int GetTrackNumber() const { return mTrackNumber; }
  int GetPlacement(int place) const { return mPlacement[place]; }
  int GetFirstFinisher() const { return mFirstFinisher; }
  int GetLapTime(int lap) const { return mLapTimes[lap]; }
  bool IsBoostWindowOpen() const { return mBoostWindowOpen; }
  bool IsCountdownPaused() const { return mCountdownPaused; }
  // The countdown animation stands still (pause menu or a lost controller).
  bool IsCountdownAnimPaused() const { return mCountdownAnimPaused; }
  bool IsResumeCountdownPending() const { return mResumeCountdown; }
  int GetStateTimer() const { return static_cast<int>(mStateTimer); }
  RcDriverAIEntity* GetAIEntity(int i) const { return i >= 0 && i < mAICount ? mAIEntities[i] : nullptr; }
  int GetAICount() const { return mAICount; }
  // The record the post-game screen was given; empty before the race ends.
  const PostGameInfo& GetPostGameRecord() const { return mPostGame; }

  // Setting a race up without its archives: the rules, then cars made by the
  // caller. Used by Initialize and by the tests.
  void SetUpRace(RcTrack* track, PhysicsManager* physics, RcPowerupManager* powerups, RcPatchManager* patches,
                 int humans);
  void AddCar(int slot, RcCar* car) { mCars[slot] = car; }
  void AddAIDriver(int slot);
  void SetSetup(const RcRaceSetup& s) { mSetup = s; }
  void SetBoostWindows(int preGo, int postGo) {
    mPreGoWindow = preGo;
    mPostGoWindow = postGo;
  }
  void SetStateForTest(int state) {
    mGameState = state;
    mStateTimer = 0;
  }
  void SetScoreWeights(const RcScoreWeights& w) { mWeights = w; }

 private:
  void InitScoringSchema();
  void InitTunables();
  void InitDriverAbilities(RcCar* car);
  void InitializePlayerDriver(int vehicle, int slot);
  void InitializeAIDriver(int vehicle, int slot);
  void UpdateIntro(int ms);
  void UpdateCountdown(int ms);
  void UpdateOutro(int ms);
  void UpdatePostGame(int ms);
  int UpdateWaitForApocalypse(int ms);
  void PostUpdateGame(int ms);
  void EndRace(int winner);
  void LookForPauseEvents();
  void UpdateEngineSound(int slot);
  void Refuse(const char* why);
  void DestroyMarkers();
  void SetPhysicsPaused(bool paused);
  void InitializeVizoHud();
  void CloseVizoHud();
  void LapText(int slot, char16_t* out, int size) const;
  void UpdateHud();

  CharacterManager* mSavedCharacters = nullptr;
  PhysicsManager* mSavedPhysics = nullptr;
  RcObstacleManager* mObstacles = nullptr;
  RcPatchManager* mPatches = nullptr;
  RcPowerupManager* mPowerups = nullptr;
  RcShadowManager* mShadows = nullptr;
  RcTrack* mTrack = nullptr;
  RcInterestManager* mInterests = nullptr;
  PhysicsManager* mRacePhysics = nullptr;
  bool mOwnsObjects = false;
  int mArchives[3] = {-1, -1, -1};
  RcCar* mCars[kMaxCars] = {};
  int mIcons[kMaxCars] = {};
  int mHumans = 1;
  bool mReadyDone = false;
  GUID mArrows[kMaxCars];
  GUID mRings[kMaxHumans];
  int mReadySubState = 3;
  int mRingPulse = 1000;
  float mPulseDirection = 1.0f;
  RcDriverAIEntity* mAIEntities[kMaxCars] = {};
  int mAICount = 0;
  PostGameInfo mPostGame;
  bool mHudLoaded = false;
  bool mHudOpen = false;
  bool mStartAnimDone = false;
  bool mCountdownPaused = false;
  bool mCountdownAnimPaused = false;
  int mPlacement[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
  int mFinishers = 0;
  int mFirstFinisher = -1;
  bool mFirstFinisherRecorded = false;
  hmVector3 mStartPos{0.0f, 0.0f, 0.0f};
  unsigned mRaceTimer = 0;
  bool mCountdownRunning = false;
  int mSavedStepCap = 0;
  unsigned mStateTimer = 0;
  bool mBoostWindowOpen = false;
  Ren::SceneOptions mSavedViewport;
  Ren::SceneOptions mSavedSkyViewport;
  RcRaceSetup mSetup{RC_RACE_NORMAL, 4, 8, -1, kNoAILevel};
  int mTrackNumber = 0;
  int mVehicle = 0;
  bool mHumanFinished[kMaxHumans] = {};
  int mLapTimes[6] = {-1, -1, -1, -1, -1, -1};
  unsigned mLastLapStamp = 0;
  bool mPowerupsOff = false;
  int mDefaultLaps = 8;
  int mPreGoWindow = 0;
  int mPostGoWindow = 0;
  bool mBoostAbility = false, mZapUpgrade = false, mTopSpeedUpgrade = false, mNitroUpgrade = false;
  RcScoreWeights mWeights{0, 0, 0, 0};
  bool mResumeCountdown = false;
  Ren::Scene* mScene2D = nullptr;
};
