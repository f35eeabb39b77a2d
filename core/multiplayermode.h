// The state of a multiplayer series of one to four players: the minigame and
// teams of the next game, every player's wins and, in a point series of a set
// number of rounds, their points, each with a rank that breaks ties by the
// ranks before the last result.
#pragma once

#include <cstdint>

#include "core/minigameid.h"

class MultiplayerMode {
 public:
  static constexpr int kMaxPlayers = 4;
  static constexpr int kNumRules = 5;

  static MultiplayerMode* mInstance;
  // False when the default pool has no room.
  static bool Create();
  static void Destroy();

  void SetupMultiplayerGame(const MGID* id, const Teams* teams);
  void EndMultiplayerGame() { mActive = false; }
  void SetRules(const int* rules);
  void StartFreePlay();
  void StartPointSeries(int rounds);
  // -1 for player 2 or 3 means the player did not take part.
  void AddRoundResults(int p0, int p1, int p2, int p3);
  // -1 for no winner.
  void AddWinResults(int winner1, int winner2);
  void SetLastPlacement(int first, int second, int third, int fourth);

  int GetNumRoundsLeft() const { return mRoundsLeft; }
  int GetWinTotal(int p) const { return Valid(p) ? mWins[p] : 0; }
  int GetPointTotal(int p) const { return Valid(p) ? mPoints[p] : 0; }
  int GetPlayerPointsInThisMatch(int p) const { return Valid(p) ? mLastRoundPoints[p] : 0; }
  int GetPlayerRank(int p) const;
  bool WonLastGame(int p) const;
  int GetPlayerNumByRank(int r) const;

  bool IsActive() const { return mActive; }
  bool IsPointSeries() const { return mPointSeries; }
  int GetNumPlayers() const;
  const Teams& GetTeams() const { return mTeams; }
  const MGID& GetMinigame() const { return mMinigame; }
  const int* GetRules() const { return mRules; }
  int GetGamesCounted() const { return mGamesCounted; }
  int GetLastPlacement(int place) const { return Valid(place) ? mLastPlacements[place] : -1; }
  int GetPointsRank(int p) const { return Valid(p) ? mPointsRank[p] : -1; }
  int GetWinsRank(int p) const { return Valid(p) ? mWinsRank[p] : -1; }

  bool mBackToGameSelect = false;
  // The multiplayer remotes are registered for disconnect prompts.
  bool mControllersRegistered = false;
  bool mDisconnect = false;

 private:
  MultiplayerMode() = default;
  ~MultiplayerMode() = default;
  static bool Valid(int p) { return p >= 0 && p < kMaxPlayers; }
  // Ranks values of the first n players, tie-broken by previous ranks.
  static void Rank(const int* values, const int* previous, int* ranks, int n);

  bool mActive = false;
  MGID mMinigame;
  Teams mTeams;
  int mPoints[kMaxPlayers] = {};
  int mPointsRank[kMaxPlayers] = {};
  int mWins[kMaxPlayers] = {};
  int mWinsRank[kMaxPlayers] = {};
  int mLastRoundPoints[kMaxPlayers] = {};
  bool mPointSeries = false;
  int mRoundsLeft = 0;
  int mGamesCounted = 0;
  int mRules[kNumRules] = {};
  int mLastWinners[kMaxPlayers] = {-1, -1, -1, -1};
  int mLastPlacements[kMaxPlayers] = {-1, -1, -1, -1};
};
