// The power-ups on the wallball wall: up to eight slots on a grid of places
// in the wall plane. A power-up appears at a wall contact once the spawn timer
// has run out, stays for a number of wall contacts and, when the ball hits it,
// fills the hitter's power meter (mega boost), raises the ball's speed class
// (super ball) or swallows the ball and shoots it out of another place (warp
// ball).
#pragma once

#include "foundation/math/mat4math.h"

class MGWallball;
class TarManager;
class WallballCourt;
namespace VornGL {
class DrawTextured;
}

class WallballPowerupManager {
 public:
  enum PowerUpTypes : int { POWERUP_NONE = -1, POWERUP_MEGA_BOOST = 0, POWERUP_SUPER_BALL = 1, POWERUP_WARP_BALL = 2 };
  enum PowerUpState : int { STATE_APPEARING = 0, STATE_ACTIVE = 1, STATE_COLLECTED = 2, STATE_DISAPPEARING = 3, STATE_FREE = 4 };
  enum WarpPhase : int { WARP_NONE = 0, WARP_SWALLOWING = 1, WARP_MOVING = 2, WARP_RELEASING = 3 };
  static constexpr int kNumSlots = 8;
  static constexpr int kMaxInUse = 7;
  static constexpr int kWallballMegaBoostIncrement = 5;
  static constexpr float kWallX = 3.4f;
  static constexpr float kHitRadius = 0.6f;
  static constexpr float kSpacing = 1.2f;
  static constexpr int kAppearMs = 500, kDisappearMs = 200;
  static constexpr int kSwallowMs = 450, kMoveMs = 700, kReleaseMs = 450, kReleaseSpreadMs = 200;
  static constexpr int kEffectMs = 3000;

  struct PowerUp {
    hmVector3 mPos{0.0f, 0.0f, 0.0f};
    int mType = POWERUP_NONE;
    int mWallHits = 0;
    float mSpin = 0.0f;
    int mState = STATE_FREE;
    int mTime = 0;
    int mWarpPhase = WARP_NONE;
    int mWarpTime = 0;
  };

  explicit WallballPowerupManager(MGWallball* game);
  ~WallballPowerupManager();
  WallballPowerupManager(const WallballPowerupManager&) = delete;
  WallballPowerupManager& operator=(const WallballPowerupManager&) = delete;

  void Initialize(const WallballCourt* court, TarManager* textures);
  void Reset();
  void Update(int ms);
  void Draw();
  void WallHitEvent();

  int GetPowerUpHit(const hmVector3& p) const;
  bool IsPowerUpHit(const hmVector3& p, int i) const;
  const PowerUp& GetPowerUp(int i) const { return mSlots[i & 7]; }
  PowerUp& EditPowerUp(int i) { return mSlots[i & 7]; }
  void SpawnPowerUp(int i);
  void DeactivatePowerUp(int i);
  void ResetPowerUp(int i);
  void ResetSpawnTimer();
  void MegaBoost(int i);
  void SuperBall(int i);
  void WarpBall(int i);
  void EnablePowerUp(int type, bool on);
  void EnableAllPowerUps(bool on);
  void SetPowerUpSpawnTimes(int min, int max) {
    mMinSpawnMs = min;
    mMaxSpawnMs = max;
  }
  void SetPowerUpNumHits(int min, int max) {
    mMinHits = min;
    mMaxHits = max;
  }

  int GetNumInUse() const { return mNumInUse; }
  int GetSpawnTimer() const { return mSpawnTimer; }
  int GetWarpSlot() const { return mWarpSlot; }
  bool IsEnabled(int type) const { return type >= 0 && type < 3 && mEnabled[type]; }
  int GetMinSpawnTime() const { return mMinSpawnMs; }
  int GetMaxSpawnTime() const { return mMaxSpawnMs; }
  int GetMinWallHits() const { return mMinHits; }
  int GetMaxWallHits() const { return mMaxHits; }
  int GetReleaseThreshold() const { return mReleaseThreshold; }

 private:
  void UpdatePowerUpEffects(int ms);
  bool IsOverlapping(const hmVector3& p, int self) const;
  hmVector3 RandomPlace() const;
  hmVector3 PlaceFor(int self) const;
  void Collect(int i, const char* effect, int hudSound);
  void PlayHudSound(int sfx) const;
  void PlayHitterSpeakerSound(int sfx) const;
  void DrawPowerUp(int i);
  void DrawSquare(int i, const hmVector3& at, float half, float angle, int alpha, const char* texture);

  MGWallball* mGame;
  PowerUp mSlots[kNumSlots];
  int mNumInUse = 0;
  const WallballCourt* mCourt = nullptr;
  VornGL::DrawTextured* mDrawers[kNumSlots] = {};
  TarManager* mTextures = nullptr;
  int mSpawnTimer = 0;
  int mWarpSlot = -1;
  bool mEnabled[3] = {true, true, true};
  int mMinSpawnMs = 0, mMaxSpawnMs = 0;
  int mMinHits = 0, mMaxHits = 0;
  int mReleaseThreshold = 0;
};
