/*
 * Keeps the shootout team's shared health, its plane and the players' records. Initialize comes
 * first, since the health cap and the mega meter follow the abilities it stores. The methods that
 * change a record ignore a player index outside 0 to 3, so a hit or miss reported for the enemies'
 * index 4 changes nothing.
 */
#include "minigames/flight/dsteam.h"

void DSTeam::Initialize(bool healthUpgrade, bool megaShot) {
  mHealthUpgrade = healthUpgrade;
  mMegaShot = megaShot;
  mHealth = GetMaxHealth();
  for (PlayerRecord& p : mPlayers) p = PlayerRecord{};
  mInitialized = true;
}

void DSTeam::SetHealth(int h) {
  const int max = GetMaxHealth();
  mHealth = h < 0 ? 0 : (h > max ? max : h);
}

void DSTeam::SetPlane(const hmVector3& point, const hmVector3& normal) {
  // The fourth component is minus the normal's dot product with the point, so a position on the
  // plane gives 0 in IsPosBehindTeam and one on the side away from the normal gives less. The
  // normal needs no unit length, as only the sign is read there.
  mPlane = hmVector4(normal.x, normal.y, normal.z, -hmDot(normal, point));
}

bool DSTeam::IsPosBehindTeam(const hmVector3& q) const {
  return mPlane.x * q.x + mPlane.y * q.y + mPlane.z * q.z + mPlane.w < 0.0f;
}

void DSTeam::AddScore(int player, int points) {
  if (!Valid(player)) return;
  int& score = mPlayers[player].mScore;
  score += points;
  // A penalty cannot take a score below 0: 50 points less 80 leaves 0.
  if (score < 0) score = 0;
}

void DSTeam::AddShotFired(int player) {
  if (Valid(player)) ++mPlayers[player].mShotsFired;
}

void DSTeam::AddShotHit(int player, bool bulletTime) {
  if (!Valid(player)) return;
  PlayerRecord& p = mPlayers[player];
  ++p.mShotsHit;
  if (bulletTime) return;
  ++p.mHittingStreak;
  if (mMegaShot && p.mMegameterStreak < kMaxHittingStreak) ++p.mMegameterStreak;
}

void DSTeam::AddShotMiss(int player, bool bulletTime) {
  if (!Valid(player)) return;
  PlayerRecord& p = mPlayers[player];
  ++p.mShotsMissed;
  if (bulletTime) return;
  p.mHittingStreak = 0;
  if (!mMegaShot) return;
  if (p.mMegameterStreak >= kMaxHittingStreak) {
    // A full meter holds out for five misses, then empties at once.
    if (++p.mMegameterMisses >= kMaxHittingStreak) p.mMegameterStreak = p.mMegameterMisses = 0;
  } else if (p.mMegameterStreak > 0) {
    --p.mMegameterStreak;
  }
}

void DSTeam::ResetHittingStreak(int player) {
  if (Valid(player)) mPlayers[player].mHittingStreak = 0;
}
void DSTeam::ResetMegameterHittingStreak(int player) {
  if (Valid(player)) mPlayers[player].mMegameterStreak = 0;
}
void DSTeam::AddKnockout(int player) {
  if (Valid(player)) ++mPlayers[player].mKnockouts;
}
void DSTeam::AddGoodPopup(int player) {
  if (Valid(player)) ++mPlayers[player].mGoodPopups;
}
void DSTeam::AddBadPopup(int player) {
  if (Valid(player)) ++mPlayers[player].mBadPopups;
}
void DSTeam::AddSuccessfulMegaHit(int player) {
  if (Valid(player)) ++mPlayers[player].mSuccessfulMegaHits;
}
void DSTeam::SetAccuracy(int player, int percent) {
  if (Valid(player)) mPlayers[player].mAccuracy = percent;
}
