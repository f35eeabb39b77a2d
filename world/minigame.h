// The minigame base class every game derives from.
#pragma once

#include <cstdint>

#include "core/enums.h"
#include "core/minigameid.h"
#include "world/World.h"

struct PostGameInfo;

namespace Ren {
class Scene;
}


// Scores being ranked.
struct PlayerScoreRec {
  int mPlayer;
  int mScore;
};

class Minigame : public World {
 public:
  // The states every game shares; games add values of their own.
  enum MinigameState : int {
    MGSTATE_NONE = 0,
    MGSTATE_PREGAME = 1,
    MGSTATE_LOADING = 2,
    MGSTATE_INTRO = 3,
    MGSTATE_WAIT_FOR_READY = 4,
    MGSTATE_COUNTDOWN = 5,
    MGSTATE_GAME = 6,
    MGSTATE_OUTRO = 7,
    MGSTATE_POSTGAME = 8,
    MGSTATE_WAIT_FOR_TEARDOWN = 9,
    MGSTATE_ENCOUNTER = 10,
    MGSTATE_NEXT_ENCOUNTER = 11,
  };
  static constexpr int kPauseReopenDelayMs = 1200;
  static constexpr int kMaxRankedPlayers = 8;
  static constexpr int kDefaultMaxJuggleHits = 4;

  explicit Minigame(Ren::Scene* scene);
  ~Minigame() override;

  void Draw(Ren::SceneContext&) override {}
  // The base installs the game's camera and marks the game active; games call
  // it from their own set-up after choosing their camera and control types.
  void Initialize() override;
  void UnInitialize() override;
  int Update(int ms) override;
  bool IsMiniGame() const override { return true; }

  virtual void SetLevel(int level) { mLevel = level; }
  virtual void SetDifficulty(Enums::MiniGameDifficultyLevel d) { mDifficulty = d; }
  // Borrows the world's area, spawn, character and physics managers, then
  // runs the game's own set-up.
  virtual void Initialize(const World* world);
  virtual void ResetMiniGame() = 0;
  virtual void OnPauseMenuLoaded() {}
  virtual void OnPauseContinue() { ClosePauseMenu(); }
  virtual void OnPauseQuit();
  virtual void OnPauseReset() { ClosePauseMenu(); }
  // The game's HUD reports that it has loaded and that its start animation ended.
  virtual void OnHudLoadComplete() {}
  virtual void OnGameStartAnimComplete() {}
  // What the HUD movies ask of the running game: how many HUDs it shows (the
  // players of a split screen), the footie juggle limit and save dare, and the
  // paper plane the player picked.
  virtual int GetNumHuds() const { return 0; }
  virtual int GetMaxJuggleHits() const { return kDefaultMaxJuggleHits; }
  virtual bool IsSaveDare() const { return false; }
  virtual void OnPlaneSelected(int) {}
  virtual void SetDareType(Enums::MiniGameDareType dare) { mDareType = dare; }
  virtual void SetRules(const int* rules) { mRules = rules; }
  virtual int CheckDare() { return 2; }
  virtual int GetArrayIndexFromDiffLevel(Enums::MiniGameDifficultyLevel d) const;

  void SetUpTeams(const Teams& teams) { mTeams = teams; }

  void OpenPreGameScreen(Enums::MinigameType type);
  void ClosePreGameScreen(bool closeScreen);
  void OnPlay() { mPlayRequested = true; }
  void OnReplay() { mPostGameChoice = 0; }
  void OnDone() { mPostGameChoice = 1; }
  void OpenPostGameScreen(Enums::MinigameType type, PostGameInfo* info);
  void ClosePostGameScreen(bool closeScreen);
  // Ignored while open or within the reopen delay.
  void OpenPauseMenu(Enums::MinigameType type, int player);
  void ClosePauseMenu();

  static void BuildPlacementList1vs1(int winner, int* places);
  // Ranks up to eight players; ties keep the lower player index ahead.
  static void BuildPlacementListFFA(int count, const int* scores, int* places, bool higherWins);
  static void BuildPlacementListTeamVsTeam(int winningTeam, const int* teamSizes, const int (*members)[4],
                                           int* places);

  void SetArea(Enums::AreaType area);
  void RestoreArea();

  Ren::Scene* mScene;
  int mCameraType = 0;   // CameraType
  int mControlType = 0;  // the action map the game gives the controllers
  int mGameState = MGSTATE_NONE;
  MGID mCode;
  int mLevel = 0;
  Enums::MiniGameDifficultyLevel mDifficulty = Enums::DIFFICULTY_EASY;
  Enums::MiniGameDareType mDareType = Enums::DARE_NONE;
  bool mActive = false;
  bool mPauseMenuOpen = false;
  bool mPlayRequested = false;
  bool mPreGameScreenOpen = false;  // opened and not yet closed
  int mPostGameChoice = -1;  // -1 none, 0 replay, 1 done
  int mResult = 2;           // 1 won; handed to the profile when the game ends
  int mResult2 = 2;
  int mResult3 = 2;
  Teams mTeams;
  const int* mRules = nullptr;
  int mPauseReopenDelay = 0;  // ms
  int mNumLocalPlayers = 0;   // the players at this console; games count them at set-up

 private:
  // Controllers 0 to 3 switch to that action map.
  static void ReInitializeControllers(int controlType);
  void RecordMultiplayerResults(Enums::MinigameType type, PostGameInfo& info);
};
