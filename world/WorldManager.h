// The world manager (gWorld): owns the walkable world, knows the current
// world, starts minigames from a database record or from explicit teams,
// builds the game once the entry fade covers the screen and ends it within
// one frame.
#pragma once

#include <cstdint>

#include "world/minigame.h"

class BriskoWorld;
class Character;
class World;

namespace Ren {
class Scene;
}

// What the world asks of the game's top: the loading-frame task that keeps the
// screen alive through a load that runs within one frame, and the way back to
// the front end after a multiplayer game. The game state installs them at
// start-up; without them neither happens.
struct WorldHooks {
  void (*loadingFrames)(bool on) = nullptr;
  void (*multiplayerGameEnded)() = nullptr;
};

class WorldMan {
 public:
  static void SetHooks(const WorldHooks& hooks);
  static const WorldHooks& GetHooks();

  // 0 the world's scene, 1 its characters, 2 both (tear-down: the walkable
  // world itself).
  using WorldInitType = int;
  static constexpr int kResultWon = 1;
  static constexpr int kEnded = 2;  // what a finished minigame's update returns

  // Builds one minigame class with its allocation label and the game state's
  // 3D and 2D scenes. The classes register themselves.
  using MinigameFactory = Minigame* (*)(const char* label, Ren::Scene* scene3d, Ren::Scene* scene2d);
  static void RegisterMinigameClass(Enums::MinigameType type, MinigameFactory factory);
  static const char* GetMinigameLabel(Enums::MinigameType type);

  // Makes gWorld (once) and destroys it.
  static void Create();
  static void Destroy();

  WorldMan() = default;
  ~WorldMan();
  WorldMan(const WorldMan&) = delete;
  WorldMan& operator=(const WorldMan&) = delete;

  void Initialize(WorldInitType type);
  void InitializeWorldScene();
  void InitializeWorldCharacters();
  void UnInitialize(WorldInitType type);

  // The minigame of the collection key of class "minigames" with a dare.
  void StartMinigame(unsigned long long key, Enums::MiniGameDareType dare);
  // A multiplayer game: explicit teams and rules, no dare.
  void StartMinigame(MGID code, int level, Enums::MiniGameDifficultyLevel difficulty, const Teams& teams,
                     const int* rules);
  void StartMinigame(MGID code, int level, Enums::MiniGameDifficultyLevel difficulty, const Teams& teams,
                     Enums::MiniGameDareType dare);
  void StartMinigameFadeComplete();
  void EndMinigame(bool forceWin);
  void Update(int ms);

  // 0 to 8, or 10 when the code is no game's.
  static Enums::MinigameType GetMinigameType(MGID code);
  Minigame* GetActiveMinigame() const { return mActiveMinigame; }
  Minigame* GetDartShootoutMinigame() const { return ActiveWithCode("DART"); }
  Minigame* GetRcCarsMinigame() const { return ActiveWithCode("RCCR"); }
  Minigame* GetTetherballMinigame() const { return ActiveWithCode("TBLL"); }
  Minigame* GetDodgeballMinigame() const { return ActiveWithCode("DBLL"); }
  Minigame* GetFootieMinigame() const { return ActiveWithCode("FOOT"); }
  Minigame* GetPaperAirplanesMinigame() const { return ActiveWithCode("PAIR"); }
  Minigame* GetWallballMinigame() const { return ActiveWithCode("WBLL"); }
  Character* GetPlayerCharacter(int player) const;
  bool IsInMicrogame() const;
  void HandleControllerDisconnect();
  Enums::AreaType GetCurrentAreaAbstract() const;
  Enums::AreaType GetCurrentAreaPhysical() const;
  void AddMarblesEvent(int kind, int marbles);
  void SetDrawCurrentAreaModel(bool on);
  void EnablePlaceablesDraw(bool on);

  bool mMinigameRunning = false;
  Enums::MinigameType mCurrentMinigameType = kMinigameTypeNone;
  BriskoWorld* mBriskoWorld = nullptr;  // owned once InitializeWorldScene made it
  World* mCurrentWorld = nullptr;
  Minigame* mActiveMinigame = nullptr;  // owned
  bool mMinigamePending = false;        // a start waits for the entry fade
  MGID mPendingCode;
  int mPendingLevel = -1;
  Enums::MiniGameDifficultyLevel mPendingDifficulty = Enums::DIFFICULTY_EASY;
  Teams mPendingTeams;
  Enums::MiniGameDareType mPendingDare = Enums::DARE_NONE;
  const int* mRules = nullptr;  // the caller's, kept until the next rules start

 private:
  Minigame* ActiveWithCode(const char* code) const;
  bool mOwnsBriskoWorld = false;
};

// The one world manager; null while none exists.
extern WorldMan* gWorld;
