// The player team of the dart shootout: the health all players share, each
// player's score, shot counts, streaks and accuracy, and the plane in front of
// the camera behind which enemy darts hurt the team.
#pragma once

#include "foundation/math/mat4math.h"
#include "minigames/flight/dstypes.h"

class DSTeam {
 public:
  static constexpr int kMaxHealth = 10;
  static constexpr int kUpgradedMaxHealth = 15;
  static constexpr int kMaxHittingStreak = 5;  // hits in a row that fill the mega meter

  struct PlayerRecord {
    int mScore, mShotsFired, mShotsHit, mShotsMissed, mHittingStreak, mMegameterStreak, mMegameterMisses,
        mKnockouts, mGoodPopups, mBadPopups, mSuccessfulMegaHits, mAccuracy;
  };

  // The abilities the team plays with are the minigame's; a team made without
  // one (tests, a course's tools) has none.
  void Initialize(bool healthUpgrade, bool megaShot);
  void UnInitialize() { mInitialized = false; }
  void Update(int) {}

  int GetMaxHealth() const { return mHealthUpgrade ? kUpgradedMaxHealth : kMaxHealth; }
  int GetHealth() const { return mHealth; }
  void SetHealth(int h);
  // Percent of the maximum, whole.
  int GetHealthPercent() const { return 100 * mHealth / GetMaxHealth(); }

  void SetPlane(const hmVector3& point, const hmVector3& normal);
  const hmVector4& GetPlane() const { return mPlane; }
  bool IsPosBehindTeam(const hmVector3& q) const;

  void AddScore(int player, int points);
  int GetScore(int player) const { return Valid(player) ? mPlayers[player].mScore : 0; }
  void AddShotFired(int player);
  int GetShotFired(int player) const { return Valid(player) ? mPlayers[player].mShotsFired : 0; }
  int GetShotHits(int player) const { return Valid(player) ? mPlayers[player].mShotsHit : 0; }
  int GetShotMisses(int player) const { return Valid(player) ? mPlayers[player].mShotsMissed : 0; }
  // Streaks stand still while bullet time runs.
  void AddShotHit(int player, bool bulletTime);
  void AddShotMiss(int player, bool bulletTime);
  void ResetHittingStreak(int player);
  void ResetMegameterHittingStreak(int player);
  int GetHittingStreak(int player) const { return Valid(player) ? mPlayers[player].mHittingStreak : 0; }
  int GetMegameterHittingStreak(int player) const { return Valid(player) ? mPlayers[player].mMegameterStreak : 0; }
  void AddKnockout(int player);
  void AddGoodPopup(int player);
  void AddBadPopup(int player);
  void AddSuccessfulMegaHit(int player);
  int GetSuccessfulMegaHits(int player) const { return Valid(player) ? mPlayers[player].mSuccessfulMegaHits : 0; }
  void SetAccuracy(int player, int percent);
  int GetAccuracy(int player) const { return Valid(player) ? mPlayers[player].mAccuracy : 0; }
  const PlayerRecord& GetRecord(int player) const { return mPlayers[Valid(player) ? player : 0]; }
  // Hits times 100 over shots fired, whole; 0 for a player who never fired.
  static int Accuracy(int hits, int fired) { return fired > 0 ? hits * 100 / fired : 0; }

 private:
  static bool Valid(int player) { return player >= 0 && player < kDSMaxPlayers; }

  PlayerRecord mPlayers[kDSMaxPlayers] = {};
  hmVector4 mPlane{0.0f, 0.0f, 1.0f, 0.0f};
  int mHealth = kMaxHealth;
  bool mHealthUpgrade = false;
  bool mMegaShot = false;
  bool mInitialized = false;
};
