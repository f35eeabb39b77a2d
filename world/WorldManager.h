// Minimal form of the world manager, to be replaced when the world subsystem
// lands: the world pointers and flags the game core reads, and the requests
// it makes. There is no world to run: the requests are remembered.
#pragma once

#include <cstdint>

#include "world/character.h"
#include "world/minigame.h"

class BriskoWorld;
class World;

class WorldMan {
 public:
  // 0 the world's scene part, 1 the characters.
  using WorldInitType = int;

  // Makes gWorld (once) and destroys it.
  static void Create();
  static void Destroy();

  void Initialize(WorldInitType type);
  void UnInitialize(WorldInitType type);
  void Update(int ms) { mUpdatedMs += ms; }
  void HandleControllerDisconnect() { ++mDisconnects; }
  // The player's character in the current world; none yet.
  Character* GetPlayerCharacter(int) { return nullptr; }
  bool IsInMicrogame() const { return false; }
  // A multiplayer minigame with explicit teams and rules, no dare.
  void StartMinigame(MGID id, int level, int difficulty, const Teams& teams, const int* rules);
  // The minigame of that collection key of the class "minigames" with a dare
  // (-1 none).
  void StartMinigame(unsigned long long minigameKey, int dare);
  // A marbles award for the walkable world to show and add to the profile.
  void AddMarblesEvent(int kind, int marbles);

  BriskoWorld* mBriskoWorld = nullptr;
  World* mCurrentWorld = nullptr;
  bool mMinigameRunning = false;
  bool mMinigamePending = false;

  unsigned mInitialized = 0;  // bit per WorldInitType
  long long mUpdatedMs = 0;
  int mDisconnects = 0;
  MGID mLastMinigameId;
  unsigned long long mLastMinigameKey = 0;
  int mLastDare = -1;
  int mMinigameStarts = 0;
  int mLastMarblesKind = -1;
  int mMarblesAwarded = 0;  // sum of every award passed on
  int mMarbleEvents = 0;
};

// The one world manager; null while none exists.
extern WorldMan* gWorld;
