/*
 * Keeps a multiplayer series between games: the teams, the rules, and each player's wins, points
 * and ranks. Create comes first, then StartFreePlay or StartPointSeries resets the tables; after
 * each game AddWinResults or AddRoundResults adds to the totals and ranks the players anew. The
 * rank queries read points in a point series and wins otherwise.
 */
#include "core/multiplayermode.h"

#include <cstring>
#include <new>

#include "foundation/base/MemMgr.h"

MultiplayerMode* MultiplayerMode::mInstance = nullptr;

bool MultiplayerMode::Create() {
  if (mInstance) return true;
  void* p = MemMgr::Alloc(sizeof(MultiplayerMode), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "MultiplayerMode");
  if (p == nullptr) return false;
  // Built in pool memory, so Destroy must run the destructor itself and then free the block.
  mInstance = new (p) MultiplayerMode;
  return true;
}

void MultiplayerMode::Destroy() {
  if (mInstance == nullptr) return;
  mInstance->~MultiplayerMode();
  MemMgr::Free(mInstance);
  mInstance = nullptr;
}

void MultiplayerMode::SetupMultiplayerGame(const MGID* id, const Teams* teams) {
  mActive = true;
  // Either pointer may be null, which keeps the previous teams or minigame.
  if (teams) {
    mTeams.mNumPlayers = teams->mNumPlayers;
    std::memcpy(mTeams.mMembers, teams->mMembers, sizeof mTeams.mMembers);
  }
  if (id) mMinigame = *id;
}

void MultiplayerMode::SetRules(const int* rules) {
  if (rules) std::memcpy(mRules, rules, sizeof mRules);
}

// Every loop runs over the team assignment's player count, bounded to the
// four players the tables hold.
int MultiplayerMode::GetNumPlayers() const {
  const int n = mTeams.mNumPlayers;
  return n < 0 ? 0 : (n > kMaxPlayers ? kMaxPlayers : n);
}

void MultiplayerMode::StartFreePlay() {
  for (int p = 0; p < kMaxPlayers; ++p) {
    mWins[p] = 0;
    // Starting ranks follow player order, so a tie in the first game goes to the lower player
    // number.
    mWinsRank[p] = p;
    mLastPlacements[p] = 0;
    mLastWinners[p] = -1;
  }
  mPointSeries = false;
  mRoundsLeft = 0;
  mGamesCounted = 0;
}

void MultiplayerMode::StartPointSeries(int rounds) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    mWins[p] = 0;
    mWinsRank[p] = p;
    mPoints[p] = 0;
    mPointsRank[p] = p;
    mLastPlacements[p] = 0;
    mLastWinners[p] = -1;
  }
  mPointSeries = true;
  mRoundsLeft = rounds;
  mGamesCounted = 0;
}

void MultiplayerMode::Rank(const int* values, const int* previous, int* ranks, int n) {
  for (int i = 0; i < n; ++i) {
    ranks[i] = 0;
    for (int j = 0; j < n; ++j)
      if (j != i && values[j] > values[i]) ++ranks[i];
  }
  // Ties go to the better previous rank; each step sees the ranks as the
  // steps before it left them.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // With values 5, 5, 3 and previous ranks 1, 0, 2, counting gives 0, 0, 2; the tie then moves
      // player 0 down, leaving 1, 0, 2.
      if (j == i || ranks[i] != ranks[j]) continue;
      if (previous[i] < previous[j])
        ++ranks[j];
      else
        ++ranks[i];
    }
}

void MultiplayerMode::AddRoundResults(int p0, int p1, int p2, int p3) {
  int previous[kMaxPlayers];
  // Rank overwrites mPointsRank while still reading the old ranks for ties, so it needs a copy.
  std::memcpy(previous, mPointsRank, sizeof previous);
  const int scored[kMaxPlayers] = {p0, p1, p2, p3};
  for (int p = 0; p < kMaxPlayers; ++p) {
    // For the last two players -1 means no score, and their totals stay as they were. For the
    // first two, -1 counts as points.
    if (p >= 2 && scored[p] == -1) continue;
    mPoints[p] += scored[p];
    mLastRoundPoints[p] = scored[p];
  }
  Rank(mPoints, previous, mPointsRank, GetNumPlayers());
  ++mGamesCounted;
  if (mPointSeries) --mRoundsLeft;
}

void MultiplayerMode::AddWinResults(int winner1, int winner2) {
  int previous[kMaxPlayers];
  std::memcpy(previous, mWinsRank, sizeof previous);
  for (int& w : mLastWinners) w = -1;
  // An invalid winner is skipped, so a single winner can be passed with -1 as the second.
  if (Valid(winner1)) {
    ++mWins[winner1];
    mLastWinners[0] = winner1;
  }
  if (Valid(winner2)) {
    ++mWins[winner2];
    mLastWinners[1] = winner2;
  }
  Rank(mWins, previous, mWinsRank, GetNumPlayers());
  ++mGamesCounted;
}

void MultiplayerMode::SetLastPlacement(int first, int second, int third, int fourth) {
  mLastPlacements[0] = first;
  mLastPlacements[1] = second;
  // With -1 the earlier entry stays.
  if (third != -1) mLastPlacements[2] = third;
  if (fourth != -1) mLastPlacements[3] = fourth;
}

int MultiplayerMode::GetPlayerRank(int p) const {
  if (!Valid(p)) return -1;
  return mPointSeries ? mPointsRank[p] : mWinsRank[p];
}

bool MultiplayerMode::WonLastGame(int p) const {
  for (int w : mLastWinners)
    if (w == p) return true;
  return false;
}

int MultiplayerMode::GetPlayerNumByRank(int r) const {
  const int n = GetNumPlayers();
  for (int p = 0; p < n; ++p)
    if (GetPlayerRank(p) == r) return p;
  // Reached when no current player holds the rank, as with rank 3 among two players.
  return -1;
}
